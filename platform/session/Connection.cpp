#include "platform/session/Connection.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace zandle::platform::session {

using namespace wire;

namespace {

// A socket closed politely gets this long to deliver its last bytes.
constexpr int kGracefulCloseMs = 5000;
// Read at most this much per step.
constexpr qint64 kReadChunkBytes = 64 * 1024;
// Bytes the socket may read ahead of what has been cut into frames: beyond
// that the other side waits (the kernel's window fills) instead of our memory.
constexpr qint64 kReadAheadBytes = 2 * kMaxFrameBytes;

// Lets the socket deliver what it still holds, then frees it. It answers to
// nobody any more, so it may outlive every object that knew it.
void closeGracefully(QTcpSocket* socket)
{
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->setParent(nullptr);
    socket->flush();
    if (socket->isOpen())
        socket->readAll();   // unread input would turn the close into a reset
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kGracefulCloseMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

}  // namespace

Connection::Connection(QTcpSocket* socket, qint64 maxUnsentBytes, QObject* parent)
    : QObject(parent), m_socket(socket), m_maxUnsent(maxUnsentBytes)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    attach();
    // An accepted socket may have waited to be taken: what it received or
    // how it ended meanwhile was announced to nobody.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &Connection::fail, Qt::QueuedConnection);
    else if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &Connection::onReadyRead, Qt::QueuedConnection);
}

Connection::Connection(qint64 maxUnsentBytes, QObject* parent)
    : QObject(parent), m_socket(new QTcpSocket(this)), m_maxUnsent(maxUnsentBytes)
{
    attach();
}

Connection::~Connection()
{
    if (m_socket)
        QObject::disconnect(m_socket, nullptr, this, nullptr);
}

void Connection::attach()
{
    m_socket->setReadBufferSize(kReadAheadBytes);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_open)
            emit connected();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &Connection::fail);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &Connection::fail);
}

void Connection::connectTo(const QHostAddress& address, quint16 port)
{
    if (m_open && m_socket)
        m_socket->connectToHost(address, port);
}

bool Connection::isConnected() const
{
    return m_open && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

qint64 Connection::unsentBytes() const { return m_socket ? m_socket->bytesToWrite() : 0; }

QHostAddress Connection::peerAddress() const { return m_socket ? m_socket->peerAddress() : QHostAddress(); }

void Connection::send(FrameType type, const QByteArray& payload)
{
    if (!isConnected())
        return;
    m_socket->write(frame(type, payload));
    if (m_socket->bytesToWrite() > m_maxUnsent)
        fail();   // it stopped reading; holding ever more for it would hurt everybody else
}

void Connection::finish()
{
    if (!m_socket)
        return;
    m_open = false;
    m_silent = true;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    closeGracefully(socket);
}

void Connection::abort()
{
    m_open = false;
    m_silent = true;
    if (!m_socket)
        return;
    QObject::disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
}

void Connection::fail()
{
    if (!m_open)
        return;
    m_open = false;
    // Called from inside a socket signal or a write: act and report once the
    // current step is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_silent)
                return;
            m_silent = true;
            if (m_socket) {
                QObject::disconnect(m_socket, nullptr, this, nullptr);
                m_socket->abort();
            }
            emit closed();
        },
        Qt::QueuedConnection);
}

void Connection::onReadyRead()
{
    const QPointer<Connection> self(this);
    while (m_open && m_socket && m_socket->bytesAvailable() > 0) {
        m_in.append(m_socket->read(kReadChunkBytes));
        for (;;) {
            quint8 type = 0;
            QByteArray payload;
            const FrameBuffer::Next next = m_in.next(type, payload);
            if (next == FrameBuffer::Next::NeedMore)
                break;
            if (next == FrameBuffer::Next::Bad) {
                fail();
                return;
            }
            emit frameReceived(type, payload);
            if (!self || !m_open)
                return;
        }
    }
}

}  // namespace zandle::platform::session
