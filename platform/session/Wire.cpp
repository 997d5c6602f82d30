/*
 * Encodes and decodes the session service's wire data. Writer appends little-endian integers, RFC
 * 4122 GUIDs and length-prefixed UTF-8 strings; Reader takes them back in the same order, turning
 * any short or oversized field into a lasting failure that yields zero values. frame and
 * FrameBuffer wrap and cut TCP stream frames, and the session, hello, query and reply helpers
 * compose those primitives into the payloads laid out in Wire.h. Join and resume proofs are
 * HMAC-SHA256 values over a fixed label, the host's nonce and the instance id, keyed by a
 * PBKDF2-stretched password or by a seat token.
 */
#include "platform/session/Wire.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QtEndian>

namespace zandle::platform::session::wire {

Writer& Writer::u8(quint8 v)
{
    m_bytes.append(char(v));
    return *this;
}

Writer& Writer::u16(quint16 v)
{
    char raw[2];
    qToLittleEndian<quint16>(v, raw);
    m_bytes.append(raw, 2);
    return *this;
}

Writer& Writer::u32(quint32 v)
{
    char raw[4];
    qToLittleEndian<quint32>(v, raw);
    m_bytes.append(raw, 4);
    return *this;
}

Writer& Writer::i32(qint32 v) { return u32(quint32(v)); }

Writer& Writer::guid(const QUuid& id)
{
    m_bytes.append(id.toRfc4122());
    return *this;
}

Writer& Writer::str(const QString& text, int maxChars)
{
    // The u16 prefix is the UTF-8 byte count, not the character count; Reader::str bounds it by
    // maxChars * 4.
    const QByteArray utf8 = text.left(maxChars).toUtf8();
    u16(quint16(utf8.size()));
    m_bytes.append(utf8);
    return *this;
}

Writer& Writer::raw(const QByteArray& bytes)
{
    m_bytes.append(bytes);
    return *this;
}

bool Reader::need(qsizetype count)
{
    // Once m_ok is false every later read fails too, even one that would fit, so a caller may
    // check ok() once after a whole run of reads.
    if (!m_ok || m_bytes.size() - m_pos < count) {
        m_ok = false;
        return false;
    }
    return true;
}

quint8 Reader::u8()
{
    // A failed read returns zero instead of stopping; the caller learns of it only through ok().
    if (!need(1))
        return 0;
    return quint8(m_bytes.at(m_pos++));
}

quint16 Reader::u16()
{
    if (!need(2))
        return 0;
    const quint16 v = qFromLittleEndian<quint16>(m_bytes.constData() + m_pos);
    m_pos += 2;
    return v;
}

quint32 Reader::u32()
{
    if (!need(4))
        return 0;
    const quint32 v = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return v;
}

qint32 Reader::i32() { return qint32(u32()); }

QUuid Reader::guid()
{
    if (!need(16))
        return {};
    const QUuid id = QUuid::fromRfc4122(QByteArrayView(m_bytes.constData() + m_pos, 16));
    m_pos += 16;
    return id;
}

QString Reader::str(int maxChars)
{
    const quint16 length = u16();
    // A failed length read has already cleared m_ok, so nothing further is read.
    if (!m_ok)
        return {};
    // A UTF-8 character takes at most 4 bytes.
    if (int(length) > maxChars * 4 || !need(length)) {
        m_ok = false;
        return {};
    }
    const QString text = QString::fromUtf8(m_bytes.constData() + m_pos, length);
    m_pos += length;
    // text.size() counts UTF-16 units, so the byte bound alone is not enough: with maxChars 32,
    // 128 ASCII bytes pass the first check but make 128 characters.
    if (text.size() > maxChars) {
        m_ok = false;
        return {};
    }
    return text;
}

QByteArray Reader::raw(int count)
{
    if (count < 0 || !need(count))
        return {};
    const QByteArray out = m_bytes.mid(m_pos, count);
    m_pos += count;
    return out;
}

QByteArray Reader::rest()
{
    // Takes everything left, possibly nothing, and moves to the end so finished() can hold
    // afterwards.
    if (!m_ok)
        return {};
    const QByteArray out = m_bytes.mid(m_pos);
    m_pos = m_bytes.size();
    return out;
}

QByteArray frame(FrameType type, const QByteArray& payload)
{
    QByteArray out;
    out.reserve(kFrameHeaderBytes + 1 + payload.size());
    char raw[4];
    // The length counts the type byte and the payload, not the header itself. Example: a 10-byte
    // payload gives length 11 and 15 bytes in all; an empty payload gives length 1.
    qToLittleEndian<quint32>(quint32(payload.size() + 1), raw);
    out.append(raw, 4);
    out.append(char(type));
    out.append(payload);
    return out;
}

void FrameBuffer::append(const QByteArray& bytes)
{
    // Drop what was already handed out before growing the buffer again.
    if (m_pos > 0 && (m_pos >= m_bytes.size() || m_pos > 64 * 1024)) {
        // Compacts only when everything buffered was consumed or more than 64 KiB has been, so a
        // run of small appends does not shift the buffer every time.
        m_bytes.remove(0, m_pos);
        m_pos = 0;
    }
    m_bytes.append(bytes);
}

FrameBuffer::Next FrameBuffer::next(quint8& type, QByteArray& payload)
{
    const qsizetype available = m_bytes.size() - m_pos;
    if (available < kFrameHeaderBytes)
        return Next::NeedMore;
    const quint32 length = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos);
    // Checked before waiting for the body, so a header announcing a huge frame is refused at once
    // instead of buffering toward it.
    if (length == 0 || length > quint32(kMaxFrameBytes))
        return Next::Bad;
    if (available < kFrameHeaderBytes + qsizetype(length))
        return Next::NeedMore;
    type = quint8(m_bytes.at(m_pos + kFrameHeaderBytes));
    payload = m_bytes.mid(m_pos + kFrameHeaderBytes + 1, qsizetype(length) - 1);
    // m_pos moves only past a complete frame; NeedMore and Bad leave it in place, so the same
    // header is read again once more bytes arrive.
    m_pos += kFrameHeaderBytes + qsizetype(length);
    return Next::Frame;
}

