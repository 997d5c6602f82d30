// Where All Words and the chat window open beside the main window, on the
// screens players have: worked out from sizes alone (frames in screen
// coordinates), so every case is checked without a screen.
#include "platform/core/WindowPlacement.h"

#include <QtTest>

using namespace zandle::platform;

namespace {

// The main window as the game sizes it (940 x 660 inside a frame with a
// title bar), centred a little above the middle, or moved to the top of the
// screen in a session.
const QMargins kDecorations(1, 30, 1, 1);
// How far below the top of the screen a session puts the main window.
constexpr int kSessionTopGap = 33;
QRect mainFrame(const QRect& area, bool session)
{
    const QSize frame = withFrame(QSize(940, 660), kDecorations);
    const int top = session ? area.top() + kSessionTopGap : area.top() + (area.height() - frame.height()) / 2 - 7;
    return keptWithin(QRect(QPoint(area.left() + (area.width() - frame.width()) / 2, top), frame), area);
}

}  // namespace

class WindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void allWordsBesideOrOver_data();
    void allWordsBesideOrOver();
    void chatClearOfTheMainWindow_data();
    void chatClearOfTheMainWindow();
    void keptWithinMovesTheLeast();
};

void WindowPlacement::allWordsBesideOrOver_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<bool>("beside");
    const QRect small(0, 0, 1024, 768);
    const QRect large(0, 0, 1280, 1024);
    const QRect wide(0, 0, 2560, 1440);
    QTest::newRow("1024x768") << small << mainFrame(small, false) << false;
    QTest::newRow("1280x1024") << large << mainFrame(large, false) << false;
    // The main window where the player left it on a wide screen.
    QTest::newRow("2560x1440, room right") << wide << QRect(100, 200, 942, 691) << true;
    QTest::newRow("2560x1440, room left") << wide << QRect(1500, 200, 942, 691) << true;
    // A second screen right of the first: the window stays on the anchor's.
    QTest::newRow("right-hand screen") << QRect(1280, 0, 1280, 1024) << mainFrame(QRect(1280, 0, 1280, 1024), false)
                                       << false;
    // The main window dragged partly off its screen.
    QTest::newRow("anchor partly off, room left") << large << QRect(700, -20, 942, 691) << true;
    QTest::newRow("anchor partly off, no room") << large << QRect(300, -20, 942, 691) << false;
}

void WindowPlacement::allWordsBesideOrOver()
{
    // Guards All Words opened over the main board with its right edge off a
    // 1280x1024 screen: beside the main window when the screen has room,
    // else over it, and always wholly on the screen.
    QFETCH(QRect, area);
    QFETCH(QRect, anchor);
    QFETCH(bool, beside);
    const QSize allWords = withFrame(QSize(640, 520), kDecorations);
    const QRect frame = besideOrOver(allWords, anchor, area);
    QCOMPARE(frame.size(), allWords);
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                  .arg(frame.width()).arg(frame.height())));
    QCOMPARE(!frame.intersects(anchor), beside);
    if (!beside) {
        // Over the anchor's right part: its left (the board) stays in sight.
        QVERIFY(frame.left() > anchor.left() + 200);
    }
}

void WindowPlacement::chatClearOfTheMainWindow_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<bool>("clear");  // whether the screen has room for it beside or below
    const QRect small(0, 0, 1024, 768);
    const QRect large(0, 0, 1280, 1024);
    const QRect panel(0, 32, 1280, 992);  // a desktop panel along the top
    const QRect panelled(0, 32, 1920, 1048);
    QTest::newRow("1024x768") << small << mainFrame(small, true) << false;
    QTest::newRow("1280x1024") << large << mainFrame(large, true) << true;
    // What the player saw: the main window at 170,33; the chat put below
    // it must not slip under it.
    QTest::newRow("1280x1024 as reported") << large << QRect(170, 33, 940, 660) << true;
    // A desktop panel takes the room the chat would need below.
    QTest::newRow("1280x1024 with a panel") << panel << mainFrame(panel, true) << false;
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << mainFrame(QRect(0, 0, 1920, 1080), true) << true;
    QTest::newRow("1920x1080 with a panel") << panelled << mainFrame(panelled, true) << true;
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << mainFrame(QRect(1920, 0, 1280, 1024), true)
                                   << true;
}

void WindowPlacement::chatClearOfTheMainWindow()
{
    // Guards the chat window opening with its top hidden under the main
    // window: below or beside it when the screen has room (shorter or
    // narrower if need be, never below its minimum; the main window right at
    // the top of the screen if that makes the room), wholly on the screen.
    QFETCH(QRect, area);
    QFETCH(QRect, anchor);
    QFETCH(bool, clear);
    // The chat window as it is made: its size, and the least it can take.
    const QSize chat = withFrame(QSize(641, 380), kDecorations);
    const QSize minimum = withFrame(QSize(641, 277), kDecorations);
    const SessionLayout layout = sessionLayout(anchor, kSessionTopGap, chat, minimum, area);
    const QRect& frame = layout.chat;
    QVERIFY(area.contains(layout.main));
    QCOMPARE(layout.main.size(), anchor.size());
    QVERIFY(layout.main.top() <= area.top() + kSessionTopGap);
    QVERIFY(area.contains(frame));
    QVERIFY(frame.width() >= std::min(minimum.width(), area.width()));
    QVERIFY(frame.height() >= std::min(minimum.height(), area.height()));
    QVERIFY(frame.width() <= chat.width() && frame.height() <= chat.height());
    QCOMPARE(!frame.intersects(layout.main), clear);
    if (clear) {
        // Below the main window where it fits there.
        QVERIFY(frame.top() > layout.main.bottom() || frame.left() > layout.main.right()
                || frame.right() < layout.main.left());
    } else {
        // No room anywhere: the whole window, at the bottom of the screen,
        // the main window as high as a session puts it.
        QCOMPARE(frame.size(), chat);
        QCOMPARE(frame.bottom(), area.bottom());
        QCOMPARE(layout.main.top(), area.top() + kSessionTopGap);
    }
}

void WindowPlacement::keptWithinMovesTheLeast()
{
    // Guards a window pushed off the far edge, or a window larger than the
    // screen losing its title bar above the top.
    const QRect area(0, 0, 1280, 1024);
    QCOMPARE(keptWithin(QRect(1000, 900, 400, 300), area), QRect(880, 724, 400, 300));
    QCOMPARE(keptWithin(QRect(-50, -10, 400, 300), area), QRect(0, 0, 400, 300));
    QCOMPARE(keptWithin(QRect(100, 100, 400, 300), area), QRect(100, 100, 400, 300));
    QCOMPARE(keptWithin(QRect(300, 300, 1400, 1100), area).topLeft(), QPoint(0, 0));
}

QTEST_GUILESS_MAIN(WindowPlacement)
#include "tst_window_placement.moc"
