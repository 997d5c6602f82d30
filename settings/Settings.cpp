/*
 * Turns the settings store's text values into a Settings struct and back, and checks the two texts
 * that a player or the store can get wrong: the hosting port and the web server's host.
 * loadSettings reads every value under the one key from settingsKey(). It replaces unreadable,
 * empty or out-of-range values with defaults, so the struct holds only values the menus offer.
 * saveSettings writes the values back, leaving the join search's values out of the store while
 * they were never chosen. Each web address is built from the host setting, which is checked again
 * every time an address is made.
 */
#include "settings/Settings.h"

#include "round/Language.h"


#include <QRegularExpression>

namespace zandle::settings {

namespace {

// What the rules' values may hold (the Game menu's choices).
constexpr int kLowestBoardSide = 4;
constexpr int kHighestBoardSide = 6;
constexpr int kShortestWordChoice = 3;
// The longest choice bounds the stored shortest word; the default for boards above the lowest side
// is kShortestWordChoice + 1, that is 4.
constexpr int kLongestWordChoice = 5;

// Only a completely empty text takes the fallback: a value made of spaces comes back as it is, and
// callers that trim do so afterwards.
QString readOrDefault(const platform::SettingsStore& store, const char* valueName, const char* fallback)
{
    const QString text = store.readText(settingsKey(), QString::fromLatin1(valueName));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

}  // namespace

platform::SettingsKey settingsKey()
{
    return {QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication)};
}

void loadSettings(Settings& settings, const platform::SettingsStore& store)
{
    // These four keep their text untrimmed, exactly as stored; only an empty or absent value
    // becomes the default.
    settings.hostSessionName = readOrDefault(store, kHostSessionNameValue, kDefaultHostSessionName);
    settings.hostPlayerName = readOrDefault(store, kHostPlayerNameValue, kDefaultHostPlayerName);
    settings.joinPlayerName = readOrDefault(store, kJoinPlayerNameValue, kDefaultJoinPlayerName);
    settings.portSetting = readOrDefault(store, kPortSettingValue, kDefaultPortSetting);
    // No default here: an empty name means none has been given, and playerName() then falls back
    // to the login name.
    settings.playerName = store.readText(settingsKey(), QString::fromLatin1(kPlayerNameValue)).trimmed();

    const QString host = readOrDefault(store, kWebServerHostValue, kDefaultWebServerHost).trimmed();
    // A host the check refuses, for example one holding a slash, is replaced by the default rather
    // than kept.
    settings.webServerHost = isUsableWebServerHost(host) ? host : QString::fromLatin1(kDefaultWebServerHost);
    // Only the exact text "1" turns keyboard play on; this value is not trimmed, so " 1" leaves it
    // off.
    settings.keyboardPlay = store.readText(settingsKey(), QString::fromLatin1(kKeyboardPlayValue))
                            == QLatin1String("1");
    // Inverted default: absent, empty or any text other than "0" leaves router set-up on.
    settings.routerSetUp =
        store.readText(settingsKey(), QString::fromLatin1(kRouterSetUpValue)).trimmed() != QLatin1String("0");
    settings.theme = readOrDefault(store, kThemeValue, kDefaultTheme).trimmed();

    bool ok = false;
    // toInt sets ok to false for empty or non-numeric text, so an absent value takes the default
    // just like an out-of-range one; ok is reset by each later parse.
    const int side = store.readText(settingsKey(), QString::fromLatin1(kBoardSizeValue)).trimmed().toInt(&ok);
    settings.boardSide = ok && side >= kLowestBoardSide && side <= kHighestBoardSide ? side : kLowestBoardSide;
    const int shortest =
        store.readText(settingsKey(), QString::fromLatin1(kMinWordLengthValue)).trimmed().toInt(&ok);
    // An invalid shortest word gets a default that fits the board just read: board 4 gives 3,
    // while board 5 or 6 gives 4. For example, stored "6" and "9" load as 6 and 4.
    settings.minWordLength = ok && shortest >= kShortestWordChoice && shortest <= kLongestWordChoice
        ? shortest
        : (settings.boardSide <= kLowestBoardSide ? kShortestWordChoice : kShortestWordChoice + 1);
    // The mode is looked up by its settings name in the round mode table; an unknown or empty name
    // reads as Timed.
    settings.mode = round::modeNamed(&round::RoundModeRow::settingsValue,
                                     store.readText(settingsKey(), QString::fromLatin1(kGameModeValue)).trimmed())
                        .value_or(round::RoundMode::Timed);
    const QString language = store.readText(settingsKey(), QString::fromLatin1(kLanguageValue)).trimmed();
    // A code the language table does not know becomes empty, which is English.
    settings.language = round::languageByCode(language) ? language : QString();

    // The join window's search: a value nobody can choose is no choice.
    const QString joinLanguage =
        store.readText(settingsKey(), QString::fromLatin1(kJoinLanguageValue)).trimmed();
    // "en" is accepted by name rather than through languageByCode, and the empty check keeps an
    // absent value from being looked up; any other unknown text becomes empty, the player's own
    // language.
    const bool knownLanguage = joinLanguage == QLatin1String(kAnyLanguage) || joinLanguage == QLatin1String("en")
                               || (!joinLanguage.isEmpty() && round::languageByCode(joinLanguage));
    settings.joinLanguage = knownLanguage ? joinLanguage : QString();
    const int joinBoard =
        store.readText(settingsKey(), QString::fromLatin1(kJoinBoardValue)).trimmed().toInt(&ok);
    // 0 means any board, so a bad or out-of-range stored side widens the search instead of
    // rejecting it.
    settings.joinBoard = ok && joinBoard >= kLowestBoardSide && joinBoard <= kHighestBoardSide ? joinBoard : 0;
    settings.joinFreeSeat = store.readText(settingsKey(), QString::fromLatin1(kJoinFreeSeatValue)).trimmed()
                            == QLatin1String("1");
    settings.joinNoPassword =
        store.readText(settingsKey(), QString::fromLatin1(kJoinNoPasswordValue)).trimmed()
        == QLatin1String("1");
    // The name filter is kept untrimmed, spaces included.
    settings.joinName = store.readText(settingsKey(), QString::fromLatin1(kJoinNameValue));
}

QString playerName(const Settings& settings, const QString& loginName)
{
    // Both candidates are trimmed before the test, so a name of only spaces counts as none, and a
    // name with spaces around it is returned without them.
    if (!settings.playerName.trimmed().isEmpty())
        return settings.playerName.trimmed();
    if (!loginName.trimmed().isEmpty())
        return loginName.trimmed();
    return QStringLiteral("Player");
}

bool saveSettings(const Settings& settings, platform::SettingsStore& store)
{
    // The key is built once and shared by every write, including those made through saveChosen
    // below.
    const platform::SettingsKey key = settingsKey();
    // Every value is attempted even when an earlier one fails.
    bool allWritten = true;
    // &= on bool does not short-circuit, so a failed write does not stop the later ones; the
    // result is false if any write returned false.
    allWritten &= store.writeText(key, QString::fromLatin1(kHostSessionNameValue), settings.hostSessionName);
    allWritten &= store.writeText(key, QString::fromLatin1(kHostPlayerNameValue), settings.hostPlayerName);
    allWritten &= store.writeText(key, QString::fromLatin1(kJoinPlayerNameValue), settings.joinPlayerName);
    allWritten &= store.writeText(key, QString::fromLatin1(kPortSettingValue), settings.portSetting);
    // The single player's name once one is known: an earlier version's file
    // stays byte for byte as it was until then.
    if (!settings.playerName.trimmed().isEmpty())
        allWritten &= store.writeText(key, QString::fromLatin1(kPlayerNameValue), settings.playerName);
    // Flags are written as "1" or "0", the texts loadSettings tests for.
    allWritten &= store.writeText(key, QString::fromLatin1(kKeyboardPlayValue),
                                          settings.keyboardPlay ? QStringLiteral("1") : QStringLiteral("0"));
    allWritten &= store.writeText(key, QString::fromLatin1(kRouterSetUpValue),
                                          settings.routerSetUp ? QStringLiteral("1") : QStringLiteral("0"));
    allWritten &= store.writeText(key, QString::fromLatin1(kThemeValue), settings.theme);
    allWritten &= store.writeText(key, QString::fromLatin1(kBoardSizeValue), QString::number(settings.boardSide));
    allWritten &= store.writeText(key, QString::fromLatin1(kMinWordLengthValue),
                                          QString::number(settings.minWordLength));
    // The mode is written under the same settingsValue name that loadSettings looks it up by.
    allWritten &= store.writeText(key, QString::fromLatin1(kGameModeValue),
                                          QString::fromLatin1(round::modeRow(settings.mode).settingsValue));
    allWritten &= store.writeText(key, QString::fromLatin1(kLanguageValue), settings.language);
    // The join window's search, once the player has made one: a file
    // without it (an earlier version's, or a player who never searched)
    // stays as it was.
    const auto saveChosen = [&store, &key](const char* name, const QString& text, const char* unchosen) {
        const QString valueName = QString::fromLatin1(name);
        // The write is skipped only when the value is unchosen and the store holds nothing yet.
        // Once a value is stored, even a return to unchosen is written: a board search set to 5
        // and then back to any writes "0".
        if (text == QLatin1String(unchosen) && store.readText(key, valueName).isEmpty())
            return true;
        return store.writeText(key, valueName, text);
    };
    allWritten &= saveChosen(kJoinLanguageValue, settings.joinLanguage, "");
    // The board is compared as text, so 0 matches the unchosen "0".
    allWritten &= saveChosen(kJoinBoardValue, QString::number(settings.joinBoard), "0");
    allWritten &= saveChosen(kJoinFreeSeatValue, settings.joinFreeSeat ? QStringLiteral("1") : QStringLiteral("0"), "0");
    allWritten &= saveChosen(kJoinNoPasswordValue, settings.joinNoPassword ? QStringLiteral("1") : QStringLiteral("0"),
                             "0");
    allWritten &= saveChosen(kJoinNameValue, settings.joinName, "");
    // webServerHost is not among the values written, so the store keeps whatever host it had.
    return allWritten;
}

std::optional<QString> acceptablePortSetting(const QString& typed)
{
    const QString digits = typed.trimmed();
    // Six characters allow one leading zero on a five-digit port and keep the parsed value below
    // 1,000,000, so the int cannot overflow.
    if (digits.isEmpty() || digits.size() > 6)
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        // Only ASCII digits pass this comparison; digits of other scripts are refused.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    // 0 stays acceptable as the game's own port; 1 to 1023 and anything above 65535 are refused.
    if (value != 0 && (value < kLowestSettablePort || value > kHighestSettablePort))
        return std::nullopt;
    // Rewriting the number drops the spaces and leading zeros, so "00" gives "0".
    return QString::number(value);
}

bool isUsableWebServerHost(const QString& host)
{
    // Dot-separated labels of letters, digits and inner hyphens, then an
    // optional port.
    const QRegularExpression pattern(QStringLiteral(
        "^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*"
        "(?::([0-9]{1,5}))?$"));
    // The length bound covers the whole text, port included. In the pattern above, each label is 1
    // to 63 characters and cannot start or end with a hyphen; a trailing dot, a path or a query
    // fails the match. The pattern is compiled on every call.
    if (host.size() > 253)
        return false;
    const QRegularExpressionMatch match = pattern.match(host);
    if (!match.hasMatch())
        return false;
    if (match.capturedLength(1) > 0) {
        // Five digits can reach 99999, so this range test is what refuses port 0 and ports above
        // 65535.
        const int port = match.captured(1).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    return true;
}

QString webAddress(const Settings& settings, QStringView path)
{
    // The host is checked again because settings.webServerHost may have changed after loading; a
    // refused host falls back to the default.
    const QString host = isUsableWebServerHost(settings.webServerHost) ? settings.webServerHost
                                                                        : QString::fromLatin1(kDefaultWebServerHost);
    // No slash is added, so the path must bring its own leading one.
    return QStringLiteral("http://") + host + path.toString();
}

QString productPageAddress(const Settings& settings)
{
    // Each of these three supplies only its path constant; the host rule lives in webAddress
    // alone.
    return webAddress(settings, QString::fromLatin1(kProductPagePath));
}

QString forumAddress(const Settings& settings)
{
    return webAddress(settings, QString::fromLatin1(kForumPath));
}

QString gameListAddress(const Settings& settings)
{
    return webAddress(settings, QString::fromLatin1(kGameListPath));
}

}  // namespace zandle::settings
