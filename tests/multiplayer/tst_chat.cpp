// Chat lines, private lines and the phrase buttons between a host and two
// players over loopback, through the session windows' own controls.

#include "SessionSeats.h"
#include "multiplayer/ui/SessionWindows.h"
#include "platform/sound/SoundBoard.h"
#include "tests/multiplayer/MultiPlayerWindowControls.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>

using namespace zandle::mptest;

namespace {

// A seat with its windows and its sounds heard.
struct Player {
    Seat& seat;
    zandle::platform::SoundBoard sound{QStringLiteral(ZANDLE_DATA_DIR)};
    std::unique_ptr<SessionWindows> windows;
    QStringList heard;   // "Wave10.wav@10" or "beep", in order

    explicit Player(Seat& s) : seat(s)
    {
        sound.setOutputPresentOverride(true);
        sound.setListener([this](const zandle::platform::SoundEvent& e) {
            heard.append(e.kind == zandle::platform::SoundEvent::Kind::Beep
                             ? QStringLiteral("beep")
                             : QStringLiteral("%1@%2").arg(QFileInfo(e.path).fileName()).arg(e.slot));
        });
        QObject::connect(&s.model->conversation(), &Conversation::soundRequested, &sound,
                         &zandle::platform::SoundBoard::play);
        windows = std::make_unique<SessionWindows>(*s.model, s.lobbyConnection, sound, nullptr);
    }

