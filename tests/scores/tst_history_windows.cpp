// The History, Replay and Statistics windows on a laptop's 1024x768 screen
// and on a 1280x1024 one (offscreen platform with window frames): each
// wholly on its screen with every column of its lists in sight; and the
// statistics of one or two rounds as figures rather than charts with a
// single dot on a day-long axis.
#include "look/Palette.h"
#include "look/Theme.h"
#include "look/ui/Look.h"
#include "scores/HistoryStore.h"
#include "scores/ui/HistoryWindow.h"
#include "scores/ui/ReplayWindow.h"
#include "scores/ui/StatisticsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTreeView>
#include <QWindow>
#include <QtTest>

using namespace zandle;
using namespace zandle::scores;

namespace {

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

round::Letters lettersOf(const QString& text)
{
    round::Letters board;
    for (int i = 0; i < text.size(); ++i)
        board[std::size_t(i)] = text[i] == u'Q' ? QStringLiteral("QU") : QString(text[i]);
    return board;
}

RecordedPlayer player(const QString& name, bool self, const QStringList& words)
{
    RecordedPlayer p{name, self, 0, {}};
    int second = 3;
    for (const QString& w : words) {
        p.words.append({w, second, round::GameRules::points(w), false});
        p.score += round::GameRules::points(w);
        second += 7;
    }
    return p;
}

// A round of the standard rules started `hoursAgo` hours ago; with
// `players` above one, a multi-player round with long names.
RoundRecord roundOf(int hoursAgo, int players = 1)
{
    RoundRecord r;
    r.rules = round::GameRules::standard();
    r.board = lettersOf(QStringLiteral("CATSQITEDOGREMAN"));
    r.started = QDateTime::currentDateTimeUtc().addSecs(-3600 * qint64(hoursAgo));
    r.lengthSeconds = 180;
    r.playedSeconds = 180;
    r.multiPlayer = players > 1;
    r.players.append(player(QStringLiteral("Margaretha"), true,
                            {QStringLiteral("CATS"), QStringLiteral("DOG"), QStringLiteral("QUIT")}));
    for (int p = 1; p < players; ++p)
        r.players.append(player(QStringLiteral("Bartholomew %1").arg(p), false, {QStringLiteral("QUITE")}));
    r.possibleWords = {QStringLiteral("CAT"), QStringLiteral("CATS"), QStringLiteral("DOG"), QStringLiteral("QUIT"),
                       QStringLiteral("QUITE")};
    r.possiblePoints = 9;
    return r;
}

struct History {
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
    explicit History(int rounds)
    {
        store = std::make_unique<HistoryStore>(dir.filePath(QStringLiteral("history.sqlite")));
        store->open();
        for (int i = 0; i < rounds; ++i)
            store->record(roundOf(rounds - i, i % 3 == 2 ? 6 : 1));
    }
};

// Every column of every list of `window` wholly in its view, none narrower
// than its heading: nothing behind a scroll bar.
QStringList hiddenColumns(QWidget* window)
{
    QStringList hidden;
    for (QTreeView* view : window->findChildren<QTreeView*>()) {
        if (!view->isVisibleTo(window) || !view->model())
            continue;
        const QHeaderView* header = view->header();
        const int room = view->viewport()->width();
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString heading = view->model()->headerData(c, Qt::Horizontal).toString();
            const int needed = header->fontMetrics().horizontalAdvance(heading);
            const int end = header->sectionViewportPosition(c) + header->sectionSize(c);
            if (end > room || header->sectionSize(c) < needed)
                hidden << QStringLiteral("%1 column '%2' ends at %3 of %4 (%5 wide, heading %6)")
                              .arg(view->objectName(), heading)
                              .arg(end)
                              .arg(room)
                              .arg(header->sectionSize(c))
                              .arg(needed);
        }
    }
    return hidden;
}

}  // namespace

class HistoryWindows : public QObject {
    Q_OBJECT
private slots:
    void fitTheScreen_data();
    void fitTheScreen();
    void fewRoundsShowFigures_data();
    void fewRoundsShowFigures();
    void chosenSpeedLooksChosen();
};

void HistoryWindows::fitTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("window");
    for (const QSize& size : {QSize(1024, 768), QSize(1280, 1024)}) {
        for (const char* window : {"history", "replay", "statistics"})
            QTest::addRow("%s at %dx%d", window, size.width(), size.height()) << size << QString::fromLatin1(window);
    }
}

