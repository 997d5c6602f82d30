#include "platform/session/SessionService.h"

#include "platform/session/SessionDiscovery.h"
#include "platform/session/SessionHost.h"
#include "platform/session/SessionMember.h"
#include "platform/session/SessionState.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRandomGenerator>

namespace zandle::platform::session {

using namespace wire;

namespace {

// At most this many deliveries go out in one turn of the event loop; the rest
// follow in the next, so a burst never holds the windows up.
constexpr int kDeliveriesPerTurn = 256;

// Lets a part of the service go once the current step is over: it may be the
// part whose signal is being handled right now.
template <typename Part>
void retire(std::unique_ptr<Part>& part)
{
    if (part)
        part.release()->deleteLater();
}

}  // namespace

// The parts of one service object: the shared session state, and at most one
// of a host's side, a member's side and a search at a time.
struct SessionService::Impl {
    SessionService* q;
    SessionOptions opt;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    QRandomGenerator rng{QRandomGenerator::system()->generate()};
    bool initialized = false;
    NetAddress address;
    SessionState state;
    std::unique_ptr<SessionHost> host;
    std::unique_ptr<SessionMember> member;
    std::unique_ptr<SessionSearch> search;
    QHash<QString, QHostAddress> resolved;
    bool deliveryDue = false;

    Impl(SessionService* owner, SessionOptions options) : q(owner), opt(std::move(options))
    {
        state.wake = [this] { scheduleDelivery(); };
    }

    void scheduleDelivery()
    {
        if (deliveryDue)
            return;
        deliveryDue = true;
        QMetaObject::invokeMethod(q, [this] { q->deliver(); }, Qt::QueuedConnection);
    }

    enum class Role { Idle, Hosting, Joining, Member, Lost };
    Role role() const
    {
        if (host)
            return Role::Hosting;
        if (!member)
            return Role::Idle;
        switch (member->stage()) {
        case SessionMember::Stage::Joining:
            return Role::Joining;
        case SessionMember::Stage::Joined:
            return Role::Member;
        case SessionMember::Stage::Lost:
            return Role::Lost;
        }
        return Role::Idle;
    }

    void stopSearch()
    {
        if (search)
            QObject::disconnect(search.get(), nullptr, q, nullptr);
        retire(search);
    }

    void startSearch(const SessionSearch::Target& target, const QUuid& application, bool async)
    {
        stopSearch();
        search = std::make_unique<SessionSearch>(opt, target, application, async, rng.generate() | 1u, q);
        search->touch();
        QObject::connect(search.get(), &SessionSearch::idle, q, [this] { stopSearch(); });
    }

    void endMember(bool politely)
    {
        if (!member)
            return;
        if (politely)
            member->leave();
        else
            member->abandon();
        retire(member);
    }

    void endHost()
    {
        if (!host)
            return;
        host->close();
        retire(host);
    }
};

SessionService::SessionService(SessionOptions options, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, std::move(options)))
{
    qRegisterMetaType<Message>();
    qRegisterMetaType<PlayerInfo>();
}

void SessionService::deliver()
{
    d->deliveryDue = false;
    const QPointer<SessionService> self(this);
    for (int n = 0; n < kDeliveriesPerTurn; ++n) {
        std::optional<Delivery> next = d->state.take();
        if (!next)
            return;
        switch (next->kind) {
        case Delivery::Kind::Message:
            emit messageReceived(next->from, next->to, next->message);
            break;
        case Delivery::Kind::Joined:
            emit playerJoined(next->player, next->currentPlayers);
            break;
        case Delivery::Kind::Left:
            emit playerLeft(next->player, next->currentPlayers);
            break;
        case Delivery::Kind::Lost:
            emit sessionLost();
            break;
        case Delivery::Kind::Barrier:
            if (next->then)
                next->then();
            break;
        }
        // A receiver may have deleted the service.
        if (!self)
            return;
    }
    if (d->state.hasDeliveries())
        d->scheduleDelivery();
}

void SessionService::whenDelivered(QObject* context, std::function<void()> then)
{
    const QPointer<QObject> guard(context);
    d->state.noteBarrier([guard, then = std::move(then)] {
        if (guard && then)
            then();
    });
}

