/*
 * Builds the form bodies sent to the public game list server and reads its plain-text answers.
 * Each body is made by buildFormData with an empty first pair, so it begins with "=&servername=".
 * The Start and List bodies can be extended with percent-encoded fields for the game or the
 * search. Answers come in several shapes: games between "|" bars, a trailing next= cursor, an
 * address at fixed positions, or a one-word status. responseCode and failureText turn a failed
 * request into a number and a message.
 */
#include "lobby/GameListProtocol.h"

#include <QRegularExpression>
#include <QUrl>

namespace zandle::lobby::gamelist {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString statusText(Request request)
{
    switch (request) {
    case Request::Start: return QStringLiteral("Start");
    case Request::Stop: return QStringLiteral("Stop");
    case Request::List: return QStringLiteral("List");
    case Request::KillServer: return QStringLiteral("KillServer");
    case Request::MyIP: return QStringLiteral("MyIP");
    }
    // This is reached only for a value outside the enumerators.
    return {};
}

QString buildFormData(const QStringList& names, const QStringList& values)
{
    // Pairs go up to the shorter list, with "&" only between pairs, so there is no trailing one.
    const qsizetype count = std::min(names.size(), values.size());
    QString form;
    for (qsizetype i = 0; i < count; ++i) {
        form += names[i] + QLatin1Char('=') + values[i];
        if (i + 1 < count)
            form += QLatin1Char('&');
    }
    return form;
}

QString startBody(const QString& sessionName, const QString& portText)
{
    // With "Game" and "2300" this gives "=&servername=Game&netport=2300&game_status=Start"; these
    // values are joined as given, not encoded.
    return buildFormData({QString(), QStringLiteral("servername"), QStringLiteral("netport"),
                          QStringLiteral("game_status")},
                         {QString(), sessionName, portText, statusText(Request::Start)});
}

GameAnnouncement GameAnnouncement::fromRules(const round::GameRules& rules)
{
    GameAnnouncement game;
    // An empty rules language goes out as "en"; rulesLanguage below turns "en" back to empty.
    game.language = languageTag(rules.language);
    game.board = rules.geometry.width();
    game.minLength = rules.minWordLength;
    game.mode = rules.mode;
    return game;
}

QString languageTag(const QString& rulesLanguage)
{
    return rulesLanguage.isEmpty() ? QStringLiteral("en") : rulesLanguage;
}

QString rulesLanguage(const QString& tag)
{
    return tag == QLatin1String("en") ? QString() : tag;
}

QString modeTag(round::RoundMode mode)
{
    // The name the settings keep it by.
    return QString::fromLatin1(round::modeRow(mode).settingsValue);
}

namespace {

// name=value with the value percent-encoded, after an "&".
QString encodedField(const char* name, const QString& value)
{
    // Percent-encoding turns "&" and "=" in a value into escapes, so a value cannot start a field
    // of its own.
    return QLatin1Char('&') + QLatin1String(name) + QLatin1Char('=')
           + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

}  // namespace

QString startBody(const QString& sessionName, const QString& portText, const GameAnnouncement& game)
{
    // All seven fields always follow, in this order, and the password goes as "1" or "0".
    QString body = startBody(sessionName, portText);
    body += encodedField("language", game.language);
    body += encodedField("board", QString::number(game.board));
    body += encodedField("min_length", QString::number(game.minLength));
    body += encodedField("mode", modeTag(game.mode));
    body += encodedField("players", QString::number(game.players));
    body += encodedField("max_players", QString::number(game.maxPlayers));
    body += encodedField("password", game.password ? QStringLiteral("1") : QStringLiteral("0"));
    return body;
}

QString stopBody()
{
    return buildFormData({QString(), QStringLiteral("servername"), QStringLiteral("netport"),
                          QStringLiteral("game_status")},
                         {QString(), QString(), QString(), statusText(Request::Stop)});
}

QString listBody()
{
    return buildFormData({QString(), QStringLiteral("servername"), QStringLiteral("netport"),
                          QStringLiteral("game_status")},
                         {QString(), QString(), QString(), statusText(Request::List)});
}

QString listBody(const GameSearch& search)
{
    QString body = listBody();
    // The size of the bare body, used afterwards to tell whether any filter was added.
    const qsizetype plain = body.size();
    if (!search.language.isEmpty())
        body += encodedField("language", search.language);
    // Zero or less for board or minLength means no filter on it.
    if (search.board > 0)
        body += encodedField("board", QString::number(search.board));
    if (search.minLength > 0)
        body += encodedField("min_length", QString::number(search.minLength));
    if (!search.mode.isEmpty())
        body += encodedField("mode", search.mode);
    if (search.freeSeat)
        body += encodedField("free_seat", QStringLiteral("1"));
    if (search.noPassword)
        body += encodedField("no_password", QStringLiteral("1"));
    if (!search.nameContains.isEmpty())
        body += encodedField("name", search.nameContains);
    if (!search.cursor.isEmpty())
        body += encodedField("cursor", search.cursor);
    // A search with nothing set still carries one field, so the body ends
    // "...game_status=List&page=1".
    if (body.size() == plain)
        body += encodedField("page", QStringLiteral("1"));
    return body;
}

QString nextPageCursor(const QString& answer)
{
    const QString marker = QStringLiteral("\nnext=");
    // The last match wins, and the marker needs a newline before next=, so next= at the very start
    // of the answer is not found.
    const qsizetype at = answer.lastIndexOf(marker);
    if (at < 0)
        return {};
    // This takes everything after the marker, trimmed, so the cursor must be the last text in the
    // answer.
    const QString cursor = answer.mid(at + marker.size()).trimmed();
    // A cursor is two numbers; anything else is not this list server's.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,18}\\.[0-9]{1,18}$"));
    // "12.345" is kept; "12.34.5", "12." or nineteen digits give empty, which means no next page.
    return shape.match(cursor).hasMatch() ? cursor : QString();
}

QString killServerBody(const QString& hostAddress)
{
    // Carries the host address as IP_Num, joined as given.
    return buildFormData({QString(), QStringLiteral("servername"), QStringLiteral("netport"),
                          QStringLiteral("game_status"), QStringLiteral("IP_Num")},
                         {QString(), QString(), QString(), statusText(Request::KillServer), hostAddress});
}

QString myIpBody()
{
    // There is no netport pair here: "=&servername=&game_status=MyIP".
    return buildFormData({QString(), QStringLiteral("servername"), QStringLiteral("game_status")},
                         {QString(), QString(), statusText(Request::MyIP)});
}

QStringList parseGameList(const QString& answer, QString* log)
{
    QStringList entries;
    if (!answer.contains(QLatin1Char('|')))
        return entries;
    // Bars switch between outside and inside, so "x|a|y|b|" gives "a" and "b". Text outside pairs
    // is dropped, an unclosed last piece is lost, and "||" gives an empty entry.
    bool inside = false;
    QString collected;
    for (const QChar c : answer) {
        if (c == QLatin1Char('|')) {
            if (inside) {
                entries.append(collected);
                if (log)
                    *log += QStringLiteral("CGI returned: ") + collected + kCrLf;
                collected.clear();
                inside = false;
            } else {
                inside = true;
            }
        } else if (inside) {
            collected += c;
        }
    }
    return entries;
}

QString internetIPFromAnswer(const QString& answer)
{
    QString address;
    for (qsizetype i = 2; i < 20 && i < answer.size(); ++i) {
        const QChar c = answer[i];
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            address += c;
    }
    return address;
}

QString requestingListLogLine()
{
    return QStringLiteral("Requesting games list from CGI script") + kCrLf;
}

Announcement announcementFromAnswer(const QString& answer)
{
    const QString word = answer.trimmed();
    // The match is exact and case-sensitive after trimming; any other word is Unknown.
    if (word == QLatin1String("OK"))
        return Announcement::Listed;
    if (word == QLatin1String("Unreachable"))
        return Announcement::Unreachable;
    if (word == QLatin1String("Checking"))
        return Announcement::Checking;
    return Announcement::Unknown;
}

int responseCode(QNetworkReply::NetworkError error, int httpStatus, bool timedOut)
{
    // A time-out wins over any HTTP status.
    if (timedOut || error == QNetworkReply::TimeoutError)
        return kTimeoutCode;
    // Any status the server sent, 404 included, is returned before the network error is looked at.
    if (httpStatus > 0)
        return httpStatus;
    switch (error) {
    case QNetworkReply::HostNotFoundError: return kNameNotResolvedCode;
    case QNetworkReply::ConnectionRefusedError: return kCannotConnectCode;
    case QNetworkReply::RemoteHostClosedError: return kConnectionAbortedCode;
    // Other errors come back as the negated enum value, and NoError with no status gives 0.
    default: return -int(error);
    }
}

QString failureText(Window window, int code, const QString& responseInfo, const QString& supportAddress)
{
    // The main window gets no text.
    if (window == Window::Main)
        return {};
    if (code == kTimeoutCode) {
        return QStringLiteral("The operation has timed out.  Please ensure that you have a good internet connection.")
               + QLatin1Char('\r')
               + QStringLiteral("If you are behind a firewall, please ensure that Zandle is allowed to access the internet.");
    }
    QString text = QStringLiteral("An error has occured: Error #");
    // The space goes only before a non-negative code, giving "Error # 404" but "Error #-99".
    if (code >= 0)
        text += QLatin1Char(' ');
    text += QString::number(code) + QStringLiteral(": ") + responseInfo + QLatin1Char('\r');
    // Join gets a short second line; every other window except Main gets the support line.
    if (window == Window::Join) {
        text += QStringLiteral("Failed to receive response from Internet.");
    } else {
        text += QStringLiteral("Please try to correct this.  If you repeatedly get this error, please contact Tech Support (")
                + supportAddress + QStringLiteral(").");
    }
    return text;
}

}  // namespace zandle::lobby::gamelist
