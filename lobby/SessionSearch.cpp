/*
 * Formats found sessions as rows and ids as text, splits and reads typed addresses, and trims the
 * join window's event log to whole lines.
 */
#include "lobby/SessionSearch.h"

#include <limits>

namespace zandle::lobby::search {

QString sessionRowText(const QString& name, int currentPlayers, int maxPlayers)
{
    // For example "Game", 3 and 10 give "Game    (3/10)".
    return name + QStringLiteral("    (") + QString::number(currentPlayers) + QLatin1Char('/')
           + QString::number(maxPlayers) + QLatin1Char(')');
}

SplitAddress splitAddress(const QString& fullAddress)
{
    const qsizetype colon = fullAddress.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {fullAddress, QString()};
    return {fullAddress.left(colon), fullAddress.mid(colon + 1)};
}

qint32 leadingNumber(const QString& text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Checking after each digit keeps 64 bits enough: the value before a step is below 2^31,
        // so times ten plus nine still fits.
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();
    }
    return qint32(value);
}

QString guidText(const QUuid& id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

void appendToLog(QString& log, const QString& text)
{
    log += text;
    // The quarter of slack makes trimming happen in batches, not on every append.
    if (log.size() <= kMostLogChars + kMostLogChars / 4)
        return;
    const qsizetype excess = log.size() - kMostLogChars;
    // Example: 1,400,000 characters give excess 351,424; the cut runs through the first newline at
    // or after index 351,423, or is exactly the excess when there is none.
    const qsizetype lineEnd = log.indexOf(QLatin1Char('\n'), excess - 1);
    log.remove(0, lineEnd < 0 ? excess : lineEnd + 1);
}

}  // namespace zandle::lobby::search
