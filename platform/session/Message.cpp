/*
 * Appends fields to a Message and reads them back in little-endian form. The read position moves
 * only when a read succeeds, so a failed read leaves the message as it was.
 */
#include "platform/session/Message.h"

#include <QtEndian>

namespace zandle::platform::session {

void Message::writeLong(qint32 value)
{
    char raw[4];
    qToLittleEndian<qint32>(value, raw);
    m_bytes.append(raw, 4);
}

void Message::writeString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    char raw[4];
    qToLittleEndian<quint32>(quint32(utf8.size()), raw);
    m_bytes.append(raw, 4);
    m_bytes.append(utf8);
}

Result<qint32> Message::readLong()
{
    if (m_bytes.size() - m_readPos < 4)
        return fail(kErrInvalidParams);
    const qint32 value = qFromLittleEndian<qint32>(m_bytes.constData() + m_readPos);
    m_readPos += 4;
    return value;
}

Result<QString> Message::readString()
{
    if (m_bytes.size() - m_readPos < 4)
        return fail(kErrInvalidParams);
    const quint32 length = qFromLittleEndian<quint32>(m_bytes.constData() + m_readPos);
    // The comparison is done in 64 bits against the bytes left after the length field, so a huge
    // length cannot wrap. For example, 10 bytes read from position 0 with a length of 7 fail,
    // since 7 > 6.
    if (quint64(length) > quint64(m_bytes.size() - m_readPos - 4))
        return fail(kErrInvalidParams);
    const QString text = QString::fromUtf8(m_bytes.constData() + m_readPos + 4, qsizetype(length));
    m_readPos += 4 + qsizetype(length);
    return text;
}

}  // namespace zandle::platform::session