void writeSession(Writer& w, const SessionData& s)
{
    // The field order must match readSession exactly; hostAddress is not written, only the port.
    w.guid(s.guidApplication)
        .guid(s.guidInstance)
        .str(s.sessionName)
        .i32(s.maxPlayers)
        .i32(s.currentPlayers)
        .i32(s.flags)
        .u16(s.hostPort);
}

SessionData readSession(Reader& r)
{
    SessionData s;
    s.guidApplication = r.guid();
    s.guidInstance = r.guid();
    s.sessionName = r.str();
    s.maxPlayers = r.i32();
    s.currentPlayers = r.i32();
    s.flags = r.i32();
    s.hostPort = r.u16();
    return s;
}

QByteArray helloPayload(HelloPurpose purpose, const QUuid& application, const QUuid& instance)
{
    Writer w;
    // kStreamMagic is a string literal with a terminating zero; only its first 4 bytes go out.
    w.raw(QByteArray(kStreamMagic, 4)).u16(kProtocolVersion).u8(quint8(purpose)).guid(application).guid(instance);
    return w.bytes();
}

QByteArray joinKey(const QString& password, const QUuid& instance)
{
    // The instance GUID is the salt, so each session has its own key and both ends can derive it
    // once; the password is cut to kMaxPasswordChars before encoding.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.left(kMaxPasswordChars).toUtf8(),
                                              instance.toRfc4122(), kJoinKeyIterations, kProofBytes);
}

QByteArray joinProofWithKey(const QByteArray& key, const QByteArray& nonce, const QUuid& instance)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    // The label, nonce and instance id tie the proof to this challenge and session, so a proof for
    // one nonce does not answer another.
    mac.addData(QByteArrayLiteral("zandle-join-2"));
    mac.addData(nonce);
    mac.addData(instance.toRfc4122());
    return mac.result();
}

QByteArray joinProof(const QString& password, const QByteArray& nonce, const QUuid& instance)
{
    return joinProofWithKey(joinKey(password, instance), nonce, instance);
}

QByteArray resumeProof(const QByteArray& token, const QByteArray& nonce, const QUuid& instance, qint32 player)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, token);
    mac.addData(QByteArrayLiteral("zandle-resume-1"));
    mac.addData(nonce);
    mac.addData(instance.toRfc4122());
    // The id goes through Writer so both ends hash the same 4 little-endian bytes.
    Writer w;
    w.i32(player);
    mac.addData(w.bytes());
    return mac.result();
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    // A length mismatch returns at once; for equal lengths every byte is visited and the
    // differences are ORed together, so the time taken does not depend on where they differ.
    if (a.size() != b.size())
        return false;
    quint8 diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= quint8(a.at(i) ^ b.at(i));
    return diff == 0;
}

