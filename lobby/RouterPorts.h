#pragma once

// The ports of a game hosted over the Internet, forwarded by the local
// network's router when the player lets the program set that up, and the one
// status line that tells the player what became of them. The hosting window
// starts it when "INTERNET" is chosen; from the hosted session on it lives in
// the copy's session objects (ConnectionState::Router), whose closing gives the
// ports back.

#include "lobby/GameListProtocol.h"
#include "platform/portmap/PortMapper.h"

#include <QObject>
#include <QString>

#include <memory>

namespace zandle::lobby {

class RouterPorts : public QObject {
    Q_OBJECT
public:
    // `mapper` null: automatic set-up is off and the router is not asked.
    RouterPorts(platform::portmap::PortMapper* mapper, quint16 tcpPort, QObject* parent = nullptr);
    ~RouterPorts() override;

    // The hosting port changed (the one asked for was taken): the router is
    // asked for the new one and the old one is given back.
    void setTcpPort(quint16 tcpPort);
    // What the public game list's server found when the game was announced:
    // a game it could not reach is not listed, whatever the router said, and
    // the line says so.
    void setAnnouncement(zandle::lobby::gamelist::Announcement announcement);

    quint16 tcpPort() const { return m_tcpPort; }
    bool automatic() const { return m_mapper != nullptr; }
    const platform::portmap::PortLease* lease() const { return m_lease.get(); }

    // The address the public game list sees this computer at ("MyIP"), when
    // it answered: the router's claim is held against it.
    void setSeenAddress(const QString& address);
    // The router's outside address when it may be shown as the game's: a
    // public address that the public list, when it answered, agrees with.
    // Empty otherwise.
    QString confirmedExternalAddress() const;

    // One line: what the router did, or what the player has to forward.
    QString statusLine() const;
    // The addresses and the router's answer, for a tooltip.
    QString details() const;

    // The line asks the player to forward the ports by hand.
    bool needsForwardingByHand() const;
    // The manual's section on it.
    static constexpr char kHelpPage[] = "network.html#automatic";

    // "forward TCP port N and UDP port 47624 to this computer"
    static QString forwardAdvice(quint16 tcpPort);

signals:
    void statusChanged(const QString& line);

private:
    void ask();

    platform::portmap::PortMapper* m_mapper;
    quint16 m_tcpPort;
    bool m_unreachableFromList = false;
    QString m_seen;
    std::unique_ptr<platform::portmap::PortLease> m_lease;
};

}  // namespace zandle::lobby
