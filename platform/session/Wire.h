#pragma once

// The session service's wire format, limits and time-outs: the one place they
// are written down.
//
// TRANSPORT
//   Star: the host listens on TCP; every other player holds one TCP connection
//   to it and the host relays. The host picks every player id and stamps the
//   sender on every relayed message; a member never sends a sender id at all.
//
// STREAM FRAMES (TCP, both directions)
//   frame   := length:u32le body            1 <= length <= kMaxFrameBytes
//   body    := type:u8 payload
//   i32/u16/u32 little-endian; guid = 16 bytes (RFC 4122 order);
//   str     := bytes:u16le UTF-8[bytes]     at most kMaxNameChars characters
//   session := appGuid instanceGuid name:str maxPlayers:i32 currentPlayers:i32
//              flags:i32 tcpPort:u16
//
//   type  name           dir   payload
//   0x01  Hello          M->H  "ZNDL" version:u16 purpose:u8 appGuid instanceGuid
//                              (purpose 1 = join, 2 = describe the session and close)
//   0x02  Challenge      H->M  nonce[32] sessionFlags:i32
//   0x03  Proof          M->H  HMAC-SHA256(key = join key (see kJoinKeyIterations),
//                                          "zandle-join-2" nonce instanceGuid)[32]
//   0x04  Welcome        H->M  session count:u16 {id:i32 short:str formal:str}*count
//   0x05  Refused        H->M  error:i32   (then the host closes)
//   0x06  Description    H->M  session     (answer to purpose 2, then the host closes)
//   0x10  CreatePlayer   M->H  short:str formal:str
//   0x11  PlayerCreated  H->M  id:i32 short:str formal:str
//   0x12  PlayerJoined   H->M  id:i32 short:str formal:str currentPlayers:i32
//   0x13  PlayerLeft     H->M  id:i32 currentPlayers:i32
//   0x20  Data           M->H  to:i32 message-bytes       (to 0 = every other player)
//   0x21  Relayed        H->M  from:i32 to:i32 message-bytes
//   0x30  Ping           both  (empty)
//   0x31  Bye            both  (empty) the sender leaves at once
//
//   Taking a seat back (only between copies that both know it, see RESUMING):
//   0x14  ClaimSeat      M->H  short:str formal:str   a CreatePlayer whose seat may be taken back;
//                              answered by PlayerCreated, then SeatToken
//   0x15  SeatToken      H->M  token[kSeatTokenBytes] the seat's secret (a new one after every resume)
//   0x16  Resume         M->H  id:i32 received:u32 proof[32]
//                              proof = HMAC-SHA256(key = token, "zandle-resume-1" nonce instanceGuid id:i32)
//   0x17  Resumed        H->M  received:u32 count:u16 {id:i32 short:str formal:str away:u8}*count
//                              then SeatToken, then every Relayed the member has not received
//   0x18  PlayerAway     H->M  id:i32   the player's connection is lost; its seat is kept
//   0x19  PlayerBack     H->M  id:i32   the player has taken its seat back
//   0x1A  Ack            both  received:u32   Data (at the host) or Relayed (at the member)
//                              frames of this seat received so far; sent with every Ping
//
//   Watching (only between copies that both know it, see WATCHING):
//   0x1B  Watch          M->H  short:str formal:str   instead of CreatePlayer, after Hello(watch)
//   0x1C  Watching       H->M  id:i32 short:str       the spectator's id and name (or Refused
//                              kErrSpectatorsFull)
//   0x1D  WatchSeat      M->H  short:str formal:str   a Watch whose place may be taken back (only to a
//                              host with kSessionSpectatorSeats): answered by Watching, then SeatToken
//
// HANDSHAKE (join)
//   M: Hello(join) -> H: Challenge (fresh random nonce) -> M: Proof
//   -> H: Welcome, or Refused(kErrInvalidPassword / kErrNoSessions /
//   kErrSessionFull / kErrJoinDisabled). The password itself never travels. A
//   session without a password accepts any proof. Then M: CreatePlayer -> H:
//   PlayerCreated to M and PlayerJoined to everybody else. A Data body longer
//   than kMaxMessageBytes is a protocol breach.
//
// LOCAL NETWORK SEARCH (UDP)
//   A searcher sends a query to the broadcast address of every up IPv4
//   interface at kDefaultPort; every host on a machine listens there (shared
//   binding) and also on its own TCP port number, and answers by unicast:
//   query := "ZNDQ" version:u16 queryId:u32 appGuid, zero-padded to kQueryDatagramBytes
//   reply := "ZNDR" version:u16 queryId:u32 session   (never longer than a query)
//   A search of one address also asks over TCP (Hello purpose 2) at that
//   address and port. Replies are matched by queryId and deduplicated by
//   instance id.
//
// RESUMING
//   A host of this version sets kSessionResumable in the flags of its Challenge
//   (and of its session). A member that sees it creates its player with
//   ClaimSeat and gets a SeatToken; any other member sends CreatePlayer as
//   before and its seat ends with its connection. A member that never sees the
//   flag (an older host) sends CreatePlayer and has no seat to take back; an
//   older member never sends ClaimSeat, so the host sends it none of the
//   frames 0x15..0x1A. Both ends of a resumable seat count the Data and
//   Relayed frames of the seat, keep what the other end has not acknowledged
//   (Ack) and send it again after a resume.
//   When the connection of a resumable seat goes silent for kPeerTimeoutMs
//   (a connection closed or reset by the member's system, a Bye or a breach of
//   the protocol is a leave, as before: the member's program is gone), the host keeps the seat for kResumeWindowMs, tells the
//   resumable members PlayerAway, and keeps what is relayed to the seat. The
//   member connects again on its own (after kReconnectFirstDelayMs, doubling up
//   to kReconnectMaxDelayMs between attempts of kResumeAttemptTimeoutMs each, for kResumeWindowMs in all):
//   M: Hello(resume) -> H: Challenge -> M: Resume -> H: Resumed, or Refused
//   (kErrNoSessions: no such seat, a wrong proof, a spent token; kErrRemoved:
//   the host removed this seat's player, told only to the holder of its last
//   token). A seat not taken back in time is released as a leave (PlayerLeft).
//   The token never travels again after SeatToken; it is compared in constant
//   time.
//   A spectator's place is a seat as well when the host sets
//   kSessionSpectatorSeats (and only then does a spectator say WatchSeat): it
//   is kept as a player's is, but nobody is told PlayerAway or PlayerBack of
//   it; a spectator whose place is released has stopped watching.
//
// REMOVING A PLAYER
//   The host removes a player by closing its connection without a word
//   (its queued frames still go) and letting its seat go: everybody else is
//   told PlayerLeft. The removed copy, taking its seat back as after any lost
//   connection, is refused with kErrRemoved; its token is spent. The last
//   kMaxRememberedRemovals removals are remembered for that. A copy of an
//   earlier version hears kErrNoSessions there (it never reads the code).
//
// WATCHING
//   A host of this version sets kSessionWatchable in the flags of its session
//   (what searches report) and of its Challenge. A spectator says Hello(watch)
//   and passes the same Challenge and Proof as a player (the password and its
//   throttle apply), then sends Watch instead of CreatePlayer. A spectator
//   takes no player's place: at most kMaxSpectators of them besides the
//   kMaxPlayers players, never in the roster, never in currentPlayers. It
//   receives every Relayed broadcast, PlayerJoined and PlayerLeft; what it
//   sends goes to the host's own player alone, whatever its `to` says, and is
//   never relayed. A copy never says Hello(watch) to a host whose session
//   lacks the flag (an older host would drop it); an older copy never says it.
//
// LIVENESS
//   Both ends send Ping every kHeartbeatIntervalMs. A connection from which no
//   complete frame arrived for kPeerTimeoutMs is dead. A connection that has not
//   finished its handshake within kHandshakeTimeoutMs, sends a malformed,
//   oversized, out-of-place or unknown frame, is dropped on its own.

