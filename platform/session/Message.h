#pragma once

#include "platform/session/SessionTypes.h"

#include <QByteArray>
#include <QString>

namespace zandle::platform::session {

// One message between players: 32-bit integers and strings, read back in the
// order they were written. A long is 4 bytes little-endian; a string is its
// UTF-8 byte count (4 bytes little-endian) followed by those bytes.
class Message {
public:
    Message() = default;
    explicit Message(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    void writeLong(qint32 value);
    void writeString(const QString& text);

    // Reads the next field. Reading past the end, or a string whose length does
    // not fit the rest of the message, fails with kErrInvalidParams and leaves the
    // read position where it was.
    Result<qint32> readLong();
    Result<QString> readString();

    void rewind() { m_readPos = 0; }
    bool atEnd() const { return m_readPos >= m_bytes.size(); }
    const QByteArray& bytes() const { return m_bytes; }
    int size() const { return int(m_bytes.size()); }

private:
    QByteArray m_bytes;
    qsizetype m_readPos = 0;
};

}  // namespace zandle::platform::session
