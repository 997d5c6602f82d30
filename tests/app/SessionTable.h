#pragma once
// Whole running copies of the game in one process, in a session over
// loopback: a host and players who join by typed address through the real
// menus, and a bare session client that speaks the wire format by hand.
// What a player sees is read from the windows; what the session holds, from
// the few accessors at the top.
#include "GameFixture.h"
#include "MainWindowHandles.h"

#include "app/MultiPlayerMenu.h"
#include "lobby/ui/HostWindow.h"
#include "lobby/ui/JoinWindow.h"
#include "multiplayer/SessionModel.h"
#include "multiplayer/SessionScreen.h"
#include "multiplayer/ui/SessionWindows.h"
#include "platform/session/SessionService.h"
#include "round/WordPath.h"
#include "tests/multiplayer/MultiPlayerWindowControls.h"
#include "tests/net/LobbyWindowControls.h"
#include "tests/net/SessionSteps.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

namespace zandle_test {

namespace session = zandle::platform::session;

inline constexpr int kLong = 20000;

// ---- What the session holds -------------------------------------------------

inline multiplayer::SessionModel* sessionOf(const Game& game)
{
    return game.copy->multiPlayer() ? game.copy->multiPlayer()->session() : nullptr;
}

inline multiplayer::SessionWindows* windowsOf(const Game& game)
{
    return game.copy->multiPlayer() ? game.copy->multiPlayer()->windows() : nullptr;
}

inline multiplayer::RoundController& roundOf(const Game& game) { return sessionOf(game)->round(); }

inline multiplayer::ScoreCard* scoreCardOf(const Game& game)
{
    return windowsOf(game) ? windowsOf(game)->scoreCard() : nullptr;
}

inline multiplayer::Chat* chatOf(const Game& game) { return windowsOf(game) ? windowsOf(game)->chat() : nullptr; }

inline bool cardShown(const Game& game)
{
    multiplayer::ScoreCard* card = scoreCardOf(game);
    return card && card->isVisible();
}

inline int rosterCount(const Game& game) { return chatOf(game) ? chatOf(game)->playerList().count() : 0; }

inline bool takesPart(const Game& game)
{
    return sessionOf(game) && roundOf(game).inGame() && roundOf(game).phase() != multiplayer::RoundPhase::AskingState;
}

inline void setHandshakeTimeout(Game& host, int ms)
{
    multiplayer::RoundTimings timings = roundOf(host).timings();
    timings.handshakeTimeoutMs = ms;
    host.copy->multiPlayer()->setRoundTimings(timings);
}

// The host deals the known board (see GameFixture.h) from now on.
inline void dealKnownBoard(Game& host)
{
    roundOf(host).setDeal([] {
        round::Letters letters = knownBoard();
        for (QString& cell : letters)
            cell = cell.left(1);
        return letters;
    });
}

// Everything a player reads on the score card, as one text.
inline QString cardText(const Game& game)
{
    multiplayer::ScoreCard* card = scoreCardOf(game);
    if (!card)
        return QStringLiteral("<no card>");
    QString text;
    for (int n = 1; n <= multiplayer::kScoreColumns; ++n) {
        text += card->findChild<QLabel*>(QStringLiteral("PName%1").arg(n))->text() + u'|';
        const auto* list = card->findChild<QListWidget*>(QStringLiteral("List1_%1").arg(n));
        for (int r = 0; r < list->count(); ++r)
            text += list->item(r)->text() + u';';
        const auto* total = card->findChild<QLabel*>(QStringLiteral("Pts%1").arg(n));
        text += u'|' + (total->isVisibleTo(card) ? total->text() : QString()) + u'\n';
    }
    return text + card->findChild<QLabel*>(QStringLiteral("Winner"))->text();
}

// ---- What a player sees on the main window -----------------------------------

inline QString statusText(const Game& game) { return handles::gameStatusLabel(game.w())->text(); }
inline QString noticeText(const Game& game) { return handles::noticePanel(game.w())->text(); }
inline bool boardLive(const Game& game) { return game.cube(1)->isEnabled(); }

// ---- Copies in a session ------------------------------------------------------

struct Table {
    // Every copy reads its data (dictionaries, sounds) from `appFolder`; empty = the build's.
    explicit Table(const QString& appFolder = {}) : host({}, appFolder), first({}, appFolder), second({}, appFolder) {}

    Game host;
    Game first;
    Game second;
    std::array<Game*, 3> all{&host, &first, &second};

    // Starts every copy and hosts as `hostName`.
    bool hostAs(const QString& hostName)
    {
        for (Game* g : all)
            if (!g->start())
                return false;
        onModal<lobby::HostWindow>([hostName](lobby::HostWindow* window) {
            playerNameEdit(*window)->setText(hostName);
            QTest::mouseClick(okButton(*window), Qt::LeftButton);
        });
        handles::multiPlayerAction(host.w(), 1)->trigger();
        return host.copy->lobbyConnection.service && host.copy->lobbyConnection.service->isOpen();
    }