SessionService::~SessionService()
{
    close();
    d->stopSearch();
    d->alive.reset();
}

PlayerId SessionService::localPlayerId() const { return d->state.localPlayer; }

HResult SessionService::initializeConnection(const NetAddress& address)
{
    const Impl::Role role = d->role();
    if (role == Impl::Role::Hosting || role == Impl::Role::Member || role == Impl::Role::Joining)
        return kErrFail;
    if (role == Impl::Role::Lost)
        close();
    d->stopSearch();
    d->address = address;
    d->initialized = true;
    return kOk;
}

Result<SessionList> SessionService::enumSessions(const SessionData& filter, int timeoutMs, qint32 flags)
{
    if (flags & kEnumStopAsync) {
        d->stopSearch();
        return SessionList{};
    }
    if (!d->initialized || d->role() != Impl::Role::Idle)
        return fail(kErrFail);

    const std::weak_ptr<bool> token = d->alive;
    SessionSearch::Target target;
    const HResult resolvedOk = SessionSearch::resolve(d->address, d->opt, d->resolved, token, target);
    if (token.expired())
        return fail(kErrFail);
    if (resolvedOk != kOk)
        return fail(resolvedOk);

    const auto pick = [&filter, flags](const QList<SessionData>& found) {
        QList<SessionData> out;
        for (const SessionData& s : found) {
            if (!filter.guidApplication.isNull() && s.guidApplication != filter.guidApplication)
                continue;
            if (s.requiresPassword() && !(flags & kEnumPasswordRequired))
                continue;
            if (!(flags & kEnumAll) && (s.joinDisabled() || s.isFull()))
                continue;
            out.append(s);
        }
        return SessionList(out);
    };

    if (flags & kEnumAsync) {
        if (!d->search || !d->search->isAsync() || !d->search->asks(target, filter.guidApplication))
            d->startSearch(target, filter.guidApplication, true);
        // What has been found so far; the caller asks again from its own timer.
        d->search->touch();
        return pick(d->search->found());
    }

    d->startSearch(target, filter.guidApplication, false);
    SessionSearch* s = d->search.get();
    const int wait = timeoutMs > 0 ? timeoutMs : d->opt.enumWaitMs;
    const WaitResult waited =
        waitUntil(token, [this, s] { return d->search.get() != s || s->directedAnswered(); }, wait);
    if (waited == WaitResult::Destroyed || d->search.get() != s)
        return fail(kErrFail);
    const SessionList out = pick(s->found());
    d->stopSearch();
    return out;
}

HResult SessionService::open(SessionData& session, qint32 flags)
{
    if (!d->initialized || d->role() != Impl::Role::Idle)
        return kErrFail;
    d->stopSearch();
    d->state.reset();
    if (flags == kOpenCreate) {
        if (session.guidApplication.isNull())
            return kErrInvalidParams;
        d->host = std::make_unique<SessionHost>(d->state, d->opt, this);
        const HResult opened = d->host->open(session, m_hostPort);
        if (opened != kOk)
            d->endHost();
        return opened;
    }
    if (flags != kOpenJoin)
        return kErrInvalidParams;
    if (session.hostAddress.isNull() || session.hostPort == 0)
        return kErrInvalidParams;

    d->member = std::make_unique<SessionMember>(d->state, d->opt, this);
    SessionMember* member = d->member.get();
    member->startJoin(session);
    const std::weak_ptr<bool> token = d->alive;
    const auto joinDone = [this, member] { return d->member.get() != member || member->joinFinished(); };
    WaitResult waited = waitUntil(token, joinDone, d->opt.connectTimeoutMs);
    if (waited == WaitResult::TimedOut && member->awaitingVerdict()) {
        // The host holds its answer after wrong passwords from this address.
        waited = waitUntil(token, joinDone, kMaxWrongPasswordDelayMs + d->opt.connectTimeoutMs);
    }
    if (waited == WaitResult::Destroyed || d->member.get() != member)
        return kErrFail;
    if (!member->joinFinished() || member->joinOutcome() != kOk) {
        const HResult outcome = member->joinFinished() ? member->joinOutcome() : kErrNoSessions;
        d->endMember(false);
        d->state.reset();
        return outcome;
    }
    const SessionData& joined = d->state.session;
    session.currentPlayers = joined.currentPlayers;
    session.maxPlayers = joined.maxPlayers;
    session.flags = joined.flags;
    session.sessionName = joined.sessionName;
    return kOk;
}

