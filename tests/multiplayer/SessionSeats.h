#pragma once

// Copies of the game's multi-player side in one process, each a "seat": its
// own session service, round model, clock (driven by hand) and end of round,
// and the session's model (link, roster, conversations, round controller).
// No window unless a test asks for the session's windows. They talk over
// real loopback sockets with short time-outs.

#include "lobby/Connection.h"
#include "multiplayer/SessionModel.h"
#include "multiplayer/SessionScreen.h"
#include "platform/countdown/Countdown.h"
#include "round/RoundClock.h"
#include "round/RoundEnd.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"
#include "round/WordPath.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/SessionSteps.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace zandle::mptest {

using namespace zandle::multiplayer;
namespace session = zandle::platform::session;
using platform::GameSound;

// A board with known words, as the host deals it (one letter per cell, "Q"
// for the Qu face):
//   C  A  T  S
//   O  Q  I  E
//   D  R  N  X
//   G  U  M  P
inline round::Letters knownDeal()
{
    const char* cells[] = {"C", "A", "T", "S", "O", "Q", "I", "E", "D", "R", "N", "X", "G", "U", "M", "P"};
    round::Letters letters;
    for (int i = 0; i < 16; ++i)
        letters[std::size_t(i)] = QLatin1String(cells[i]);
    return letters;
}

// Words the known board holds, and what the tests' dictionary knows.
inline bool knownWord(const QString& word)
{
    static const QStringList words = {"CAT", "CATS", "TIE", "TIN", "QUIT", "QUITE", "RUN", "GUM", "SIT", "TIES",
                                      "DOG", "RAIN", "DRUM", "SIN"};
    return words.contains(word);
}

struct Seat {
    explicit Seat(const QString& playerName)
        : name(playerName),
          ticks(new platform::ManualTickSource),
          clock(round, ticks),
          end(round, clock, flags)
    {
        lobbyConnection.serviceOptions = nettest::loopbackOptions();
        round.setWordCheck(knownWord);
    }
    ~Seat()
    {
        model.reset();
        lobbyConnection.service.reset();
    }
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // Hosts a session and creates the host's player.
    bool host(session::SessionData& made)
    {
        lobby::createService(lobbyConnection);
        if (lobbyConnection.service->initializeConnection({}) != session::kOk)
            return false;
        made = session::SessionService::createSessionData();
        made.guidApplication = session::kZandleApplicationGuid;
        made.sessionName = QStringLiteral("Round Test");
        made.maxPlayers = 10;
        made.password = password;
        if (nettest::openAndWait(*lobbyConnection.service, made, session::kOpenCreate) != session::kOk)
            return false;
        return enter(true);
    }

    // Watches `hosted` on this machine as a spectator, offering `password`:
    // kOk, or why not.
    session::HResult watch(const session::SessionData& hosted)
    {
        lobby::createService(lobbyConnection);
        if (lobbyConnection.service->initializeConnection({}) != session::kOk)
            return session::kErrFail;
        session::SessionData target = hosted;
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        if (viaPort != 0)
            target.hostPort = viaPort;
        target.password = password;
        const session::HResult opened = nettest::openAndWait(*lobbyConnection.service, target, session::kOpenWatch);
        if (opened != session::kOk)
            return opened;
        return enter(false) ? session::kOk : session::kErrFail;
    }

    // Joins `hosted` on this machine.
    bool join(const session::SessionData& hosted)
    {
        lobby::createService(lobbyConnection);
        if (lobbyConnection.service->initializeConnection({}) != session::kOk)
            return false;
        session::SessionData target = hosted;
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        if (viaPort != 0)
            target.hostPort = viaPort;
        target.password = password;
        if (nettest::openAndWait(*lobbyConnection.service, target, session::kOpenJoin) != session::kOk)
            return false;
        return enter(false);
    }

    bool enter(bool isHost)
    {
        const auto id = nettest::createPlayerAndWait(*lobbyConnection.service, name, name);
        if (!id)
            return false;
        lobbyConnection.myPlayerId = *id;
        flags.multiPlayer = true;
        flags.isHost = isHost;
        const QString held = lobbyConnection.service->playerFriendlyName(*id).valueOr(name);
        model = std::make_unique<SessionModel>(*lobbyConnection.service, *id, held, isHost, RoundModels{round, clock, end});
        RoundController& r = model->round();
        r.setWordCheck(knownWord);
        r.setDeal(knownDeal);
        r.setLengthSource([this] { return length; });
        r.setTimings(timings);
        r.setLanguages(languages);
        QObject::connect(&r, &RoundController::languageRefused, [this](const QString& code) { languageBoxes << code; });
        QObject::connect(&r, &RoundController::noticePosted, [this](const QString& t) { notices << t; });
        QObject::connect(&r, &RoundController::hostLeft, [this](const QString& host) { hostLeftBoxes << host; });
        QObject::connect(&r, &RoundController::soundRequested, [this](GameSound s) { sounds << s; });
        QObject::connect(&r, &RoundController::wordFiled, [this](PlayerId, const QString& who, const QString& w) {
            filed << who + QStringLiteral(": ") + w;
        });
        QObject::connect(&model->conversation(), &Conversation::soundRequested,
                         [this](GameSound s) { sounds << s; });
        QObject::connect(model.get(), &SessionModel::malformedReceived,
                         [this](PlayerId, const protocol::Malformed& m) { malformed << m; });
        model->conversation().setLocale(QLocale::c());
        model->enter();
        return true;
    }

