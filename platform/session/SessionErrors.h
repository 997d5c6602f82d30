#pragma once

#include <QtGlobal>

namespace zandle::platform::session {

// Every failing operation of the session service answers with one of these
// 32-bit error numbers (0 = success). Callers branch on them and show them in
// signed decimal, so the values are fixed for good.
using HResult = qint32;

inline constexpr HResult kOk = 0;

// The session refused the password (also: a password was needed and none given).
inline constexpr HResult kErrInvalidPassword = qint32(0x88770154u);
// The session is gone: nobody answers at its address any more, or it was replaced.
inline constexpr HResult kErrNoSessions = qint32(0x887700DCu);
// The service is in a state that does not allow the call (no connection set up,
// a session already open, ...). A new connection set-up resets it.
inline constexpr HResult kErrFail = qint32(0x80004005u);
// The address cannot be located (the name does not resolve).
inline constexpr HResult kErrUnexpected = qint32(0x8000FFFFu);
// An unusable value: a malformed address, a port out of range, a message too big.
inline constexpr HResult kErrInvalidParams = 5;
// The player id is not (or no longer) in the session, or is not ours to send from.
inline constexpr HResult kErrInvalidPlayer = qint32(0x88770096u);

// Our own numbers.
// The session already holds its maximum number of players.
inline constexpr HResult kErrSessionFull = qint32(0x8877A001u);
// The connection to the session's host was lost (host gone or unreachable).
inline constexpr HResult kErrConnectionLost = qint32(0x8877A002u);
// The host does not accept new players at the moment.
inline constexpr HResult kErrJoinDisabled = qint32(0x8877A003u);
// The session already has its maximum number of spectators.
inline constexpr HResult kErrSpectatorsFull = qint32(0x8877A004u);
// The session's host is of an older version: its games cannot be watched.
inline constexpr HResult kErrNotWatchable = qint32(0x8877A005u);
// The host removed this copy's player from the session: its seat cannot be taken back.
inline constexpr HResult kErrRemoved = qint32(0x8877A006u);

}  // namespace zandle::platform::session