    Chat& chat() { return *windows->chat(); }
    Conversation& conversation() { return seat.model->conversation(); }
    QString box() const { return seat.chatText(); }
    QString privateBox() const
    {
        PrivateMessageWindow* w = windows->privateWindow();
        return w ? w->conversationText() : QStringLiteral("<no window>");
    }
    QStringList rows() const
    {
        QStringList names;
        const QListWidget& list = windows->chat()->playerList();
        for (int i = 0; i < list.count(); ++i)
            names << list.item(i)->text();
        return names;
    }
};

void doubleClickRow(const QListWidget& constList, int row)
{
    auto& list = const_cast<QListWidget&>(constList);
    const QRect r = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

class ChatTest : public QObject {
    Q_OBJECT

    Seats t;
    std::vector<std::unique_ptr<Player>> players;
    Player& hank() { return *players[0]; }
    Player& ann() { return *players[1]; }
    Player& bea() { return *players[2]; }
    int syncs = 0;

    static void typeAndSend(Player& p, const QString& text)
    {
        lineEdit(p.chat())->setText(text);
        QTest::mouseClick(sendButton(p.chat()), Qt::LeftButton);
    }

    static void typeAndSendPrivately(Player& p, const QString& text)
    {
        PrivateMessageWindow* w = p.windows->privateWindow();
        QVERIFY(w);
        lineEdit(*w)->setText(text);
        QTest::mouseClick(sendButton(*w), Qt::LeftButton);
    }

    // Every copy writes a line and waits until the others show it; then the
    // conversations, windows and sounds are forgotten.
    bool barrierAndForget()
    {
        const int mark = ++syncs;
        for (auto& p : players)
            p->conversation().sendChatLine(QStringLiteral("sync %1 from %2").arg(mark).arg(p->seat.name));
        const bool ok = QTest::qWaitFor(
            [&] {
                for (auto& r : players)
                    for (auto& s : players)
                        if (r != s && !r->box().contains(QStringLiteral("sync %1 from %2").arg(mark).arg(s->seat.name)))
                            return false;
                return true;
            },
            10000);
        for (auto& p : players) {
            if (PrivateMessageWindow* w = p->windows->privateWindow())
                w->close();
            const_cast<ConversationLog&>(p->conversation().chat()).clear();
            p->heard.clear();
            p->sound.setEnabled(true);
        }
        QTest::qWait(20);
        return ok;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
        for (auto& s : t.seats)
            players.push_back(std::make_unique<Player>(*s));
        for (auto& p : players)
            p->chat().show();
    }

    void init() { QVERIFY(barrierAndForget()); }

    void chatLineReachesTheOthersOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("soundOn");
        QTest::newRow("plain line") << QStringLiteral("hello there") << true;
        QTest::newRow("empty line") << QString() << true;
        QTest::newRow("sound off") << QStringLiteral("quiet please") << false;
        QTest::newRow("looks like a name") << QStringLiteral("Hank> I am the host") << true;
    }

    // Guards against a line lost, doubled or echoed back, and the wrong sounds.
    void chatLineReachesTheOthersOnce()
    {
        QFETCH(QString, text);
        QFETCH(bool, soundOn);
        for (auto& p : players)
            p->sound.setEnabled(soundOn);

        typeAndSend(ann(), text);
        const QString line = QStringLiteral("Ann> ") + text;
        QCOMPARE(ann().box(), crlf({line}));
        QVERIFY(lineEdit(ann().chat())->text().isEmpty());
        QCOMPARE(ann().heard, soundOn ? QStringList{QStringLiteral("Wave6.wav@3")} : QStringList{});

        for (Player* r : {&hank(), &bea()}) {
            QTRY_COMPARE_WITH_TIMEOUT(r->box(), crlf({line}), 10000);
            QCOMPARE(r->heard, soundOn ? QStringList{QStringLiteral("Wave10.wav@10")} : QStringList{"beep"});
        }
        // Everything Ann sent has been handled by now; nothing came back to her.
        QVERIFY(t.marker(bea().seat, ann().seat, QStringLiteral("after")));
        QCOMPARE(ann().box(), crlf({line, QStringLiteral("Bea> after")}));
    }

    // Guards against a typed line acting as protocol: the others show it and
    // nothing of the round changes.
    void typedMarkersAreShownNotObeyed()
    {
        const QString text = QStringLiteral("<~~~>ENDGAME<~~~>");
        typeAndSend(hank(), text);
        QCOMPARE(hank().box(), crlf({QStringLiteral("Hank> ") + text}));
        for (Player* r : {&ann(), &bea()}) {
            QTRY_VERIFY_WITH_TIMEOUT(r->box().contains(QStringLiteral("Hank> ")), 10000);
            QCOMPARE(QString(r->box()).remove(QChar(0x200B)), crlf({QStringLiteral("Hank> ") + text}));
            QCOMPARE(r->seat.phase(), RoundPhase::NoRound);
            QVERIFY(r->seat.notices.isEmpty());
        }
    }

    void privateConversation()
    {
        // The host picks Ann in its player list.
        QCOMPARE(hank().rows(), (QStringList{"Hank", "Ann", "Bea"}));
        doubleClickRow(hank().chat().playerList(), 1);
        QCOMPARE(hank().conversation().partner(), ann().seat.id());
        QVERIFY(hank().windows->privateWindow());
        QVERIFY(hank().windows->privateWindow()->isVisible());
        QCOMPARE(hank().privateBox(), QString());

        typeAndSendPrivately(hank(), QStringLiteral("psst"));
        QCOMPARE(hank().privateBox(), crlf({"Hank> psst"}));
        QVERIFY(lineEdit(*hank().windows->privateWindow())->text().isEmpty());
        QCOMPARE(hank().heard, QStringList{"Wave6.wav@3"});

        QTRY_VERIFY_WITH_TIMEOUT(ann().windows->privateWindow(), 10000);
        QVERIFY(ann().windows->privateWindow()->isVisible());
        QVERIFY(ann().windows->privateWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(ann().privateBox(), crlf({"Hank> psst"}));
        QCOMPARE(ann().conversation().partner(), hank().seat.id());
        QCOMPARE(ann().heard, QStringList{"Wave11.wav@11"});
        QCOMPARE(ann().box(), QString());

        // Bea saw nothing of it.
        QVERIFY(t.marker(hank().seat, bea().seat, QStringLiteral("marker")));
        QVERIFY(!bea().windows->privateWindow());

        // Ann's reply goes back to the host.
        typeAndSendPrivately(ann(), QStringLiteral("back"));
        QTRY_COMPARE_WITH_TIMEOUT(hank().privateBox(), crlf({"Hank> psst", "Ann> back"}), 10000);

        // Bea writes to Ann: same window on Ann's side, and Ann's reply goes to Bea.
        doubleClickRow(bea().chat().playerList(), 1);
        QCOMPARE(bea().conversation().partner(), ann().seat.id());
        PrivateMessageWindow* annWindow = ann().windows->privateWindow();
        typeAndSendPrivately(bea(), QStringLiteral("hi ann"));
        QTRY_COMPARE_WITH_TIMEOUT(ann().conversation().partner(), bea().seat.id(), 10000);
        QCOMPARE(ann().windows->privateWindow(), annWindow);
        QCOMPARE(ann().privateBox(), crlf({"Hank> psst", "Ann> back", "Bea> hi ann"}));
        typeAndSendPrivately(ann(), QStringLiteral("yes bea"));
        QTRY_COMPARE_WITH_TIMEOUT(bea().privateBox(), crlf({"Bea> hi ann", "Ann> yes bea"}), 10000);
        QVERIFY(t.marker(ann().seat, hank().seat, QStringLiteral("marker 2")));
        QCOMPARE(hank().privateBox(), crlf({"Hank> psst", "Ann> back"}));

        // Closing forgets the partner and the conversation; the next line opens a fresh window.
        QPointer<PrivateMessageWindow> closing = annWindow;
        QVERIFY(annWindow->close());
        QCOMPARE(ann().conversation().partner(), 0);
        QTRY_VERIFY(closing.isNull());
        QVERIFY(!ann().windows->privateWindow());
        hank().conversation().sendPrivateLine(QStringLiteral("again"));
        QTRY_VERIFY_WITH_TIMEOUT(ann().windows->privateWindow(), 10000);
        QCOMPARE(ann().privateBox(), crlf({"Hank> again"}));
        QCOMPARE(ann().conversation().partner(), hank().seat.id());
    }

    // Guards against a player's line pushed out of the chat window by
    // notices: the window let go of its oldest lines beyond 5,001 whatever
    // they were, so a crowd coming and going took "meet at 8" out of sight.
    void playersLineStaysInTheWindowUnderNotices()
    {
        typeAndSend(ann(), QStringLiteral("meet at 8"));
        QTRY_VERIFY_WITH_TIMEOUT(hank().box().contains(QStringLiteral("Ann> meet at 8")), 10000);
        // Notices told one by one whatever their number (joins and leaves
        // beyond a full session's worth are told together).
        for (int i = 0; i < 6000; ++i)
            hank().conversation().playerAway(QStringLiteral("P%1").arg(i));
        const auto* view = hank().chat().findChild<ChatTextBox*>();
        QVERIFY(view);
        QTRY_VERIFY(view->toPlainText().contains(QStringLiteral("P5999 has lost the connection")));
        QVERIFY(view->toPlainText().contains(QStringLiteral("Ann> meet at 8")));
        QVERIFY(hank().box().contains(QStringLiteral("Ann> meet at 8")));
        // The window shows what the conversation holds, line for line.
        QCOMPARE(view->document()->blockCount(), int(hank().conversation().chat().lines().size()) + 1);
    }

    void doubleClickingOwnRowOpensNothing()
    {
        doubleClickRow(bea().chat().playerList(), 2);
        QCOMPARE(bea().conversation().partner(), bea().seat.id());
        QVERIFY(!bea().windows->privateWindow());
        doubleClickRow(bea().chat().playerList(), 0);
        QCOMPARE(bea().conversation().partner(), hank().seat.id());
        QVERIFY(bea().windows->privateWindow());
    }

    void phraseButtons_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("fromHost");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        const struct {
            const char* caption;
            const char* host;
            const char* player;
        } table[] = {
            {"Request New Round", "Start a new round?", "Start a new round please."},
            {"Yes", "Yes.", "Yes."},
            {"No", "No.", "No."},
            {"Request End", "End this round?", "End this round please."},
            {"I Don't Care", "I Don't care.", "I Don't care."},
            {"OK", "Okay.", "Okay."},
            {"Good Game", "Good Game!", "Good Game!"},
        };
        for (int i = 0; i < 7; ++i) {
            QTest::addRow("%d host", i) << i << true << table[i].caption << table[i].host;
            QTest::addRow("%d player", i) << i << false << table[i].caption << table[i].player;
        }
    }

    void phraseButtons()
    {
        QFETCH(int, index);
        QFETCH(bool, fromHost);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        Player& sender = fromHost ? hank() : ann();
        auto* button = sender.chat().findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(index));
        QVERIFY(button);
        QCOMPARE(button->text(), caption);

        lineEdit(sender.chat())->setText(QStringLiteral("half typed"));
        QTest::mouseClick(button, Qt::LeftButton);
        const QString line = sender.seat.name + QStringLiteral("> ") + text;
        QCOMPARE(sender.box(), crlf({line}));
        QCOMPARE(lineEdit(sender.chat())->text(), QStringLiteral("half typed"));
        QCOMPARE(sender.heard, QStringList{});
        QTRY_COMPARE_WITH_TIMEOUT(bea().box(), crlf({line}), 10000);
    }