    // Hosts, then both players join in turn and take part in the next round.
    bool open(const QString& hostName, const QString& firstName, const QString& secondName)
    {
        if (!hostAs(hostName))
            return false;
        int expected = 1;
        for (auto [guest, name] : {std::pair{&first, firstName}, std::pair{&second, secondName}}) {
            if (!join(*guest, name))
                return false;
            ++expected;
            if (!QTest::qWaitFor([&] { return rosterCount(host) == expected; }, kLong))
                return false;
            if (!QTest::qWaitFor([&] { return takesPart(*guest); }, kLong))
                return false;
        }
        return QTest::qWaitFor(
            [&] {
                for (Game* g : all)
                    if (rosterCount(*g) != 3)
                        return false;
                return true;
            },
            kLong);
    }

    quint16 port() const { return host.copy->lobbyConnection.service->listeningPort(); }

    bool join(Game& guest, const QString& name) { return joinByAddress(host, guest, name); }

    // `guest` joins the session `host` holds, by typed address, as `name`;
    // to watch it when `watch`. With `viaPort` its connection goes to that
    // port of this machine (a relay the test can cut) instead of the host's.
    static bool joinByAddress(const Game& host, Game& guest, const QString& name, quint16 viaPort = 0,
                              bool watch = false)
    {
        const quint16 at = host.copy->lobbyConnection.service->listeningPort();
        lobby::ConnectionState& lobbyConnection = guest.copy->lobbyConnection;
        onModal<lobby::JoinWindow>([at, name, viaPort, watch, &lobbyConnection](lobby::JoinWindow* window) {
            internetButton(*window)->click();
            typedAddressButton(*window)->click();
            addressEdit(*window)->setText(QStringLiteral("127.0.0.1:%1").arg(at));
            QTest::mouseClick(refreshButton(*window), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return sessionList(*window)->model()->rowCount() == 1; }, kLong)) {
                window->reject();   // fail the test rather than hang in the window
                return;
            }
            window->chooseSessionRow(0);
            if (!QTest::qWaitFor([&] { return window->controller().sessionChosen(); }, kLong)) {
                window->reject();
                return;
            }
            if (viaPort != 0)
                lobbyConnection.chosenSession.hostPort = viaPort;
            playerNameEdit(*window)->setText(name);
            QTest::mouseClick(watch ? watchButton(*window) : okButton(*window), Qt::LeftButton);
        });
        handles::multiPlayerAction(guest.w(), 2)->trigger();
        return guest.copy->session.multiPlayer;
    }

    // The host deals the known board; every copy in `playing` begins play.
    bool play(std::initializer_list<Game*> playing)
    {
        dealKnownBoard(host);
        QTest::mouseClick(handles::startButton(host.w()), Qt::LeftButton);
        if (!QTest::qWaitFor(
                [&] {
                    for (Game* g : playing)
                        if (!boardLive(*g))
                            return false;
                    return true;
                },
                kLong))
            return false;
        for (Game* g : playing)
            if (g->copy->round.board() != knownBoard())
                return false;
        return true;
    }
    bool play() { return play({&host, &first, &second}); }

    // Presses the cubes that spell `word` and enters it.
    static bool enter(Game& game, const QString& word)
    {
        const auto path = round::findWordPath(game.copy->round.geometry(), game.copy->round.board(), word);
        if (!path)
            return false;
        for (int i = 0; i < path->length; ++i)
            game.press((*path)[i]);
        QTest::mouseClick(handles::wordButton(game.w()), Qt::LeftButton);
        return true;
    }

    // The host ends the round; true once every copy shows its card.
    bool finish()
    {
        QTest::mouseClick(handles::endRoundButton(host.w()), Qt::LeftButton);
        return QTest::qWaitFor(
            [&] {
                for (Game* g : all)
                    if (!cardShown(*g))
                        return false;
                return true;
            },
            kLong);
    }
};

// A session client that is nothing but the wire format: it joins the host's
// session, says what it is told to, and answers the handshake steps named in
// `answers` with READY.
struct BareClient {
    session::SessionService service;
    session::PlayerId id = 0;
    QStringList heard;
    QStringList heardPrivate;   // kind 68: what was said to this client alone
    QStringList answers = {"<~~~>START", "<~~~>TIME=", "<~~~>DICE="};

    bool join(const Game& host, const QString& name)
    {
        if (service.initializeConnection({}) != session::kOk)
            return false;
        session::SessionData target = host.copy->lobbyConnection.service->currentSession();
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        target.hostPort = host.copy->lobbyConnection.service->listeningPort();
        if (nettest::openAndWait(service, target, session::kOpenJoin) != session::kOk)
            return false;
        const auto made = nettest::createPlayerAndWait(service, name, name);
        if (!made)
            return false;
        id = *made;
        QObject::connect(&service, &session::SessionService::messageReceived,
                         [this](session::PlayerId, session::PlayerId, const session::Message& received) {
                             session::Message in = received;
                             const qint32 kind = in.readLong().valueOr(0);
                             if (kind == 68)
                                 heardPrivate << in.readString().valueOr(QString());
                             if (kind != 3)
                                 return;
                             const QString text = in.readString().valueOr(QString());
                             heard << text;
                             for (const QString& step : std::as_const(answers))
                                 if (text.startsWith(step))
                                     say(QStringLiteral("<~~~>READY"));
                         });
        return true;
    }

    void say(const QString& text)
    {
        session::Message m = session::SessionService::createMessage();
        m.writeLong(3);
        m.writeString(text);
        (void)service.send(id, session::kAllPlayers, m);
    }
};

}  // namespace zandle_test
