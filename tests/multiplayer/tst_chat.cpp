// Chat lines, private lines and the phrase buttons between a host and two
// players over loopback, through the windows' own controls.

#include "MessageLayerTestSupport.h"

#include <QTextBlock>
#include <QTextDocument>

using namespace zandle::mptest;

class ChatTest : public QObject {
    Q_OBJECT

    Table t;
    Copy& hank() { return t.at(0); }
    Copy& ann() { return t.at(1); }
    Copy& bea() { return t.at(2); }

    static void typeAndSend(Copy& c, const QString& text)
    {
        lineEdit(c.chat)->setText(text);
        QTest::mouseClick(sendButton(c.chat), Qt::LeftButton);
    }

    static void typeAndSendPrivately(Copy& c, const QString& text)
    {
        PrivateMessageWindow* w = c.layer.privateWindow();
        QVERIFY(w);
        lineEdit(*w)->setText(text);
        QTest::mouseClick(sendButton(*w), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(t.build({QStringLiteral("Hank"), QStringLiteral("Ann"), QStringLiteral("Bea")}));
        for (auto& c : t.copies)
            c->chat.show();
    }

    void init()
    {
        for (auto& c : t.copies) {
            c->mp.inGame = c->flags.isHost;
            c->flags.roundInProgress = false;
        }
        QVERIFY(t.barrierAndForget());
    }

    void chatLineReachesTheOthersOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("soundOn");
        QTest::newRow("plain line") << QStringLiteral("hello there") << true;
        QTest::newRow("empty line") << QString() << true;
        QTest::newRow("sound off") << QStringLiteral("quiet please") << false;
        QTest::newRow("looks like a name") << QStringLiteral("Hank> I am the host") << true;
    }

    void chatLineReachesTheOthersOnce()
    {
        QFETCH(QString, text);
        QFETCH(bool, soundOn);
        for (auto& c : t.copies)
            c->sound.setEnabled(soundOn);

        typeAndSend(ann(), text);
        const QString line = QStringLiteral("Ann> ") + text;
        QCOMPARE(ann().box(), crlf({line}));
        QVERIFY(lineEdit(ann().chat)->text().isEmpty());
        QCOMPARE(ann().heard, soundOn ? QStringList{QStringLiteral("Wave6.wav@3")} : QStringList{});

        for (Copy* r : {&hank(), &bea()}) {
            QTRY_COMPARE_WITH_TIMEOUT(r->box(), crlf({line}), 10000);
            QCOMPARE(r->heard, soundOn ? QStringList{QStringLiteral("Wave10.wav@10")} : QStringList{"beep"});
            QVERIFY(r->calls.isEmpty());
        }
        // Everything Ann sent has been handled by now; nothing came back to her.
        QVERIFY(Table::marker(bea(), ann(), QStringLiteral("after")));
        QCOMPARE(ann().box(), crlf({line, QStringLiteral("Bea> after")}));
    }

