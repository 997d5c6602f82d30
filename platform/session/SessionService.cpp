/*
 * The service behind one running copy. Impl holds the shared SessionState and at most one host,
 * member and search, and the role is read from which of these exist and from the member's stage.
 * What arrives is queued in the state, whose wake hook schedules one deliver() per event-loop
 * turn; deliver() hands out up to 256 items as signals and schedules itself again if more wait.
 * Outcomes decided inside a call are reported through later(), which drops a report once its
 * attempt counter has moved on. Parts are let go with deleteLater(), and the destructor deletes
 * them while the state they hold a reference to still exists.
 */
#include "platform/session/SessionService.h"

#include "platform/session/SessionDiscovery.h"
#include "platform/session/SessionHost.h"
#include "platform/session/SessionMember.h"
#include "platform/session/SessionState.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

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
    // release() gives up ownership first, so the unique_ptr is null at once; the object lives on
    // until the event loop deletes it, or until the service's destructor deletes its children.
    if (part)
        part.release()->deleteLater();
}

}  // namespace

// The parts of one service object: the shared session state, and at most one
// of a host's side, a member's side and a search at a time.
struct SessionService::Impl {
    SessionService* q;
    SessionOptions opt;
    QRandomGenerator rng{QRandomGenerator::system()->generate()};
    bool initialized = false;
    NetAddress address;
    SessionState state;
    std::unique_ptr<SessionHost> host;
    std::unique_ptr<SessionMember> member;
    std::unique_ptr<SessionSearch> search;
    // True while a queued deliver() is pending, so any number of wakes before it runs queue just
    // one call.
    bool deliveryDue = false;
    // The same object is handed to every search this service starts.
    std::shared_ptr<ResolvedNames> resolved = std::make_shared<ResolvedNames>();
    // What the current search keeps (its filter).
    SessionData searchFilter;
    qint32 searchFlags = 0;
    // Outcomes decided at once but reported from the event loop. Each kind of
    // operation counts its attempts: a report of an attempt that was replaced
    // or ended meanwhile is dropped.
    quint64 openAttempt = 0;
    quint64 playerAttempt = 0;
    quint64 searchAttempt = 0;

    Impl(SessionService* owner, SessionOptions options) : q(owner), opt(std::move(options))
    {
        // Whatever the state wakes for ends in a queued deliver(), never in a signal from inside
        // the current call.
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
    // A host wins over a member. A member that is Reconnecting still counts as Member, so send()
    // and createPlayer() keep working while it tries to take its seat back.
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
        case SessionMember::Stage::Reconnecting:
            return Role::Member;
        case SessionMember::Stage::Lost:
            return Role::Lost;
        }
        return Role::Idle;
    }

    void stopSearch()
    {
        // Counted even when no search runs, so a searchFailed report queued by later() for the old
        // attempt is dropped.
        ++searchAttempt;
        if (!search)
            return;
        // Disconnected before stop(), so nothing the search emits from here on reaches the
        // service's handlers, which would call stopSearch() again.
        QObject::disconnect(search.get(), nullptr, q, nullptr);
        search->stop();
        retire(search);
    }

    bool keeps(const SessionData& s) const
    {
        // A null application id in the filter matches any session. Example: without kEnumAll, a
        // session that is full or has joining disabled is left out even when its id matches.
        if (!searchFilter.guidApplication.isNull() && s.guidApplication != searchFilter.guidApplication)
            return false;
        if (s.requiresPassword() && !(searchFlags & kEnumPasswordRequired))
            return false;
        if (!(searchFlags & kEnumAll) && (s.joinDisabled() || s.isFull()))
            return false;
        return true;
    }

    // Calls `report` from the event loop unless the attempt counted by
    // `attempt` has been replaced or ended by then.
    void later(quint64 Impl::*attempt, std::function<void()> report)
    {
        // The counter's value now is compared with its value when the report runs. Example: open()
        // fails with openAttempt at 5; close() before the next turn raises it to 6, so openFailed
        // is never emitted.
        const quint64 current = this->*attempt;
        QTimer::singleShot(0, q, [this, attempt, current, report = std::move(report)] {
            if (this->*attempt == current)
                report();
        });
    }

    void endMember(bool politely)
    {
        if (!member)
            return;
        // Disconnected first, so leave() or abandon() cannot reach the joinFinished or
        // playerAnswered handlers, which would end the member again.
        QObject::disconnect(member.get(), nullptr, q, nullptr);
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
    // Registered so these types can travel through queued signal connections.
    qRegisterMetaType<Message>();
    qRegisterMetaType<PlayerInfo>();
    qRegisterMetaType<SessionData>();
    qRegisterMetaType<SessionList>();
}