void HistoryWindows::fitTheScreen()
{
    // Guards windows made for a large screen: History almost full-screen on
    // 1280x1024 with its Result column behind a scroll bar, Replay's bottom
    // 15 px off that screen, Statistics taller than a 768-line screen.
    QFETCH(QSize, screen);
    QFETCH(QString, window);
    QScreen* target = screenSized(screen);
    History history(12);
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("owner"));
    owner.resize(760, 560);
    owner.show();
    owner.windowHandle()->setScreen(target);
    owner.move(target->availableGeometry().topLeft() + QPoint(40, 30));
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    std::unique_ptr<QWidget> shown;
    if (window == QLatin1String("history")) {
        shown = std::make_unique<HistoryWindow>(*history.store, [](const round::Challenge&) {}, &owner);
    } else if (window == QLatin1String("replay")) {
        shown = std::make_unique<ReplayWindow>(roundOf(1, 10), &owner);
    } else {
        shown = std::make_unique<StatisticsWindow>(*history.store, &owner);
    }
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QRect area = target->availableGeometry();
    const QRect frame = shown->frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(describe(frame) + QStringLiteral(" on ") + describe(area)));
    const QStringList hidden = hiddenColumns(shown.get());
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QStringLiteral("; "))));
    // Nothing drawn smaller than it needs: the layout's least size fits too.
    QVERIFY2(shown->size().expandedTo(shown->minimumSizeHint()) == shown->size(),
             qPrintable(QStringLiteral("%1x%2 below its least %3x%4")
                            .arg(shown->width())
                            .arg(shown->height())
                            .arg(shown->minimumSizeHint().width())
                            .arg(shown->minimumSizeHint().height())));
}

void HistoryWindows::fewRoundsShowFigures_data()
{
    QTest::addColumn<int>("rounds");
    QTest::addColumn<bool>("charts");
    QTest::newRow("one round") << 1 << false;
    QTest::newRow("two rounds") << 2 << false;
    QTest::newRow("three rounds") << 3 << true;
}

void HistoryWindows::fewRoundsShowFigures()
{
    // Guards Round Statistics of one round drawn as a single dot on a
    // 24-hour axis with odd ticks: below three rounds each round's figures
    // are listed instead, and the charts come with the third.
    QFETCH(int, rounds);
    QFETCH(bool, charts);
    History history(rounds);
    StatisticsWindow window(*history.store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int chartsShown = 0;
    for (QChartView* view : window.findChildren<QChartView*>())
        chartsShown += view->isVisibleTo(&window) ? 1 : 0;
    QCOMPARE(chartsShown > 0, charts);
    auto* figures = window.findChild<QLabel*>(QStringLiteral("roundFigures"));
    QVERIFY(figures);
    QCOMPARE(figures->isVisibleTo(&window), !charts);
    if (!charts) {
        // Each round by its score and words (a single-player round of CATS, DOG and QUIT).
        QCOMPARE(figures->text().count(QStringLiteral("5 points")), rounds);
        QCOMPARE(figures->text().count(QStringLiteral("3 words")), rounds);
    }
}

void HistoryWindows::chosenSpeedLooksChosen()
{
    // Guards replay speed buttons whose checked one looked like the others:
    // the chosen speed is drawn unlike the rest in every theme.
    look::Look look;
    for (look::Theme theme : look::kThemes) {
        look.setTheme(theme);
        ReplayWindow window(roundOf(1));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<QAbstractButton*> speeds;
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
            if (b->objectName().startsWith(QLatin1String("speed")))
                speeds << b;
        }
        QCOMPARE(speeds.size(), 3);
        QAbstractButton* chosen = nullptr;
        QAbstractButton* other = nullptr;
        for (QAbstractButton* b : speeds)
            (b->isChecked() ? chosen : other) = b;
        QVERIFY(chosen && other);
        const QImage a = chosen->grab().toImage();
        const QImage b = other->grab().toImage();
        // The buttons' faces away from the caption: their fill.
        const QColor chosenFill = a.pixelColor(4, a.height() / 2);
        const QColor otherFill = b.pixelColor(4, b.height() / 2);
        // Unlike the others at a glance (the same fill was 1:1); its edge and
        // text come in the selection's colours too.
        const double ratio = look::contrastRatio(chosenFill, otherFill);
        QVERIFY2(ratio >= 1.5, qPrintable(QStringLiteral("%1: %2 against %3, %4:1")
                                              .arg(look::themeCaption(theme), chosenFill.name(),
                                                   otherFill.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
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
    HistoryWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_windows.moc"
