#pragma once

// Copies of the game's multi-player side in one process: each copy has its
// own session objects, state, sound board, chat window and message layer, and
// talks to the others over real loopback sockets with short time-outs.

#include "tests/net/SessionSteps.h"
#include "lobby/Connection.h"
#include "multiplayer/Chat.h"
#include "tests/multiplayer/MultiPlayerWindowControls.h"
#include "multiplayer/MessageLayer.h"
#include "multiplayer/MultiPlayerState.h"
#include "multiplayer/PrivateMessage.h"
#include "platform/sound/SoundBoard.h"
#include "round/RoundModel.h"
#include "round/RoundState.h"
#include "tests/net/NetTestSupport.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <vector>

namespace zandle::mptest {

using namespace zandle::multiplayer;
namespace session = zandle::platform::session;

struct Copy {
    explicit Copy(const QString& playerName)
        : sound(QStringLiteral(ZANDLE_DATA_DIR)),
          chat(dp, flags, mp, sound),
          layer(dp, flags, mp, round, sound, chat),
          name(playerName)
    {
        dp.serviceOptions = nettest::loopbackOptions();
        sound.setOutputPresentOverride(true);
        sound.setListener([this](const platform::SoundEvent& e) {
            heard.append(e.kind == platform::SoundEvent::Kind::Beep
                             ? QStringLiteral("beep")
                             : QStringLiteral("%1@%2").arg(QFileInfo(e.path).fileName()).arg(e.slot));
        });
        zandle::round::Letters dots;
        dots.fill(QStringLiteral("."));
        round.setBoard(dots);
        layer.setLocale(QLocale::c());
        layer.hooks.onAbort = [this] { calls << QStringLiteral("OnAbort"); };
        layer.hooks.onEndGame = [this] { calls << QStringLiteral("OnEndGame"); };
        layer.hooks.onRestart = [this] { calls << QStringLiteral("OnRestart"); };
        layer.hooks.onStart = [this] { calls << QStringLiteral("OnStart"); };
        layer.hooks.onHostLeft = [this] { calls << QStringLiteral("OnHostLeft"); };
        layer.hooks.onStateReply = [this](const QString& n, const QString& t) {
            calls << QStringLiteral("OnStateReply:%1:%2").arg(n, t);
        };
        layer.hooks.fileWord = [this](int column, const QString& w) {
            calls << QStringLiteral("FileWord:%1:%2").arg(column).arg(w);
        };
        // Every word counts as known here; the real dictionary is tried where
        // whole copies of the game play.
        layer.hooks.unfileWord = [this](int column, const QString& w) {
            calls << QStringLiteral("UnfileWord:%1:%2").arg(column).arg(w);
        };
        layer.hooks.isWord = [](const QString&) { return true; };
        layer.hooks.showGameStatus = [this](const QString& t) { calls << QStringLiteral("status:") + t; };
    }

    void becomeMember(session::PlayerId id)
    {
        dp.myPlayerId = id;
        dp.playerName = name;
        dp.formalName = name;
        mp.localPlayerName = name;
        flags.multiPlayer = true;
        layer.listen();
        layer.refreshRoster();
    }

    // Hosts a session as the hosting window does; false on any failure.
    bool host(session::SessionData& made)
    {
        lobby::createService(dp);
        if (dp.service->initializeConnection({}) != session::kOk)
            return false;
        made = session::SessionService::createSessionData();
        made.guidApplication = session::kZandleApplicationGuid;
        made.sessionName = QStringLiteral("Chat Test");
        made.maxPlayers = 10;
        if (nettest::openAndWait(*dp.service, made, session::kOpenCreate) != session::kOk)
            return false;
        const auto id = nettest::createPlayerAndWait(*dp.service, name, name);
        if (!id)
            return false;
        flags.isHost = true;
        mp.inGame = true;
        mp.hostName = name;
        becomeMember(*id);
        return true;
    }

    // Joins `hosted` on this machine as the join window does.
    bool join(const session::SessionData& hosted)
    {
        lobby::createService(dp);
        if (dp.service->initializeConnection({}) != session::kOk)
            return false;
        session::SessionData target = hosted;
        target.hostAddress = QHostAddress(QHostAddress::LocalHost);
        if (nettest::openAndWait(*dp.service, target, session::kOpenJoin) != session::kOk)
            return false;
        const auto id = nettest::createPlayerAndWait(*dp.service, name, name);
        if (!id)
            return false;
        flags.isHost = false;
        becomeMember(*id);
        return true;
    }

