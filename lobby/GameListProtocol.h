#pragma once

// The public game list's wire rules: the request bodies the game posts to the
// list script and the two answer forms it reads. No networking here.

#include "round/GameRules.h"

#include <QNetworkReply>
#include <QString>
#include <QStringList>

namespace zandle::lobby::gamelist {

// What a request asks the list script to do (the "game_status" field).
enum class Request { Start, Stop, List, KillServer, MyIP };

QString statusText(Request request);

// The form text: for each index, name + "=" + value, with "&" between fields.
// Nothing is percent-encoded. The two lists have equal length; extra entries
// of the longer one are ignored.
QString buildFormData(const QStringList& names, const QStringList& values);

// What a host of this version tells the list about its game with "Start",
// so that players can search for it: its rules, language and seats.
struct GameAnnouncement {
    QString language;  // a language tag: "en" for English, else the rules' code ("de", "pt-BR")
    int board = 0;     // the board's side
    int minLength = 0;
    round::RoundMode mode = round::RoundMode::Timed;
    int players = 0;
    int maxPlayers = 0;
    bool password = false;

    // From a game's rules (the seats and password are the session's).
    static GameAnnouncement fromRules(const round::GameRules& rules);
    bool operator==(const GameAnnouncement&) const = default;
};

// The language tag the list uses for a rules' language code ("" is English: "en").
QString languageTag(const QString& rulesLanguage);
// The rules' language code of a tag ("en" is English: "").
QString rulesLanguage(const QString& tag);
// The list's name of a mode: "Timed", "FindThemAll".
QString modeTag(round::RoundMode mode);

// What a joining player searches the list for; empty fields (0, false)
// search for anything. A cursor asks for the page after the one it came with.
struct GameSearch {
    QString language;  // a language tag; empty: any
    int board = 0;
    int minLength = 0;
    QString mode;      // a mode tag; empty: any
    bool freeSeat = false;
    bool noPassword = false;
    QString nameContains;
    QString cursor;

    bool operator==(const GameSearch&) const = default;
};

// The bodies of the five requests; every one starts with the empty field 0,
// so with "=&".
QString startBody(const QString& sessionName, const QString& portText);
// The same, followed by what this version tells about the game (each value
// percent-encoded; the older fields stay as older list servers read them).
QString startBody(const QString& sessionName, const QString& portText, const GameAnnouncement& game);
QString stopBody();
QString listBody();
// A search: the older List body, then the search's fields, percent-encoded
// ("page=1" when it asks for nothing in particular, so that the answer is a page).
QString listBody(const GameSearch& search);
// The cursor after a search answer's entries ("\nnext=<cursor>"), or empty.
QString nextPageCursor(const QString& answer);
QString killServerBody(const QString& hostAddress);
QString myIpBody();

// The hosts of a "List" answer: each entry is the text between an opening and
// a closing "|" (so "|a||b|" gives a, b and "|x|y|z|" gives x, z). For each
// entry the line "CGI returned: " + entry + CR LF is appended to `log` when
// given.
QStringList parseGameList(const QString& answer, QString* log = nullptr);

// A refresh searches at most this many listed hosts, the first ones of the
// answer. The list server answers with at most as many (a search with a page
// of 100); a longer
// answer (an older or a hostile list server) is searched no further, so that
// one refresh ends within a few search waits.
inline constexpr int kMostHostsSearched = 1000;

// The address in a "MyIP" answer: of the characters at positions 3 to 20
// (counting from 1), the decimal digits and dots, in order.
QString internetIPFromAnswer(const QString& answer);

// The log line requestGameList writes before sending, CR LF included.
QString requestingListLogLine();

// What the list server made of an announcement ("Start"): the game is listed;
// the server could not reach the game's port, so it is not listed; or its
// check of the game is still under way. List servers before these answers
// say "OK" whatever happened, and anything else counts as Unknown.
enum class Announcement { Listed, Unreachable, Checking, Unknown };
Announcement announcementFromAnswer(const QString& answer);

// ---- Failures ---------------------------------------------------------------

// Response codes of failed requests, as shown in the error boxes:
//   12002                 the request timed out (no answer within the time-out)
//   400..599 and others   the web server answered with that HTTP status
//   12007                 the server's host name could not be resolved
//   12029                 the server refused the connection
//   12030                 the connection was closed before the answer came
//   -N                    any other network failure: N is Qt's
//                         QNetworkReply::NetworkError number
inline constexpr int kTimeoutCode = 12002;
inline constexpr int kNameNotResolvedCode = 12007;
inline constexpr int kCannotConnectCode = 12029;
inline constexpr int kConnectionAbortedCode = 12030;

int responseCode(QNetworkReply::NetworkError error, int httpStatus, bool timedOut);

// The window whose client met the failure: its boxes differ.
enum class Window { Main, Hosting, Join };

// Text of the failure box, or an empty text when that window shows none (the
// main window's client).
QString failureText(Window window, int code, const QString& responseInfo, const QString& supportAddress);

}  // namespace zandle::lobby::gamelist