Result<PlayerId> SessionService::createPlayer(const QString& friendlyName, const QString& formalName)
{
    const Impl::Role role = d->role();
    if (role == Impl::Role::Lost)
        return fail(kErrConnectionLost);
    if ((role != Impl::Role::Hosting && role != Impl::Role::Member) || d->state.localPlayer != 0
        || (d->member && d->member->playerPending()))
        return fail(kErrFail);
    const QString shortName = cleanName(friendlyName);
    const QString formal = cleanName(formalName);
    if (role == Impl::Role::Hosting)
        return d->host->createLocalPlayer(shortName, formal);

    SessionMember* member = d->member.get();
    member->requestPlayer(shortName, formal);
    const std::weak_ptr<bool> token = d->alive;
    const WaitResult waited =
        waitUntil(token, [this, member] { return d->member.get() != member || !member->playerPending(); },
                  d->opt.connectTimeoutMs);
    if (waited == WaitResult::Destroyed || d->member.get() != member)
        return fail(kErrFail);
    if (member->playerPending()) {
        // No answer in time: the host is unusable for us.
        member->loseHost();
        return fail(kErrConnectionLost);
    }
    if (member->playerOutcome() != kOk)
        return fail(member->playerOutcome());
    return d->state.localPlayer;
}

Result<PlayerList> SessionService::enumPlayers() const
{
    const Impl::Role role = d->role();
    if (role != Impl::Role::Hosting && role != Impl::Role::Member && role != Impl::Role::Lost)
        return fail(kErrFail);
    return PlayerList(d->state.roster);
}

Result<QString> SessionService::playerFriendlyName(PlayerId id) const
{
    const int index = d->state.rosterIndex(id);
    if (index >= 0)
        return d->state.roster.at(index).shortName;
    if (d->state.departed.contains(id))
        return d->state.departed.value(id).shortName;
    return fail(kErrInvalidPlayer);
}

HResult SessionService::send(PlayerId from, PlayerId to, const Message& message, qint32 flags)
{
    Q_UNUSED(flags);   // every send is guaranteed and ordered
    const Impl::Role role = d->role();
    if (role == Impl::Role::Lost)
        return kErrConnectionLost;
    if (role != Impl::Role::Hosting && role != Impl::Role::Member)
        return kErrFail;
    if (from == 0 || from != d->state.localPlayer)
        return kErrInvalidPlayer;
    if (message.size() > kMaxMessageBytes)
        return kErrInvalidParams;
    if (to != kAllPlayers && d->state.rosterIndex(to) < 0)
        return kErrInvalidPlayer;
    if (role == Impl::Role::Hosting)
        d->host->send(from, to, message.bytes());
    else
        d->member->send(to, message.bytes());
    return kOk;
}

HResult SessionService::close()
{
    switch (d->role()) {
    case Impl::Role::Hosting:
        d->endHost();
        break;
    case Impl::Role::Member:
        d->endMember(true);
        break;
    case Impl::Role::Joining:
    case Impl::Role::Lost:
        d->endMember(false);
        break;
    case Impl::Role::Idle:
        break;
    }
    d->state.reset();
    return kOk;
}

bool SessionService::isOpen() const
{
    const Impl::Role role = d->role();
    return role == Impl::Role::Hosting || role == Impl::Role::Member;
}
bool SessionService::isHost() const { return d->role() == Impl::Role::Hosting; }
bool SessionService::connectionLost() const { return d->role() == Impl::Role::Lost; }

SessionData SessionService::currentSession() const
{
    if (d->host)
        return d->host->advertised();
    SessionData s = d->state.session;
    s.currentPlayers = int(d->state.roster.size());
    return s;
}

quint16 SessionService::listeningPort() const { return d->host ? d->host->port() : 0; }
qint64 SessionService::droppedMessages() const { return d->state.droppedMessages(); }
int SessionService::connectionCount() const { return d->host ? d->host->connectionCount() : 0; }

}  // namespace zandle::platform::session
