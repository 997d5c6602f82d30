/*
 * NAT-PMP router protocol: find() records the external and local addresses the accessors return,
 * and map() and unmap() need the session that find() left behind.
 */
#pragma once

#include "platform/portmap/RouterProtocol.h"

#include <memory>

namespace zandle::platform::portmap {

// NAT-PMP through libnatpmp: UDP requests to the default gateway.
class NatPmpRouter final : public RouterProtocol {
public:
    NatPmpRouter();
    ~NatPmpRouter() override;

    QString name() const override { return QStringLiteral("NAT-PMP"); }
    bool find(int budgetMs) override;
    QString externalAddress() override { return m_external; }
    QString localAddress() override { return m_local; }
    MapResult map(const PortRequest& request, int leaseSeconds, const QString& description) override;
    bool unmap(const PortRequest& request) override;

private:
    struct Session;
    // Null until find() succeeds; holds the libnatpmp handle.
    std::unique_ptr<Session> m_session;
    QString m_external;
    QString m_local;
};

}  // namespace zandle::platform::portmap
