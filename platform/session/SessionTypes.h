#pragma once

#include "platform/session/SessionErrors.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace zandle::platform::session {

// A player's id in a session: random, never 0 (0 addresses every player).
using PlayerId = qint32;

inline constexpr PlayerId kAllPlayers = 0;

// Session flags (as stored in SessionData::flags).
inline constexpr qint32 kSessionJoinDisabled = 32;
inline constexpr qint32 kSessionPasswordRequired = 1024;

// Flags of SessionService::enumSessions (every search runs in the background
// and reports through signals).
inline constexpr qint32 kEnumAvailable = 0x01;        // only sessions that can be joined now
inline constexpr qint32 kEnumAll = 0x02;              // full and join-disabled sessions too
inline constexpr qint32 kEnumPasswordRequired = 0x40; // include sessions that need a password

// Modes of SessionService::open.
inline constexpr qint32 kOpenJoin = 1;
inline constexpr qint32 kOpenCreate = 2;
// Joins as a spectator: createPlayer() then makes this copy's spectator, who
// takes no player's place (see Wire.h, WATCHING).
inline constexpr qint32 kOpenWatch = 4;

// Flags of SessionService::send (delivery is always guaranteed and in order).
inline constexpr qint32 kSendGuaranteed = 1;

// The game's application id: only sessions carrying it are reported by searches.
inline const QUuid kZandleApplicationGuid{QStringLiteral("{37732A07-1CBC-11d3-9F59-00A0C9EA75AB}")};

struct Failure {
    HResult code;
};
inline Failure fail(HResult code) { return Failure{code}; }

// A value or an error number.
//   auto players = service.enumPlayers();
//   if (!players) report(players.error()); else use(players->count());
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(failure.code == kOk ? kErrFail : failure.code) {}

    bool ok() const { return m_error == kOk; }
    explicit operator bool() const { return ok(); }
    HResult error() const { return m_error; }

    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T valueOr(T fallback) const { return ok() ? *m_value : std::move(fallback); }

private:
    std::optional<T> m_value;
    HResult m_error = kOk;
};

// An Internet address: host text (a dotted IPv4 address or a host name) and a
// port. An empty host means "no address": hosting, or searching the local
// network. Port 0 means the service's default port. Nothing is checked when it
// is made; the search reports a malformed or unknown address.
struct NetAddress {
    QString host;
    qint32 port = 0;

    bool isNone() const { return host.trimmed().isEmpty(); }
    bool operator==(const NetAddress&) const = default;
};

// A session's description: filled by the caller to create or to search
// (application id only), filled by the service in search results.
struct SessionData {
    QUuid guidApplication;
    QUuid guidInstance;     // new for every created session
    QString sessionName;
    qint32 maxPlayers = 0;  // 1..10
    QString password;       // creating: empty = none; joining: the password to offer
    qint32 flags = 0;       // kSessionPasswordRequired, kSessionJoinDisabled, others kept as given
    qint32 currentPlayers = 0;

    // Where the session's host takes connections. Filled by a search; a join goes there.
    QHostAddress hostAddress;
    quint16 hostPort = 0;

    bool requiresPassword() const { return (flags & kSessionPasswordRequired) != 0; }
    bool joinDisabled() const { return (flags & kSessionJoinDisabled) != 0; }
    bool isFull() const { return maxPlayers > 0 && currentPlayers >= maxPlayers; }
    // Its host lets spectators watch (a host of an older version does not).
    bool watchable() const { return (flags & 0x20000) != 0; }   // wire::kSessionWatchable
};

// Search results. Items are counted from 1.
class SessionList {
public:
    SessionList() = default;
    explicit SessionList(QList<SessionData> items) : m_items(std::move(items)) {}
    int count() const { return int(m_items.size()); }
    const SessionData& item(int i) const { return m_items.at(i - 1); }
    const QList<SessionData>& all() const { return m_items; }

private:
    QList<SessionData> m_items;
};

struct PlayerInfo {
    PlayerId id = 0;
    QString shortName;   // the friendly name the player was created with
    QString formalName;
};

// Players of the open session in join order. Items are counted from 1.
class PlayerList {
public:
    PlayerList() = default;
    explicit PlayerList(QList<PlayerInfo> items) : m_items(std::move(items)) {}
    int count() const { return int(m_items.size()); }
    QString shortName(int i) const { return m_items.at(i - 1).shortName; }
    QString formalName(int i) const { return m_items.at(i - 1).formalName; }
    PlayerId id(int i) const { return m_items.at(i - 1).id; }
    const QList<PlayerInfo>& all() const { return m_items; }

private:
    QList<PlayerInfo> m_items;
};

}  // namespace zandle::platform::session