#include "platform/session/Names.h"
#include "platform/session/SessionTypes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUuid>

#include <optional>

namespace zandle::platform::session::wire {

// ---- Ports and limits -------------------------------------------------------
inline constexpr quint16 kDefaultPort = 47624;
inline constexpr quint16 kProtocolVersion = 2;
inline constexpr int kFrameHeaderBytes = 4;
inline constexpr int kMaxFrameBytes = 64 * 1024;
inline constexpr int kMaxMessageBytes = kMaxFrameBytes - 16;   // room for type, from, to
inline constexpr int kMaxPasswordChars = 256;
inline constexpr int kMaxPlayers = 10;
inline constexpr int kNonceBytes = 32;
inline constexpr int kProofBytes = 32;
inline constexpr int kQueryDatagramBytes = 512;
inline constexpr qint64 kMaxUnsentBytesPerPeer = 4 * 1024 * 1024;  // a reader that stalls is dropped alone
// A Relayed frame carries the sender's Data body with from and to in front:
// a member may send no more than fits once stamped.
static_assert(1 + 4 + 4 + kMaxMessageBytes <= kMaxFrameBytes);

// ---- Admission ----------------------------------------------------------------
// A connection is pending until its player exists: during the handshake, and
// after Welcome until CreatePlayer (at most kHandshakeTimeoutMs each). Only
// created players take places in the session.
//
// Connections are grouped by the network they come from (the first
// kNetworkPrefixIPv4 bits of an IPv4 address, kNetworkPrefixIPv6 of an IPv6
// one): one attacker usually holds many addresses of one network, and every
// limit below that counts "from one place" counts per network as well.
inline constexpr int kNetworkPrefixIPv4 = 24;
inline constexpr int kNetworkPrefixIPv6 = 64;   // what one subscriber is given at the least
// In all: more than a crowd of a hundred addresses can hold under the limits
// below, so that a real player's connection finds room beside it. A pending
// connection costs little (no player, a small buffer) and lasts at most
// kHandshakeTimeoutMs.
inline constexpr int kMaxPendingConnections = 512;
inline constexpr int kListenBacklog = 1024;   // connections the system holds until the host takes them
inline constexpr int kMaxPendingPerAddress = 4;     // from one address
inline constexpr int kMaxPendingPerNetwork = 8;     // from one network
inline constexpr int kAcceptsPerStep = 32;
// A newcomer beyond a limit makes room: within its address or network, the
// least advanced, then oldest, pending connection goes (a proof already
// judged wrong counts as least advanced: it goes unanswered). Beyond the
// limit in all, the one to go comes from the network (then the address)
// holding the most pending connections, never from one that holds a single
// one; when every one is alone, a connection that holds a wrong proof, else
// the oldest that has said nothing yet, goes; the newcomer itself when none.
// The host takes kAcceptsPerStep new connections at a time and reads what the
// others sent in between, so a crowd arriving at once cannot push out a
// connection before its hello is read.
//
// The join key is PBKDF2-HMAC-SHA256(UTF-8 password, salt = instanceGuid,
// kJoinKeyIterations) of kProofBytes bytes; both ends derive it once per session.
inline constexpr int kJoinKeyIterations = 100000;
// Wrong passwords cost the guesser, not the players:
// - after a wrong password from a network, the host answers that network's
//   next proof no sooner than kWrongPasswordDelayMs later, doubling with every
//   further wrong one up to the maximum; a right one clears the network's record;
// - in all, the session answers at most kWrongProofsPerSecond wrong proofs a
//   second (bursts of kWrongProofBurst); the answers beyond wait, oldest first.
//   A right proof from a network without a pending delay is answered at once,
//   so a player typing the right password gets in while guesses queue up.
inline constexpr int kWrongPasswordDelayMs = 1000;
inline constexpr int kMaxWrongPasswordDelayMs = 30000;
inline constexpr int kWrongProofsPerSecond = 2;
inline constexpr int kWrongProofBurst = 4;
// A claim to take a seat back (Resume) with a wrong token, for a seat that
// is not there or with counts that do not match counts as a wrong password:
// answered after its network's delay, within the same budget, and it
// lengthens the delay. A claim with the seat's token is answered at once.
// Refused claims are logged as a count, one line every kRefusalLogIntervalMs
// at most.
inline constexpr int kRefusalLogIntervalMs = 10000;
inline constexpr int kMaxThrottledNetworks = 16384;   // beyond, the quietest is forgotten
inline constexpr int kThrottleMemoryMs = 10 * 60 * 1000;   // a quiet network is forgotten after this

// ---- Rates and queues ---------------------------------------------------------
// Each member's Data at the host: a token bucket in messages and in bytes.
// What exceeds it is dropped at the host and never relayed, so a flood costs
// the others no more than the allowance. A member paces its own sending a
// tenth inside the same figures (TokenBucket.h), so nothing an honest copy
// sends is dropped: a burst beyond the allowance waits at the member. The
// message burst lets a thousand short chat lines through at once; the byte
// budget bounds what a flood of long ones can carry.
inline constexpr int kPlayerMessagesPerSecond = 50;
inline constexpr int kPlayerMessageBurst = 1200;
inline constexpr int kPlayerBytesPerSecond = 32 * 1024;
inline constexpr int kPlayerByteBurst = 2 * kMaxMessageBytes;
// Received messages one service object holds until they are taken. Beyond
// either bound players' messages are dropped (the service's own notices are kept).
inline constexpr int kMaxQueuedMessages = 10000;
inline constexpr qint64 kMaxQueuedBytes = 32 * 1024 * 1024;

// ---- Resuming -------------------------------------------------------------------
inline constexpr qint32 kSessionResumable = 0x10000;   // session flag: seats may be taken back
inline constexpr int kSeatTokenBytes = 32;              // 256 bits from the system's strong source
// What is kept for one seat while the other end has not acknowledged it; a
// seat that would need more cannot be taken back (it is released).
inline constexpr qint64 kMaxUnackedBytesPerSeat = kMaxUnsentBytesPerPeer;

// Removed players whose resume is answered kErrRemoved (older ones: kErrNoSessions).
inline constexpr int kMaxRememberedRemovals = 64;

// ---- Watching -------------------------------------------------------------------
inline constexpr qint32 kSessionWatchable = 0x20000;   // session flag: spectators may watch
inline constexpr int kMaxSpectators = 10;               // besides the kMaxPlayers players
// Session flag: a spectator may take its place back (WatchSeat) as a player takes its seat.
inline constexpr qint32 kSessionSpectatorSeats = 0x40000;
static_assert(kSessionWatchable == 0x20000, "SessionData::watchable() tests this bit");

// ---- Time-outs (milliseconds) ----------------------------------------------
inline constexpr int kHandshakeTimeoutMs = 10000;
inline constexpr int kHeartbeatIntervalMs = 2000;
inline constexpr int kPeerTimeoutMs = 6000;      // + one check interval stays well under 10 s
inline constexpr int kConnectTimeoutMs = 5000;   // a join or an address search waiting for the host
inline constexpr int kEnumWaitMs = 1500;         // a search listens this long for answers
inline constexpr int kEnumResendMs = 500;        // a search asks again this often while it listens
inline constexpr int kResolveTimeoutMs = 5000;
// A seat whose connection was lost is kept this long for its player to take back.
inline constexpr int kResumeWindowMs = 60000;
inline constexpr int kReconnectFirstDelayMs = 250;   // the first attempt to take a seat back
inline constexpr int kReconnectMaxDelayMs = 2000;    // attempts then follow at most this far apart
inline constexpr int kResumeAttemptTimeoutMs = 3000; // one attempt waits this long for the host

// ---- Probing many listed hosts (HostProbe) ----------------------------------
// Hosts asked at the same time (through one UDP socket); the rest wait their turn.
inline constexpr int kMaxProbesAtOnce = 256;
// Host names looked up at the same time.
inline constexpr int kMaxLookupsAtOnce = 8;

// ---- Frame types ------------------------------------------------------------
enum class FrameType : quint8 {
    Hello = 0x01,
    Challenge = 0x02,
    Proof = 0x03,
    Welcome = 0x04,
    Refused = 0x05,
    Description = 0x06,
    CreatePlayer = 0x10,
    PlayerCreated = 0x11,
    PlayerJoined = 0x12,
    PlayerLeft = 0x13,
    Data = 0x20,
    Relayed = 0x21,
    ClaimSeat = 0x14,
    SeatToken = 0x15,
    Resume = 0x16,
    Resumed = 0x17,
    PlayerAway = 0x18,
    PlayerBack = 0x19,
    Ack = 0x1A,
    Watch = 0x1B,
    Watching = 0x1C,
    WatchSeat = 0x1D,
    Ping = 0x30,
    Bye = 0x31,
};

enum class HelloPurpose : quint8 { Join = 1, Describe = 2, Resume = 3, Watch = 4 };

inline constexpr char kStreamMagic[] = "ZNDL";
inline constexpr char kQueryMagic[] = "ZNDQ";
inline constexpr char kReplyMagic[] = "ZNDR";

// ---- Encoding ---------------------------------------------------------------
class Writer {
public:
    Writer& u8(quint8 v);
    Writer& u16(quint16 v);
    Writer& u32(quint32 v);
    Writer& i32(qint32 v);
    Writer& guid(const QUuid& id);
    Writer& str(const QString& text, int maxChars = kMaxNameChars);  // truncates to maxChars
    Writer& raw(const QByteArray& bytes);
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads fields; any read past the end (or a bad string) clears ok() for good.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}
    quint8 u8();
    quint16 u16();
    quint32 u32();
    qint32 i32();
    QUuid guid();
    QString str(int maxChars = kMaxNameChars);
    QByteArray raw(int count);
    QByteArray rest();
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    // True when everything was read without error and nothing is left over.
    bool finished() const { return m_ok && atEnd(); }

private:
    bool need(qsizetype count);
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

// A complete frame ready to write: length, type, payload.
QByteArray frame(FrameType type, const QByteArray& payload = {});

// Collects stream bytes and cuts them into frames. A frame header announcing
// 0 or more than kMaxFrameBytes bytes is rejected as soon as it arrives.
class FrameBuffer {
public:
    enum class Next { NeedMore, Frame, Bad };
    void append(const QByteArray& bytes);
    Next next(quint8& type, QByteArray& payload);
    qsizetype buffered() const { return m_bytes.size() - m_pos; }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

void writeSession(Writer& w, const SessionData& s);
SessionData readSession(Reader& r);   // check r.ok() afterwards

QByteArray helloPayload(HelloPurpose purpose, const QUuid& application, const QUuid& instance);
// The stretched key of a session's password (slow on purpose: see kJoinKeyIterations).
QByteArray joinKey(const QString& password, const QUuid& instance);
QByteArray joinProofWithKey(const QByteArray& key, const QByteArray& nonce, const QUuid& instance);
// joinProofWithKey(joinKey(password, instance), nonce, instance).
QByteArray joinProof(const QString& password, const QByteArray& nonce, const QUuid& instance);
// The proof that a member holds the token of seat `player` (see Resume).
QByteArray resumeProof(const QByteArray& token, const QByteArray& nonce, const QUuid& instance, qint32 player);
// Equal lengths and bytes, in a time that does not depend on where they differ.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b);
// A fresh seat token.
QByteArray newSeatToken();

QByteArray queryDatagram(quint32 queryId, const QUuid& application);
struct Query {
    quint32 queryId = 0;
    QUuid application;
};
std::optional<Query> parseQuery(const QByteArray& datagram);
QByteArray replyDatagram(quint32 queryId, const SessionData& s);
struct Reply {
    quint32 queryId = 0;
    SessionData session;
};
std::optional<Reply> parseReply(const QByteArray& datagram);

// ---- Address text -----------------------------------------------------------
enum class HostTextKind { Malformed, Literal, Name, ReservedInvalid };
// Classifies a typed host: a dotted IPv4 (or IPv6) literal, a syntactically
// valid host name, a name under the reserved ".invalid" domain (which never
// resolves, so it is not asked for), or malformed text.
HostTextKind classifyHostText(const QString& text, QHostAddress* literal = nullptr);

}  // namespace zandle::platform::session::wire
