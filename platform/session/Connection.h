#pragma once

#include "platform/session/Wire.h"

#include <QHostAddress>
#include <QObject>

class QTcpSocket;

namespace zandle::platform::session {

// One TCP connection speaking the stream frames of Wire.h: cuts the incoming
// bytes into frames, writes frames, and tells when the connection is over.
//
// No signal is ever raised from inside a call made on this object. A socket
// error or disconnect that happens while writing is reported afterwards, from
// the event loop, so a caller may go on using the object after any call.
// Once the connection is over the object stays valid and inert (every call is
// a no-op) until its owner deletes it, with deleteLater() when inside one of
// its signals.
class Connection : public QObject {
    Q_OBJECT
public:
    // Wraps an accepted socket, taking ownership of it.
    Connection(QTcpSocket* socket, qint64 maxUnsentBytes, QObject* parent = nullptr);
    // A new outgoing connection; connectTo() starts it.
    explicit Connection(qint64 maxUnsentBytes, QObject* parent = nullptr);
    ~Connection() override;

    void connectTo(const QHostAddress& address, quint16 port);

    // Queues one frame. Ignored unless connected and open. A peer that lets more
    // than maxUnsentBytes pile up ends the connection (reported as closed()).
    void send(wire::FrameType type, const QByteArray& payload = {});

    // Sends what is queued and closes politely; nothing more is read or
    // reported. The socket finishes on its own, even after this object is gone.
    void finish();
    // Closes at once; nothing more is sent or reported.
    void abort();

    bool isOpen() const { return m_open; }
    bool isConnected() const;
    qint64 unsentBytes() const;
    QHostAddress peerAddress() const;

signals:
    void connected();
    void frameReceived(quint8 type, const QByteArray& payload);
    // The connection ended on its own: the other side closed or reset it, the
    // network failed, a frame was malformed or oversized, or the other side
    // stopped reading. Raised once, from the event loop, never after finish()
    // or abort().
    void closed();

private:
    void attach();
    void onReadyRead();
    void fail();

    QTcpSocket* m_socket = nullptr;   // owned; handed to a closer by finish()
    wire::FrameBuffer m_in;
    qint64 m_maxUnsent = 0;
    bool m_open = true;
    bool m_silent = false;
};

}  // namespace zandle::platform::session