    int players() const { return dp.service ? dp.service->enumPlayers().valueOr({}).count() : 0; }
    QStringList rows() const { return Roster::rowNames(chat.playerList()); }
    QString box() const { return chat.conversationText(); }
    QString privateBox() const
    {
        PrivateMessageWindow* w = layer.privateWindow();
        return w ? w->conversationText() : QStringLiteral("<no window>");
    }

    // Clears what the tests look at; the session stays.
    void forget()
    {
        heard.clear();
        calls.clear();
        conversationBox(chat)->clearText();
        if (PrivateMessageWindow* w = layer.privateWindow())
            w->close();
        mp.privatePartnerId = 0;
        sound.setEnabled(true);
    }

    lobby::ConnectionState dp;
    round::SessionFlags flags;
    MultiPlayerState mp;
    round::RoundModel round;
    const zandle::round::Letters& board() const { return round.board(); }
    platform::SoundBoard sound;
    Chat chat;
    MessageLayer layer;
    QString name;
    QStringList heard;   // "Wave10.wav@10" or "beep", in order
    QStringList calls;   // round hooks and status texts, in order
};

// A host and its players.
struct Table {
    session::SessionData hosted;
    std::vector<std::unique_ptr<Copy>> copies;
    int syncCount = 0;

    Copy& at(int i) { return *copies.at(std::size_t(i)); }

    bool build(const QStringList& names)
    {
        for (const QString& n : names) {
            copies.push_back(std::make_unique<Copy>(n));
            Copy& c = *copies.back();
            const bool ok = copies.size() == 1 ? c.host(hosted) : c.join(hosted);
            // As the host's state answer would tell a joined player.
            c.mp.hostName = names.first();
            c.mp.hostId = copies.front()->dp.myPlayerId;
            if (!ok) {
                qWarning() << "could not bring" << n << "into the session";
                return false;
            }
        }
        const int n = int(copies.size());
        if (!QTest::qWaitFor([&] {
                for (auto& c : copies)
                    if (c->players() != n)
                        return false;
                return true;
            }, 10000))
            return false;
        return true;
    }

    // Every copy broadcasts a line and waits until all others show it: from
    // then on everything sent before has been handled everywhere (delivery is
    // in order per sender). Then clears every copy's logs and boxes.
    bool barrierAndForget()
    {
        const int mark = ++syncCount;
        for (auto& c : copies)
            c->layer.sendMessage(kKindEverybody, QStringLiteral("sync %1 from %2").arg(mark).arg(c->name));
        const bool ok = QTest::qWaitFor([&] {
            for (auto& r : copies)
                for (auto& s : copies)
                    if (r != s && !r->box().contains(QStringLiteral("sync %1 from %2").arg(mark).arg(s->name)))
                        return false;
            return true;
        }, 10000);
        for (auto& c : copies)
            c->forget();
        return ok;
    }

    // Waits until `receiver` shows a line from `sender` written after
    // everything `sender` sent before.
    static bool marker(Copy& sender, Copy& receiver, const QString& text)
    {
        sender.layer.sendMessage(kKindEverybody, text);
        return QTest::qWaitFor([&] { return receiver.box().contains(sender.name + QStringLiteral("> ") + text); },
                               10000);
    }
};

inline void doubleClickRow(QListWidget* list, int row)
{
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// Appends lines to `box` until it holds exactly `length` characters.
inline void fillTo(ChatTextBox& box, qsizetype length)
{
    qsizetype remaining = length - box.length();
    constexpr qsizetype kLine = 1000;   // CR LF and 998 letters
    while (remaining > kLine + 2) {     // the last line keeps at least one letter
        box.appendLine(QString(kLine - 2, QLatin1Char('z')));
        remaining -= kLine;
    }
    if (remaining >= 2)
        box.appendLine(QString(remaining - 2, QLatin1Char('z')));
}

inline QString crlf(const QStringList& lines)
{
    QString out;
    for (const QString& l : lines)
        out += QStringLiteral("\r\n") + l;
    return out;
}

}  // namespace zandle::mptest
