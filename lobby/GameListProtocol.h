#pragma once

// The public game list's wire rules: the request bodies the game posts to the
// list script and the two answer forms it reads. No networking here.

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

// The bodies of the five requests; every one starts with the empty field 0,
// so with "=&".
QString startBody(const QString& sessionName, const QString& portText);
QString stopBody();
QString listBody();
QString killServerBody(const QString& hostAddress);
QString myIpBody();

// The hosts of a "List" answer: each entry is the text between an opening and
// a closing "|" (so "|a||b|" gives a, b and "|x|y|z|" gives x, z). For each
// entry the line "CGI returned: " + entry + CR LF is appended to `log` when
// given.
QStringList parseGameList(const QString& answer, QString* log = nullptr);

// A refresh searches at most this many listed hosts, the first ones of the
// answer. The list server answers with at most as many, newest first; a longer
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