QByteArray newSeatToken()
{
    QByteArray token(kSeatTokenBytes, Qt::Uninitialized);
    // fillRange writes kSeatTokenBytes / 4 32-bit words, which covers the whole token because
    // kSeatTokenBytes is a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), kSeatTokenBytes / 4);
    return token;
}

QByteArray queryDatagram(quint32 queryId, const QUuid& application)
{
    Writer w;
    w.raw(QByteArray(kQueryMagic, 4)).u16(kProtocolVersion).u32(queryId).guid(application);
    QByteArray out = w.bytes();
    // Zero padding brings the datagram to exactly kQueryDatagramBytes, the only size parseQuery
    // accepts.
    out.append(QByteArray(kQueryDatagramBytes - out.size(), '\0'));
    return out;
}

std::optional<Query> parseQuery(const QByteArray& datagram)
{
    // A short query is refused so that an answer is never bigger than its question.
    if (datagram.size() != kQueryDatagramBytes)
        return std::nullopt;
    Reader r(datagram);
    // A wrong magic or version rejects the datagram before the remaining fields are read.
    if (r.raw(4) != QByteArray(kQueryMagic, 4) || r.u16() != kProtocolVersion)
        return std::nullopt;
    Query q;
    q.queryId = r.u32();
    q.application = r.guid();
    if (!r.ok())
        return std::nullopt;
    return q;
}

QByteArray replyDatagram(quint32 queryId, const SessionData& s)
{
    Writer w;
    w.raw(QByteArray(kReplyMagic, 4)).u16(kProtocolVersion).u32(queryId);
    writeSession(w, s);
    return w.bytes();
}

std::optional<Reply> parseReply(const QByteArray& datagram)
{
    // A reply larger than a query is refused, and finished() below also rejects any bytes left
    // after the session.
    if (datagram.size() > kQueryDatagramBytes)
        return std::nullopt;
    Reader r(datagram);
    if (r.raw(4) != QByteArray(kReplyMagic, 4) || r.u16() != kProtocolVersion)
        return std::nullopt;
    Reply reply;
    reply.queryId = r.u32();
    reply.session = readSession(r);
    if (!r.finished())
        return std::nullopt;
    return reply;
}

HostTextKind classifyHostText(const QString& input, QHostAddress* literal)
{
    const QString text = input.trimmed();
    if (text.isEmpty() || text.size() > 253)
        return HostTextKind::Malformed;

    bool digitsAndDots = true;
    for (const QChar c : text) {
        // isDigit also accepts non-ASCII digits, so code points of 128 and above are excluded
        // explicitly.
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.')) {
            digitsAndDots = false;
            break;
        }
    }
    if (digitsAndDots) {
        // Only the full dotted form a.b.c.d with each part 0..255 counts.
        const QStringList parts = text.split(QLatin1Char('.'));
        if (parts.size() != 4)
            return HostTextKind::Malformed;
        for (const QString& part : parts) {
            bool ok = false;
            const int v = part.toInt(&ok);
            if (part.isEmpty() || part.size() > 3 || !ok || v < 0 || v > 255)
                return HostTextKind::Malformed;
        }
        if (literal)
            *literal = QHostAddress(text);
        return HostTextKind::Literal;
    }
    // Any colon means an IPv6 literal or nothing, so a name with a port appended, such as
    // "name:80", is Malformed.
    if (text.contains(QLatin1Char(':'))) {
        QHostAddress v6;
        if (v6.setAddress(text) && v6.protocol() == QAbstractSocket::IPv6Protocol) {
            if (literal)
                *literal = v6;
            return HostTextKind::Literal;
        }
        return HostTextKind::Malformed;
    }

    QString name = text;
    // One trailing dot, the fully qualified form, is allowed; the stripped name is used only for
    // the checks.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return HostTextKind::Malformed;
        for (const QChar c : label) {
            // On ASCII this leaves letters, digits and the hyphen; an underscore or any other sign
            // makes the name Malformed.
            const bool okChar = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-'));
            if (!okChar)
                return HostTextKind::Malformed;
        }
    }
    // labels is never empty, since split yields at least one part and every label was checked to
    // be non-empty above.
    if (labels.last().compare(QLatin1String("invalid"), Qt::CaseInsensitive) == 0)
        return HostTextKind::ReservedInvalid;
    return HostTextKind::Name;
}

}  // namespace zandle::platform::session::wire
