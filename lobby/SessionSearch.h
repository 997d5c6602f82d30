#pragma once

// Small rules shared by the join window's session searches: how a searched
// address is split, how a found session is shown as a row, and how instance
// ids are written into the window's id list.

#include <QString>
#include <QUuid>

namespace zandle::lobby::search {

// "name" + "    (" + current + "/" + maximum + ")".
QString sessionRowText(const QString& name, int currentPlayers, int maxPlayers);

// An address typed with a port ("host:2300") splits at the first colon into
// the host part and the port text; without a colon the port text is empty.
struct SplitAddress {
    QString host;
    QString portText;
};
SplitAddress splitAddress(const QString& fullAddress);

// The leading decimal number of `text` (0 when it does not start with a digit).
// Values past the 32-bit range stay at the largest 32-bit value, so that the
// service reports them as an unusable port.
qint32 leadingNumber(const QString& text);

// An instance id as the window lists it: braces, upper-case hex digits.
QString guidText(const QUuid& id);

// The event log keeps about its newest kMostLogChars characters, whole lines:
// a join window left open through many refreshes of a long public list does
// not grow without end. (One refresh of 1,000 listed hosts logs about 250,000.)
inline constexpr qsizetype kMostLogChars = qsizetype(1) << 20;
// The lines the window's event log view keeps.
inline constexpr int kMostLogLines = 20000;
// Appends `text` to `log`; once the log is a quarter over kMostLogChars, drops
// whole lines from its front until it is within kMostLogChars again.
void appendToLog(QString& log, const QString& text);

}  // namespace zandle::lobby::search