void SessionService::deliver()
{
    // Cleared before anything is emitted, so a wake raised by a receiver queues a fresh turn.
    d->deliveryDue = false;
    // A receiver may delete the service; the QPointer turns null then, and the loop stops without
    // touching d.
    const QPointer<SessionService> self(this);
    for (int n = 0; n < kDeliveriesPerTurn; ++n) {
        // Empty: return with deliveryDue false, so the next wake schedules again.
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
        case Delivery::Kind::Away:
            emit playerAway(next->player);
            break;
        case Delivery::Kind::Back:
            emit playerBack(next->player);
            break;
        case Delivery::Kind::Interrupted:
            emit connectionInterrupted();
            break;
        case Delivery::Kind::Resumed:
            emit connectionResumed();
            break;
        case Delivery::Kind::Watching:
            emit spectatorJoined(next->player);
            break;
        case Delivery::Kind::StoppedWatching:
            emit spectatorLeft(next->player);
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
    // The 256 limit was reached. Example: with 600 items waiting, they go out as 256, 256 and 88
    // over three turns, and other events run between them.
    if (d->state.hasDeliveries())
        d->scheduleDelivery();
}

void SessionService::whenDelivered(QObject* context, std::function<void()> then)
{
    // If `context` is deleted before the barrier is reached, the guard is null and `then` is
    // skipped.
    const QPointer<QObject> guard(context);
    d->state.noteBarrier([guard, then = std::move(then)] {
        if (guard && then)
            then();
    });
}

SessionService::~SessionService()
{
    // close() leaves a search running, so it is stopped separately.
    close();
    d->stopSearch();
    // The parts were handed to deleteLater(); they go now, while the state they share still exists.
    const auto parts = findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    for (QObject* part : parts)
        delete part;
}

PlayerId SessionService::localPlayerId() const { return d->state.localPlayer; }

HResult SessionService::initializeConnection(const NetAddress& address)
{
    const Impl::Role role = d->role();
    if (role == Impl::Role::Hosting || role == Impl::Role::Member || role == Impl::Role::Joining)
        return kErrFail;
    // A lost session is cleared so the service is Idle again; an Idle one is just given the new
    // address.
    if (role == Impl::Role::Lost)
        close();
    d->stopSearch();
    d->address = address;
    d->initialized = true;
    return kOk;
}

void SessionService::enumSessions(const SessionData& filter, int waitMs, qint32 flags)
{
    d->stopSearch();
    // The old search is stopped and its counter raised before the check, so even a failing call
    // ends it, and the new report is counted against the new attempt.
    if (!d->initialized || d->role() != Impl::Role::Idle) {
        d->later(&Impl::searchAttempt, [this] { emit searchFailed(kErrFail); });
        return;
    }
    d->searchFilter = filter;
    d->searchFlags = flags;
    const int wait = waitMs > 0 ? waitMs : d->opt.enumWaitMs;
    d->search = std::make_unique<SessionSearch>(d->opt, d->address, filter.guidApplication, wait,
                                                d->rng.generate() | 1u, d->resolved, this);
    SessionSearch* search = d->search.get();
    connect(search, &SessionSearch::sessionFound, this, [this](const SessionData& found) {
        if (d->keeps(found))
            emit sessionFound(found);
    });
    // The search is still alive here: stopSearch() only hands it to deleteLater(). The kept list
    // is built before that, from the search's full result, with the same filter as sessionFound.
    connect(search, &SessionSearch::finished, this, [this, search] {
        QList<SessionData> kept;
        for (const SessionData& s : search->found())
            if (d->keeps(s))
                kept.append(s);
        d->stopSearch();
        emit searchFinished(SessionList(kept));
    });
    connect(search, &SessionSearch::failed, this, [this](HResult error) {
        d->stopSearch();
        emit searchFailed(error);
    });
    search->start();
}

void SessionService::stopSearch() { d->stopSearch(); }

bool SessionService::isSearching() const { return d->search != nullptr; }

void SessionService::open(const SessionData& requested, qint32 flags)
{
    // Any report still queued for an earlier open is dropped from here on.
    ++d->openAttempt;
    const auto failLater = [this](HResult error) {
        d->later(&Impl::openAttempt, [this, error] { emit openFailed(error); });
    };
    if (!d->initialized || d->role() != Impl::Role::Idle) {
        failLater(kErrFail);
        return;
    }
    d->stopSearch();
    // Both roles start from an empty state: nothing from a session before is delivered.
    d->state.reset();
    if (flags == kOpenCreate) {
        if (requested.guidApplication.isNull()) {
            failLater(kErrInvalidParams);
            return;
        }
        d->host = std::make_unique<SessionHost>(d->state, d->opt, this);
        SessionData session = requested;
        const HResult opened = d->host->open(session, m_hostPort);
        if (opened != kOk) {
            d->endHost();
            failLater(opened);
            return;
        }
        // Hosting succeeded inside this call, but opened() still comes from the event loop, with
        // the copy that was passed to host->open().
        d->later(&Impl::openAttempt, [this, session] { emit this->opened(session); });
        return;
    }
    // A join needs a host address and a nonzero port. Any flag other than the three is refused
    // here.
    if ((flags != kOpenJoin && flags != kOpenWatch) || requested.hostAddress.isNull() || requested.hostPort == 0) {
        failLater(kErrInvalidParams);
        return;
    }

    d->member = std::make_unique<SessionMember>(d->state, d->opt, this);
    SessionMember* member = d->member.get();
    connect(member, &SessionMember::joinFinished, this, [this, requested](HResult outcome) {
        // This handler already runs from the event loop, so it emits directly and only raises the
        // counter, to drop any report still queued for this attempt.
        ++d->openAttempt;
        if (outcome != kOk) {
            // A failed join is dropped without a goodbye, and whatever it put in the state is
            // cleared.
            d->endMember(false);
            d->state.reset();
            emit openFailed(outcome);
            return;
        }
        // The caller's description is kept, with the player counts, flags and name the host gave
        // filled in.
        SessionData session = requested;
        const SessionData& joined = d->state.session;
        session.currentPlayers = joined.currentPlayers;
        session.maxPlayers = joined.maxPlayers;
        session.flags = joined.flags;
        session.sessionName = joined.sessionName;
        emit opened(session);
    });
    connect(member, &SessionMember::playerAnswered, this, [this](HResult outcome) {
        // The answer ends this attempt: a report still queued for it is dropped.
        ++d->playerAttempt;
        if (outcome == kOk)
            emit playerCreated(d->state.localPlayer);
        else
            emit playerCreationFailed(outcome);
    });
    member->startJoin(requested, flags == kOpenWatch);
}

void SessionService::createPlayer(const QString& friendlyName, const QString& formalName)
{
    ++d->playerAttempt;
    const auto failLater = [this](HResult error) {
        d->later(&Impl::playerAttempt, [this, error] { emit playerCreationFailed(error); });
    };
    const Impl::Role role = d->role();
    if (role == Impl::Role::Lost) {
        failLater(kErrConnectionLost);
        return;
    }
    // Refused when not in a session, when this copy already has a player (0 means none yet), or
    // when a member's request is still waiting for the host.
    if ((role != Impl::Role::Hosting && role != Impl::Role::Member) || d->state.localPlayer != 0
        || (d->member && d->member->playerPending())) {
        failLater(kErrFail);
        return;
    }
    const QString shortName = cleanName(friendlyName);
    const QString formal = cleanName(formalName);
    if (role == Impl::Role::Hosting) {
        // The host decides at once, but both outcomes are reported through later().
        const Result<PlayerId> id = d->host->createLocalPlayer(shortName, formal);
        if (!id) {
            failLater(id.error());
            return;
        }
        d->later(&Impl::playerAttempt, [this, player = *id] { emit playerCreated(player); });
        return;
    }
    // The outcome comes later, through the playerAnswered handler connected in open().
    d->member->requestPlayer(shortName, formal);
}

Result<PlayerList> SessionService::enumPlayers() const
{
    const Impl::Role role = d->role();
    // Lost is allowed, so the roster stays readable after the session is lost.
    if (role != Impl::Role::Hosting && role != Impl::Role::Member && role != Impl::Role::Lost)
        return fail(kErrFail);
    return PlayerList(d->state.roster);
}

Result<QString> SessionService::playerFriendlyName(PlayerId id) const
{
    // Looked up in the current roster first, then among players that left, then among spectators.
    const int index = d->state.rosterIndex(id);
    if (index >= 0)
        return d->state.roster.at(index).shortName;
    if (const PlayerInfo* gone = d->state.departed(id))
        return gone->shortName;
    if (const int watcher = d->state.spectatorIndex(id); watcher >= 0)
        return d->state.spectators.at(watcher).shortName;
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
    // A zero sender is refused, as is any id that is not this copy's own player.
    if (from == 0 || from != d->state.localPlayer)
        return kErrInvalidPlayer;
    if (message.size() > kMaxMessageBytes)
        return kErrInvalidParams;
    // The receiver must be kAllPlayers, a player in the roster or a spectator.
    if (to != kAllPlayers && d->state.rosterIndex(to) < 0 && d->state.spectatorIndex(to) < 0)
        return kErrInvalidPlayer;
    // The host relays at once; a member's send may wait in its paced backlog.
    if (role == Impl::Role::Hosting)
        d->host->send(from, to, message.bytes());
    else
        d->member->send(to, message.bytes());
    return kOk;
}

HResult SessionService::close()
{
    // Both counters are raised so queued open and player reports are dropped.
    ++d->openAttempt;
    ++d->playerAttempt;
    switch (d->role()) {
    case Impl::Role::Hosting:
        d->endHost();
        break;
    case Impl::Role::Member:
        d->endMember(true);
        break;
    // A join under way or a lost session has nobody to say goodbye to, so its connection is
    // dropped at once.
    case Impl::Role::Joining:
    case Impl::Role::Lost:
        d->endMember(false);
        break;
    case Impl::Role::Idle:
        break;
    }
    // Whatever has arrived but not been delivered is cleared with the state.
    d->state.reset();
    return kOk;
}

HResult SessionService::removePlayer(PlayerId id)
{
    if (d->role() != Impl::Role::Hosting)
        return kErrFail;
    return d->host->expel(id);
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
    // A member's stored description, with its player count taken from the current roster.
    SessionData s = d->state.session;
    s.currentPlayers = int(d->state.roster.size());
    return s;
}

bool SessionService::isWatching() const { return d->member && d->member->watching(); }

bool SessionService::isSpectator(PlayerId id) const
{
    // Id 0 is never a spectator.
    return id != 0 && d->state.watched(id);
}

QList<PlayerInfo> SessionService::spectators() const { return d->state.spectators; }

quint16 SessionService::listeningPort() const { return d->host ? d->host->port() : 0; }
qint64 SessionService::droppedMessages() const { return d->state.droppedMessages(); }
qint64 SessionService::refusedResumes() const { return d->host ? d->host->refusedResumes() : 0; }
bool SessionService::reconnecting() const
{
    return d->member && d->member->stage() == SessionMember::Stage::Reconnecting;
}
SessionService::LostReason SessionService::lostReason() const
{
    if (!d->member)
        return LostReason::None;
    // The member's reasons map one to one onto the service's.
    switch (d->member->lostReason()) {
    case SessionMember::LostReason::None:
        return LostReason::None;
    case SessionMember::LostReason::HostLeft:
        return LostReason::HostLeft;
    case SessionMember::LostReason::HostUnreachable:
        return LostReason::HostUnreachable;
    case SessionMember::LostReason::SeatReleased:
        return LostReason::SeatReleased;
    case SessionMember::LostReason::Removed:
        return LostReason::Removed;
    }
    return LostReason::None;
}
int SessionService::connectionCount() const { return d->host ? d->host->connectionCount() : 0; }

}  // namespace zandle::platform::session
