// All Words and the chat window placed by the real program on two screens
// side by side, 1024x768 and 1280x1024, with window frames (offscreen
// platform, geometry only): beside or clear of the main window where the
// screen has room, and always wholly on the main window's screen.
#include "GameFixture.h"
#include "MainWindowHandles.h"

#include "app/AllWordsView.h"
#include "app/MultiPlayerMenu.h"
#include "lobby/ui/HostWindow.h"
#include "multiplayer/ui/Chat.h"
#include "multiplayer/ui/SessionWindows.h"
#include "tests/net/LobbyWindowControls.h"

#include <QFile>
#include <QScreen>
#include <QTemporaryFile>
#include <QWindow>

using namespace zandle_test;

namespace {

// The screen of that size (the platform lists them in an order of its own).
QScreen* screenSized(const QSize& size)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().size() == size)
            return screen;
    }
    qFatal("no %dx%d screen", size.width(), size.height());
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Puts the main window on `screen`, centred as at start-up.
void moveToScreen(Game& game, QScreen* screen)
{
    game.w()->windowHandle()->setScreen(screen);
    game.w()->move(screen->availableGeometry().topLeft());
    game.w()->centreOnScreen();
}

}  // namespace

class WindowPlacementScreens : public QObject {
    Q_OBJECT
private slots:
    void allWords_data();
    void allWords();
    void chat_data();
    void chat();
};

void WindowPlacementScreens::allWords_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1280x1024") << QSize(1280, 1024);
}

void WindowPlacementScreens::allWords()
{
    // Guards All Words opening with its edge past its screen (2 px off a
    // 1280x1024 screen), or on the neighbouring screen.
    QFETCH(QSize, screen);
    QScreen* target = screenSized(screen);
    Game game;
    QVERIFY(game.start());
    moveToScreen(game, target);
    game.startRoundWithKnownBoard();
    QTest::mouseClick(handles::endRoundButton(game.w()), Qt::LeftButton);
    QTRY_VERIFY(game.copy->allWords()->isAvailable());
    game.copy->allWords()->show();
    app::AllWordsWindow* window = game.copy->allWords()->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect area = target->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QRect main = game.w()->frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(describe(frame) + QStringLiteral(" on ") + describe(area)));
    const bool room = area.right() - main.right() >= frame.width() || main.left() - area.left() >= frame.width();
    QCOMPARE(frame.intersects(main), !room);
}

void WindowPlacementScreens::chat_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("clear");
    QTest::newRow("1024x768") << QSize(1024, 768) << false;
    QTest::newRow("1280x1024") << QSize(1280, 1024) << true;
}

void WindowPlacementScreens::chat()
{
    // Guards the chat window opening with its top under the main window
    // (1280x1024: main window at 170,33, chat at 335,644): clear of it where
    // the screen has room, kept above it where not, on the same screen.
    QFETCH(QSize, screen);
    QFETCH(bool, clear);
    QScreen* target = screenSized(screen);
    Game game;
    QVERIFY(game.start());
    moveToScreen(game, target);
    onModal<lobby::HostWindow>([](lobby::HostWindow* window) {
        playerNameEdit(*window)->setText(QStringLiteral("ann"));
        QTest::mouseClick(okButton(*window), Qt::LeftButton);
    });
    handles::multiPlayerAction(game.w(), 1)->trigger();
    QVERIFY(game.copy->session.multiPlayer);
    QWidget* chat = game.copy->multiPlayer()->windows()->chat();
    QVERIFY(QTest::qWaitForWindowExposed(chat));
    const QRect area = target->availableGeometry();
    const QRect frame = chat->frameGeometry();
    const QRect main = game.w()->frameGeometry();
    const QString where = describe(frame) + QStringLiteral(" beside ") + describe(main) + QStringLiteral(" on ")
                          + describe(area) + QStringLiteral(", least ") + QStringLiteral("%1x%2")
                              .arg(chat->minimumSizeHint().width()).arg(chat->minimumSizeHint().height());
    QVERIFY2(area.contains(frame), qPrintable(where));
    QVERIFY2(area.contains(main), qPrintable(where));
    QVERIFY2(frame.intersects(main) != clear, qPrintable(where));
    QCOMPARE(chat->windowHandle()->transientParent(), game.w()->windowHandle());
    game.copy->exitProgram();
}

int main(int argc, char** argv)
{
    // Two screens side by side, and windows with frames.
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/zandle-screens-XXXXXX.json"));
    if (!config.open())
        return 2;
    config.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
        {"name": "large", "x": 1024, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    WindowPlacementScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_placement_screens.moc"
