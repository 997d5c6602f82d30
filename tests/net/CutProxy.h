#pragma once

// A TCP relay between a member and its host on loopback whose link a test can
// cut and restore, as a dropped Wi-Fi or a closed laptop lid would: while cut,
// nothing passes in either direction and nobody is told (the bytes in flight
// are lost, the connections stay open, new connections get no answer); once
// restored, new connections pass again. Connections from before the cut stay
// dead, as their ends have given up on them by then.

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace zandle::nettest {

class CutProxy : public QObject {
public:
    CutProxy(const QHostAddress& target, quint16 targetPort) : m_target(target), m_targetPort(targetPort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* inside = m_server.nextPendingConnection())
                take(inside);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    bool isCut() const { return m_cut; }
    int connectionsPassed() const { return m_passed; }

    void cut()
    {
        m_cut = true;
        for (auto& pair : m_pairs)
            pair->dead = true;
    }
    void restore()
    {
        m_cut = false;
        // What was held during the cut never got an answer: it goes now, so
        // its owner tries again (as a timed-out attempt would).
        for (auto& pair : m_pairs)
            if (pair->heldDuringCut) {
                pair->heldDuringCut = false;
                if (pair->inside)
                    pair->inside->abort();
            }
    }

private:
    struct Pair {
        QPointer<QTcpSocket> inside;
        QPointer<QTcpSocket> outside;
        bool dead = false;            // cut: nothing passes any more
        bool heldDuringCut = false;   // came while cut: never answered
    };

    void take(QTcpSocket* inside)
    {
        auto pair = std::make_unique<Pair>();
        Pair* p = pair.get();
        p->inside = inside;
        inside->setParent(this);
        m_pairs.push_back(std::move(pair));
        if (m_cut) {
            // No answer at all, as to a connection attempt into a dead link.
            p->heldDuringCut = true;
            p->dead = true;
            connect(inside, &QTcpSocket::readyRead, this, [inside] { inside->readAll(); });
            return;
        }
        ++m_passed;
        auto* outside = new QTcpSocket(this);
        p->outside = outside;
        const auto pass = [p](QTcpSocket* from, QTcpSocket* to) {
            const QByteArray bytes = from->readAll();
            if (!p->dead && to && to->state() == QAbstractSocket::ConnectedState)
                to->write(bytes);
        };
        connect(inside, &QTcpSocket::readyRead, this, [p, pass] {
            if (p->inside && p->outside && p->outside->state() == QAbstractSocket::ConnectedState)
                pass(p->inside, p->outside);
        });
        connect(outside, &QTcpSocket::connected, this, [p, pass] {
            if (p->inside && p->outside)
                pass(p->inside, p->outside);
        });
        connect(outside, &QTcpSocket::readyRead, this, [p, pass] {
            if (p->inside && p->outside)
                pass(p->outside, p->inside);
        });
        // A close passes through only while the link is up: over a dead link
        // nobody hears of it.
        const auto closeBoth = [p] {
            if (p->dead)
                return;
            p->dead = true;
            if (p->inside)
                p->inside->disconnectFromHost();
            if (p->outside)
                p->outside->disconnectFromHost();
        };
        connect(inside, &QTcpSocket::disconnected, this, closeBoth);
        connect(outside, &QTcpSocket::disconnected, this, closeBoth);
        outside->connectToHost(m_target, m_targetPort);
    }

    QTcpServer m_server;
    QHostAddress m_target;
    quint16 m_targetPort;
    bool m_cut = false;
    int m_passed = 0;
    std::vector<std::unique_ptr<Pair>> m_pairs;
};

}  // namespace zandle::nettest