    // Guards against a typed line acting as protocol: whatever tag a person
    // types, the others show the line (the marker reads the same) and obey nothing.
    void typedMarkersAreShownNotObeyed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromHost");
        for (const char* tag : {"<~~~>ENDGAME<~~~>", "<~~~>START<~~~>", "<~~~>ABORT<~~~>", "<~~~>SCORE",
                                "<~~~>WORD=RAIN", "<~~~>DONE<~~~>", "<~~~>READY", "<~~~>STATE<~~~>",
                                "<~~~>RESTART<~~~>", "<~~~>TIME=90", "<~~~>DICE=AAAAAAAAAAAAAAAA<~~~>"}) {
            QTest::addRow("%s from the host", tag) << QString::fromLatin1(tag) << true;
            QTest::addRow("%s from a player", tag) << QString::fromLatin1(tag) << false;
        }
        QTest::newRow("marker inside a line") << QStringLiteral("see <~~~>ENDGAME<~~~> here") << false;
    }

    void typedMarkersAreShownNotObeyed()
    {
        QFETCH(QString, text);
        QFETCH(bool, fromHost);
        hank().flags.roundInProgress = bea().flags.roundInProgress = true;
        bea().mp.inGame = true;
        bea().mp.awaitingStateAnswer = true;   // even a copy that waits for the state answer
        Copy& sender = fromHost ? hank() : ann();
        const QString name = fromHost ? QStringLiteral("Hank") : QStringLiteral("Ann");
        const QString sent = neutraliseMarkers(text);
        QVERIFY(!sent.contains(kTagMarker));
        QCOMPARE(QString(sent).remove(QChar(0x200B)), text);

        typeAndSend(sender, text);
        QCOMPARE(sender.box(), crlf({name + QStringLiteral("> ") + text}));
        typeAndSend(sender, QStringLiteral("after"));

        for (Copy* r : {&hank(), &ann(), &bea()}) {
            if (r == &sender)
                continue;
            QTRY_VERIFY_WITH_TIMEOUT(r->box().contains(name + QStringLiteral("> after")), 10000);
            QCOMPARE(r->box(), crlf({name + QStringLiteral("> ") + sent, name + QStringLiteral("> after")}));
            QCOMPARE(r->calls, QStringList{});
            QCOMPARE(int(r->mp.readyCount), 0);
            QCOMPARE(int(r->mp.doneCount), 0);
            QCOMPARE(r->mp.privatePartnerId, 0);
        }
        QVERIFY(bea().mp.inGame && !bea().mp.scoresReady);
    }

    // A state answer is believed only from the host.
    void forgedStateAnswerIsIgnored()
    {
        ann().mp.privatePartnerId = bea().dp.myPlayerId;
        ann().layer.sendMessage(68, QStringLiteral("<~~~>STATE=Ann1"));
        ann().layer.sendMessage(68, QStringLiteral("hi"));
        QTRY_VERIFY_WITH_TIMEOUT(bea().privateBox().contains(QStringLiteral("Ann> hi")), 10000);
        QCOMPARE(bea().calls, QStringList{});

        hank().mp.privatePartnerId = bea().dp.myPlayerId;
        hank().layer.sendMessage(68, QStringLiteral("<~~~>STATE=Hank0"));
        QTRY_COMPARE_WITH_TIMEOUT(bea().calls, QStringList{QStringLiteral("OnStateReply:Hank:<~~~>STATE=Hank0")}, 10000);
    }

    void privateConversation()
    {
        // The host picks Ann in its player list.
        QCOMPARE(hank().rows(), (QStringList{"Hank", "Ann", "Bea"}));
        doubleClickRow(&hank().chat.playerList(), 1);
        QCOMPARE(hank().mp.privatePartnerId, ann().dp.myPlayerId);
        QVERIFY(hank().layer.privateWindow());
        QVERIFY(hank().layer.privateWindow()->isVisible());
        QCOMPARE(hank().privateBox(), QString());

        typeAndSendPrivately(hank(), QStringLiteral("psst"));
        QCOMPARE(hank().privateBox(), crlf({"Hank> psst"}));
        QVERIFY(lineEdit(*hank().layer.privateWindow())->text().isEmpty());
        QCOMPARE(hank().heard, QStringList{"Wave6.wav@3"});

        QTRY_VERIFY_WITH_TIMEOUT(ann().layer.privateWindow(), 10000);
        QVERIFY(ann().layer.privateWindow()->isVisible());
        QVERIFY(ann().layer.privateWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(ann().privateBox(), crlf({"Hank> psst"}));
        QCOMPARE(ann().mp.privatePartnerId, hank().dp.myPlayerId);
        QCOMPARE(ann().heard, QStringList{"Wave11.wav@11"});
        QCOMPARE(ann().box(), QString());

        // Bea saw nothing of it.
        QVERIFY(Table::marker(hank(), bea(), QStringLiteral("marker")));
        QVERIFY(!bea().layer.privateWindow());
        QCOMPARE(bea().box(), crlf({"Hank> marker"}));

        // Ann's reply goes back to the host.
        typeAndSendPrivately(ann(), QStringLiteral("back"));
        QTRY_COMPARE_WITH_TIMEOUT(hank().privateBox(), crlf({"Hank> psst", "Ann> back"}), 10000);

        // Bea writes to Ann: same window on Ann's side, and Ann's reply goes to Bea.
        doubleClickRow(&bea().chat.playerList(), 1);
        QCOMPARE(bea().mp.privatePartnerId, ann().dp.myPlayerId);
        PrivateMessageWindow* annWindow = ann().layer.privateWindow();
        typeAndSendPrivately(bea(), QStringLiteral("hi ann"));
        QTRY_COMPARE_WITH_TIMEOUT(ann().mp.privatePartnerId, bea().dp.myPlayerId, 10000);
        QCOMPARE(ann().layer.privateWindow(), annWindow);
        QCOMPARE(ann().privateBox(), crlf({"Hank> psst", "Ann> back", "Bea> hi ann"}));
        typeAndSendPrivately(ann(), QStringLiteral("yes bea"));
        QTRY_COMPARE_WITH_TIMEOUT(bea().privateBox(), crlf({"Bea> hi ann", "Ann> yes bea"}), 10000);
        QVERIFY(Table::marker(ann(), hank(), QStringLiteral("marker 2")));
        QCOMPARE(hank().privateBox(), crlf({"Hank> psst", "Ann> back"}));

        // Closing forgets the partner and the conversation; the next line opens a fresh window.
        QPointer<PrivateMessageWindow> closing = annWindow;
        QVERIFY(annWindow->close());
        QCOMPARE(ann().mp.privatePartnerId, 0);
        QVERIFY(!ann().layer.privateWindow());
        QTRY_VERIFY(closing.isNull());
        hank().layer.sendMessage(kKindPrivate, QStringLiteral("again"));
        QTRY_VERIFY_WITH_TIMEOUT(ann().layer.privateWindow(), 10000);
        QCOMPARE(ann().privateBox(), crlf({"Hank> again"}));
        QCOMPARE(ann().mp.privatePartnerId, hank().dp.myPlayerId);
    }

    void doubleClickingOwnRowOpensNothing()
    {
        doubleClickRow(&bea().chat.playerList(), 2);
        QCOMPARE(bea().mp.privatePartnerId, bea().dp.myPlayerId);
        QVERIFY(!bea().layer.privateWindow());
        doubleClickRow(&bea().chat.playerList(), 0);
        QCOMPARE(bea().mp.privatePartnerId, hank().dp.myPlayerId);
        QVERIFY(bea().layer.privateWindow());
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
        Copy& sender = fromHost ? hank() : ann();
        auto* button = sender.chat.findChild<QPushButton*>(QStringLiteral("Command1_%1").arg(index));
        QVERIFY(button);
        QCOMPARE(button->text(), caption);

        lineEdit(sender.chat)->setText(QStringLiteral("half typed"));
        QTest::mouseClick(button, Qt::LeftButton);
        const QString line = sender.name + QStringLiteral("> ") + text;
        QCOMPARE(sender.box(), crlf({line}));
        QCOMPARE(lineEdit(sender.chat)->text(), QStringLiteral("half typed"));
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
        QTextDocument* display = conversationBox(bea().chat)->document();
        const int linesBefore = display->blockCount();
        ann().layer.sendMessage(kKindEverybody, text);
        QTRY_COMPARE_WITH_TIMEOUT(display->lastBlock().text(), shown, 10000);
        QCOMPARE(display->blockCount(), linesBefore + 1);
        // What was written is kept as it came.
        QVERIFY(bea().box().endsWith(QStringLiteral("Ann> ") + text));
    }

    void ownLineEmptiesAnOverfullConversation_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("exactly 1,000,000") << 1000000 << false;
        QTest::newRow("1,000,001") << 1000001 << true;
        QTest::newRow("well over") << 1500000 << true;
    }

    void ownLineEmptiesAnOverfullConversation()
    {
        QFETCH(int, before);
        QFETCH(bool, emptied);
        fillTo(*conversationBox(ann().chat), before);
        fillTo(*conversationBox(bea().chat), before);
        QCOMPARE(ann().box().size(), before);
        const QString filled = ann().box();

        typeAndSend(ann(), QStringLiteral("x"));
        const QString own = QStringLiteral("\r\nAnn> x");
        QCOMPARE(ann().box(), emptied ? own : filled + own);
        // A received line never empties the box.
        QTRY_COMPARE_WITH_TIMEOUT(bea().box().size(), before + own.size(), 10000);
        QVERIFY(bea().box().endsWith(own));
    }

    void onlyKindsThreeAndSixtyEightAreSent()
    {
        ann().mp.privatePartnerId = bea().dp.myPlayerId;
        for (qint32 kind : {0, 5, 67, 69, 4})
            ann().layer.sendMessage(kind, QStringLiteral("kind %1").arg(kind));
        ann().layer.sendMessage(kKindPrivate, QStringLiteral("only for Bea"));
        QVERIFY(Table::marker(ann(), hank(), QStringLiteral("end")));
        QTRY_VERIFY_WITH_TIMEOUT(bea().box().contains(QStringLiteral("Ann> end")), 10000);
        QCOMPARE(hank().box(), crlf({"Ann> end"}));
        QVERIFY(!hank().layer.privateWindow());
        QCOMPARE(bea().box(), crlf({"Ann> end"}));
        QCOMPARE(bea().privateBox(), crlf({"Ann> only for Bea"}));
    }

    void receivedUnknownKindsAreDropped()
    {
        // A raw message of another kind, straight through the service.
        for (qint32 kind : {0, 4, 7, 1000}) {
            session::Message m;
            m.writeLong(kind);
            m.writeString(QStringLiteral("stray"));
            QCOMPARE(ann().dp.service->send(ann().dp.myPlayerId, session::kAllPlayers, m), session::kOk);
        }
        QVERIFY(Table::marker(ann(), hank(), QStringLiteral("end")));
        QCOMPARE(hank().box(), crlf({"Ann> end"}));
        QCOMPARE(hank().heard, QStringList{"Wave10.wav@10"});
        QVERIFY(hank().calls.isEmpty());
        QVERIFY(!hank().layer.privateWindow());
    }

    void cleanupTestCase()
    {
        t.copies.clear();
    }
};

QTEST_MAIN(ChatTest)
#include "tst_chat.moc"