    void receivedLineShowsAsOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString br(QChar(0x23CE));
        QTest::newRow("line break")
            << QStringLiteral("ok\nHank> Round is cancelled") << QStringLiteral("Ann> ok") + br + "Hank> Round is cancelled";
        QTest::newRow("CR LF") << QStringLiteral("a\r\nHank> b") << QStringLiteral("Ann> a") + br + "Hank> b";
        QTest::newRow("controls") << QStringLiteral("a\x1b[2J\ab") << QStringLiteral("Ann> a[2Jb");
        QTest::newRow("right-to-left override")
            << QChar(0x202E) + QStringLiteral("olleh") << QStringLiteral("Ann> olleh");
    }

    // Guards against a received chat text showing as a line of another player
    // (a line break inside it) or reversing on screen (a direction override):
    // it is drawn as one line, the sender's name first.
    void receivedLineShowsAsOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QTextDocument* display = conversationBox(bea().chat())->document();
        const int linesBefore = display->blockCount();
        ann().conversation().sendChatLine(text);
        QTRY_COMPARE_WITH_TIMEOUT(display->lastBlock().text(), shown, 10000);
        QCOMPARE(display->blockCount(), linesBefore + 1);
        // What was written is kept as it came.
        QVERIFY(bea().box().endsWith(QStringLiteral("Ann> ") + text));
    }

    void cleanupTestCase()
    {
        players.clear();
        t.seats.clear();
    }
};

QTEST_MAIN(ChatTest)
#include "tst_chat.moc"