    RoundController& ctl() { return model->round(); }
    RoundPhase phase() const { return model->round().phase(); }
    PlayerId id() const { return lobbyConnection.myPlayerId; }
    QString status() const { return screenOf(model->round()).status; }
    SessionScreen screen() const { return screenOf(model->round()); }
    QString chatText() const { return model->conversation().chat().text(); }
    QStringList rows() const { return model->roster().names(); }
    // The words of column `column` as the card shows them.
    QStringList column(int column) const { return model->round().card().rows(column); }

    // Enters `word` as this player's own, as the main window does: its cubes
    // picked on this copy's board and the word entered; the round controller
    // hears of it from the round model.
    void word(const QString& w)
    {
        const auto path = round::findWordPath(round.geometry(), round.board(), w);
        if (path && round.pickPath(*path))
            round.enterWord();
    }
    // This copy's clock runs out: the round's end runs its course.
    void clockRunsOut()
    {
        ticks->advance(qint64(round.gameLength() + round::kClockMarginSeconds + 1) * 1000);
    }

    QString name;
    lobby::ConnectionState lobbyConnection;
    round::SessionFlags flags;
    round::RoundModel round;
    platform::ManualTickSource* ticks;   // owned by the clock's countdown
    round::RoundClock clock;
    round::RoundEnd end;
    RoundTimings timings{5000, 300, 3000, 50};
    int length = round::kNormalSeconds;
    quint16 viaPort = 0;   // joins or watches through this port (a relay) instead of the host's
    QString password;      // hosts with it, or offers it
    QStringList languages; // besides English, the languages this copy has a dictionary for
    std::unique_ptr<SessionModel> model;

    QStringList notices;
    QStringList hostLeftBoxes;
    QStringList languageBoxes;   // the languages the host played that this copy was told it cannot
    QList<GameSound> sounds;
    QList<protocol::Malformed> malformed;
    QStringList filed;   // "name: WORD" for every word filed on this copy's card, in order
};

// A host and its players.
struct Seats {
    session::SessionData hosted;
    std::vector<std::unique_ptr<Seat>> seats;

    Seat& at(int i) { return *seats.at(std::size_t(i)); }
    Seat& host() { return at(0); }

    // The host first, then every player joins; true once every roster lists everybody.
    bool build(const QStringList& names, RoundTimings timings = RoundTimings{5000, 300, 3000, 50})
    {
        for (const QString& n : names)
            if (!add(n, timings))
                return false;
        return settled();
    }

    bool add(const QString& n, RoundTimings timings = RoundTimings{5000, 300, 3000, 50})
    {
        seats.push_back(std::make_unique<Seat>(n));
        Seat& s = *seats.back();
        s.timings = timings;
        const bool ok = seats.size() == 1 ? s.host(hosted) : s.join(hosted);
        if (!ok)
            qWarning() << "could not bring" << n << "into the session";
        return ok;
    }

    bool settled()
    {
        const int n = int(seats.size());
        return QTest::qWaitFor(
            [&] {
                for (auto& s : seats)
                    if (s->model->roster().count() != n || s->phase() == RoundPhase::AskingState)
                        return false;
                return true;
            },
            10000);
    }

    // Every seat in `phase`.
    bool allIn(RoundPhase phase, int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                for (auto& s : seats)
                    if (s->phase() != phase)
                        return false;
                return true;
            },
            timeoutMs);
    }

    // Everything `from` sent before has reached `to`: a chat line sent now
    // comes after it everywhere.
    bool marker(Seat& from, Seat& to, const QString& text)
    {
        from.model->conversation().sendChatLine(text);
        return QTest::qWaitFor([&] { return to.chatText().contains(from.name + QStringLiteral("> ") + text); },
                               10000);
    }
};

// A copy that is nothing but the wire format: it hosts or joins, says what it
// is told to and keeps what it hears. It plays an older copy of the game, or
// one that misbehaves.
struct BarePeer {
    explicit BarePeer(QString playerName, session::SessionOptions options = nettest::loopbackOptions())
        : name(std::move(playerName)), service(std::move(options))
    {
        QObject::connect(&service, &session::SessionService::messageReceived,
                         [this](PlayerId from, PlayerId, const session::Message& received) {
                             session::Message in = received;
                             const qint32 kind = in.readLong().valueOr(0);
                             const QString text = in.readString().valueOr(QString());
                             heard << text;
                             if (onText)
                                 onText(from, kind, text);
                         });
    }

    bool host(session::SessionData& made)
    {
        if (service.initializeConnection({}) != session::kOk)
            return false;
        made = session::SessionService::createSessionData();
        made.guidApplication = session::kZandleApplicationGuid;
        made.sessionName = QStringLiteral("Bare Host");
        made.maxPlayers = 10;
        if (nettest::openAndWait(service, made, session::kOpenCreate) != session::kOk)
            return false;
        return create();
    }

    bool join(const session::SessionData& hosted)
    {
        if (service.initializeConnection({}) != session::kOk)
            return false;
        session::SessionData target = hosted;
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        if (nettest::openAndWait(service, target, session::kOpenJoin) != session::kOk)
            return false;
        return create();
    }

    bool create()
    {
        const auto made = nettest::createPlayerAndWait(service, name, name);
        id = made.valueOr(0);
        return made.ok();
    }

    void say(const QString& text, qint32 kind = 3, PlayerId to = session::kAllPlayers)
    {
        session::Message m;
        m.writeLong(kind);
        m.writeString(text);
        (void)service.send(id, to, m);
    }
    void sayBytes(const QByteArray& bytes) { (void)service.send(id, session::kAllPlayers, session::Message(bytes)); }

    QString name;
    session::SessionService service;
    PlayerId id = 0;
    QStringList heard;
    std::function<void(PlayerId from, qint32 kind, const QString& text)> onText;
};

inline QString crlf(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines)
        out += QStringLiteral("\r\n") + l;
    return out;
}

}  // namespace zandle::mptest
