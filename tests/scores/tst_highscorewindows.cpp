// The end-of-round window and the high-score table window, driven through
// their real controls offscreen; message boxes and sounds are captured.

#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "scores/HighScoreTable.h"
#include "scores/ui/HighScoreWindow.h"
#include "scores/ui/NewHighScoreWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

using namespace zandle::scores;
using namespace zandle::platform;

namespace {

// A minimal PCM wave file the sound board accepts.
QByteArray tinyWave()
{
    // Builds the wave in memory using the standard RIFF layout, with every number little-endian.
    // The RIFF size 36 + 4 = 40 is the 48-byte file minus the 8-byte RIFF header. The fmt chunk is
    // PCM, one channel, 8000 Hz, 16000 bytes per second (8000 × 2), 2-byte blocks and 16 bits. The
    // data chunk holds 4 bytes: two silent samples.
    QByteArray w;
    auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&](quint16 v) { w += char(v & 0xff); w += char(v >> 8); };
    w += "RIFF"; u32(36 + 4); w += "WAVE";
    w += "fmt "; u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    w += "data"; u32(4); u16(0); u16(0);
    return w;
}

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes the bytes replace any earlier content. A failed open records a test failure and
// returns from this helper without writing.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Fixed day fed to the entry window's date source, so written records carry a known date field
// instead of the clock's.
const QDate kDay(2024, 3, 7);

// One running copy's high-score parts with every box and sound recorded.
struct Rig {
    // Declared before table and sound, because members are built in declaration order and both
    // constructors take paths inside this directory.
    QTemporaryDir dir;
    HighScoreTable table;
    Dialogs dialogs;
    SoundBoard sound;
    // Built last in the constructor, after the table, dialogs and sound it takes by reference
    // exist and the sound board is configured.
    std::unique_ptr<HighScoreWindow> hscores;
    // Every message box request, in the order asked.
    QList<MessageRequest> boxes;
    // Each queued answer is used once, from the front. Tests that expect a question fill this
    // before pressing the button.
    std::deque<MsgResult> answers;  // next answers; OK when empty
    QList<SoundEvent> sounds;
    // Timer setting, word count, points and words. The cleaned-name test shows these become the
    // "Extended*3*25*" part of the stored record.
    RoundResult round{QStringLiteral("Extended"), 3, 25, {"TREE", "ANT", "MOSS"}};

    // The table file is "hscores" in the temporary directory. The sound board's folder is that
    // directory with a trailing slash, so file names are appended directly.
    Rig() : table(dir.filePath("hscores")), sound(dir.path() + "/")
    {
        // Both wave files the windows play are written before any window exists: Wave6 as the
        // click and Wave7 as the activation sound.
        for (const char* name : {"Wave6.wav", "Wave7.wav"})
            writeBytes(dir.filePath(QString::fromLatin1(name)), tinyWave());
        // Output is forced to count as present, so which events are recorded does not depend on
        // the machine running the tests.
        sound.setOutputPresentOverride(true);
        sound.setListener([this](const SoundEvent& e) { sounds << e; });
        // Boxes are never shown. Each is recorded and answered from the queue, or with Ok once the
        // queue is empty.
        dialogs.setInterceptor([this](const MessageRequest& r) {
            boxes << r;
            if (answers.empty())
                return MsgResult::Ok;
            const MsgResult a = answers.front();
            answers.pop_front();
            return a;
        });
        hscores = std::make_unique<HighScoreWindow>(table, dialogs, sound);
    }

    QString path() const { return table.filePath(); }
    // Builds the expected event for a wave file in the rig's folder, for comparison against the
    // recorded ones.
    SoundEvent wave(const char* file, int slot, int level) const
    {
        return SoundEvent{SoundEvent::Kind::Wave, dir.filePath(QString::fromLatin1(file)), slot, level};
    }
    // The expected click: Wave6.wav on slot 3 at level 0, as recorded for button and row presses.
    SoundEvent click() const { return wave("Wave6.wav", 3, 0); }
    static SoundEvent beep() { return SoundEvent{SoundEvent::Kind::Beep, {}, 0, 0}; }

    // Looks up a child by object name. A miss logs the name and returns nullptr, so a later
    // failure can be traced to the missing control.
    template <typename T> T* find(QWidget* in, const QString& name) const
    {
        auto* w = in->findChild<T*>(name);
        if (!w)
            qWarning("no %s", qPrintable(name));
        return w;
    }
    QLabel* label(const QString& name) const { return find<QLabel>(hscores.get(), name); }
    QListWidget* list(const QString& name) const { return find<QListWidget>(hscores.get(), name); }
    QWidget* wordPanel() const { return find<QWidget>(hscores.get(), "wordPanel"); }

    // Fills the file with ten rows: slot i named "P<i>", 100 - 10 i points.
    void sampleTable(const QStringList& slotOneWords = {"TREE", "ANT", "MOSS"})
    {
        // Each row is added with points 100 - 10 i, from slot 10 (0 points) up to slot 1 (90
        // points). For example, slot 4 holds "P4" with 60 points and the single word "W4", which
        // the row-switch check relies on.
        QVERIFY(table.createHighScoreFile());
        for (int i = 10; i >= 1; --i) {
            // Only slot 1 gets the caller's words. The word count stored is the list's length, so
            // an empty list stores 0.
            const QStringList words = i == 1 ? slotOneWords : QStringList{QStringLiteral("W%1").arg(i)};
            QVERIFY(table.addHighScore(QStringLiteral("P%1").arg(i),
                                       RoundResult{"Normal", int(words.size()), 100 - 10 * i, words}, kDay));
        }
        // Reloads so the table's in-memory rows match the file just written.
        QVERIFY(table.loadHighScores());
    }
};

// Item texts in display order, so unsorted and sorted lists can be compared exactly.
QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Centre of the available area on the widget's own screen, the reference for the centring check.
QPoint screenCentre(QWidget* w)
{
    return w->screen()->availableGeometry().center();
}

}  // namespace

class HighScoreWindowsTest : public QObject {
    Q_OBJECT

private:
    // The round getter reads rig.round at the moment "Add Me!" runs, so a test may change the
    // round after the window is built. The date source pins the record date to kDay.
    std::unique_ptr<NewHighScoreWindow> entryWindow(Rig& rig)
    {
        auto w = std::make_unique<NewHighScoreWindow>(rig.table, *rig.hscores, rig.dialogs, rig.sound,
                                                      [&rig] { return rig.round; });
        w->setDateSource([] { return kDay; });
        return w;
    }
    // Lookup by object name, without the rig's warning.
    static QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }
    // "Text1" is the name entry box.
    static QLineEdit* nameBox(QWidget* w) { return w->findChild<QLineEdit*>("Text1"); }

    // Presses "Add Me!" and, inside the table window's modal loop, records what it
    // shows and leaves it with "Exit High Scores".
    struct TableSeen {
        bool shown = false;
        int highlighted = 0;
        bool wide = false;
        QStringList found, sorted;
    };
    // The "Add Me!" click blocks inside the table window's modal loop, so a zero-interval timer is
    // the only code that runs there. It inspects the window and presses Exit, which lets the click
    // return. The timer is a local, so it stops when this function returns even if the window
    // never opened.
    TableSeen addMe(Rig& rig, QWidget* entry)
    {
        TableSeen seen;
        // Acts once the table window's modal loop runs (events are also let
        // through once just before it opens, when it is not shown yet).
        QTimer watcher;
        watcher.setInterval(0);
        // Using the table window as context ties the connection to that window's lifetime.
        QObject::connect(&watcher, &QTimer::timeout, rig.hscores.get(), [&] {
            // Skips the pass before the window is shown, which would otherwise record empty lists.
            if (!rig.hscores->isVisible())
                return;
            // Stopped before pressing Exit, so the handler cannot run again while the window
            // closes.
            watcher.stop();
            seen.shown = QApplication::activeModalWidget() == rig.hscores.get();
            seen.highlighted = rig.hscores->highlightedSlot();
            seen.wide = rig.wordPanel()->isVisible();
            seen.found = items(rig.list("HiSc"));
            seen.sorted = items(rig.list("HiScSorted"));
            // "Command11" is "Exit High Scores".
            QTest::mouseClick(button(rig.hscores.get(), "Command11"), Qt::LeftButton);
        });
        watcher.start();
        QTest::mouseClick(button(entry, "Command3"), Qt::LeftButton);
        return seen;
    }

private slots:
    // A first start-up with no file creates it and fills all ten rows with the empty placeholders,
    // without any message box.
    void startUpCreatesTheFileAndShowsEmptyRows()
    {
        Rig rig;
        rig.hscores->startUp();
        QVERIFY(rig.boxes.isEmpty());
        QVERIFY(QFile::exists(rig.path()));
        QCOMPARE(rig.hscores->windowTitle(), QStringLiteral("Zandle Word Game - High Scores"));
        const QStringList ranks{"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th"};
        for (int i = 1; i <= 10; ++i) {
            const QString n = QString::number(i);
            QCOMPARE(rig.label("Slot" + n)->text(), ranks[i - 1]);
            QCOMPARE(rig.label("HSname" + n)->text(), QStringLiteral("-Empty-"));
            QCOMPARE(rig.label("HSdate" + n)->text(), QStringLiteral("00/00/00"));
            QCOMPARE(rig.label("HStimer" + n)->text(), QStringLiteral("---"));
            QCOMPARE(rig.label("HSwords" + n)->text(), QStringLiteral("0"));
            QCOMPARE(rig.label("HSpoints" + n)->text(), QStringLiteral("0"));
            QCOMPARE(rig.label("Label13_" + n)->text(), QStringLiteral("pts"));
            // Every label of a row carries the same tooltip, since any of them can be clicked to
            // choose the row.
            for (const char* part : {"Slot", "HSname", "HSdate", "HStimer", "HSwords", "HSpoints", "Label13_"})
                QCOMPARE(rig.label(QLatin1String(part) + n)->toolTip(), QStringLiteral("Click for word list"));
        }
        QStringList headers;
        // Headers are found by object-name prefix. Both lists are sorted, so the check ignores the
        // order in which children are returned.
        for (QLabel* l : rig.hscores->findChildren<QLabel*>(QRegularExpression("^Header")))
            headers << l->text();
        headers.sort();
        QStringList expected{"Rank", "Player's Name", "Date", "Timer Setting", "# Words", "Score"};
        expected.sort();
        QCOMPARE(headers, expected);
        QCOMPARE(rig.hscores->currentWidth(), HighScoreWindow::Width::Narrow);
        QCOMPARE(rig.hscores->highlightedSlot(), 0);
    }

    // Each case breaks the file at a different stage. lastLine is the step the reader reached,
    // shown as the last \r-separated line of the box.
    void brokenFileAtStartUpShowsOneBoxAndGoesOn_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("empty") << QByteArray() << "Process - Retrieving lowest high score";
        QTest::newRow("first value not a number") << QByteArray("abc\r\n") << "Process - Retrieving lowest high score";
        // One name row out of ten makes the read fail while retrieving names.
        QTest::newRow("cut in the names") << QByteArray("0\r\n-Empty-*00/00/00*---*0*0*\r\n")
                                          << "Process - Retrieving Names";
        // Ten valid name rows followed by only two points lines make the read fail while
        // retrieving points.
        QByteArray cutPoints = "0\r\n";
        for (int i = 0; i < 10; ++i)
            cutPoints += "-Empty-*00/00/00*---*0*0*\r\n";
        cutPoints += "0\r\n0\r\n";
        QTest::newRow("cut in the points") << cutPoints << "Process - Retrieving Points";
    }

    void brokenFileAtStartUpShowsOneBoxAndGoesOn()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, lastLine);
        Rig rig;
        writeBytes(rig.path(), content);
        rig.hscores->startUp();

        // Start-up reports one box even when the failure is deep in the file, then carries on with
        // a lowest score of 0.
        QCOMPARE(rig.boxes.size(), 1);
        const MessageRequest box = rig.boxes.first();
        QCOMPARE(box.title, QStringLiteral("Zandle Word Game"));
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QVERIFY(box.text.startsWith("There was an error reading the High Scores file.\rIt might be corrupted."));
        QCOMPARE(box.text.split('\r').last(), lastLine);
        // Lines in the box are separated by \r only.
        QVERIFY(!box.text.contains('\n'));
        QCOMPARE(rig.table.lowestHighScore(), qint16(0));
        QCOMPARE(readBytes(rig.path()), content);  // nothing is overwritten behind the player's back

        // The program goes on, and clearing repairs the file.
        rig.hscores->show();
        // Answering No to "Retain 1st Place Score?" clears every row. The re-read through a fresh
        // table then shows the rewritten file parses again.
        rig.answers = {MsgResult::No};
        QTest::mouseClick(button(rig.hscores.get(), "Command12"), Qt::LeftButton);
        QCOMPARE(rig.boxes.size(), 2);
        QCOMPARE(rig.boxes.last().text, QStringLiteral("Retain 1st Place Score?"));
        QCOMPARE(rig.label("HSname1")->text(), QStringLiteral("-Empty-"));
        HighScoreTable reread(rig.path());
        QVERIFY(reread.readLowestHighScore());
        QVERIFY(reread.loadHighScores());
    }

    void windowBecomingActiveSounds_data()
    {
        QTest::addColumn<bool>("soundOn");
        QTest::newRow("sound on: Wave7") << true;
        QTest::newRow("sound off: beep") << false;
    }

    // Every activation of the entry window plays the sound again: Wave7 on slot 6 at level -200
    // when sound is on, and a beep when it is off. Hiding and showing again adds a second
    // identical event.
    void windowBecomingActiveSounds()
    {
        QFETCH(bool, soundOn);
        Rig rig;
        rig.sound.setEnabled(soundOn);
        auto w = entryWindow(rig);
        w->show();
        const SoundEvent expected = soundOn ? rig.wave("Wave7.wav", 6, -200) : Rig::beep();
        QCOMPARE(rig.sounds, QList<SoundEvent>{expected});
        w->hide();
        w->show();
        QCOMPARE(rig.sounds, (QList<SoundEvent>{expected, expected}));
    }

    void firstRoundOpensShortAndEmptyNameOnlyBeeps()
    {
        Rig rig;
        rig.hscores->startUp();
        const QByteArray before = readBytes(rig.path());
        auto w = entryWindow(rig);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->findChild<QLabel*>("Label1")->text(),
                 QStringLiteral("You got a high score!  Do you want it added to the HIGH SCORE list?"));
        QCOMPARE(w->findChild<QLabel*>("Label2")->text(), QStringLiteral("Enter your name >"));
        QCOMPARE(button(w.get(), "Command1")->text(), QStringLiteral("Yes"));
        QCOMPARE(button(w.get(), "Command2")->text(), QStringLiteral("No"));
        QCOMPARE(button(w.get(), "Command3")->text(), QStringLiteral("Add Me!"));

        // The first qualifying round opens short, with the name box and "Add Me!" hidden until
        // "Yes" is pressed.
        QVERIFY(!w->isTall());
        QVERIFY(!nameBox(w.get())->isVisible());
        QVERIFY(!button(w.get(), "Command3")->isVisible());
        QVERIFY(button(w.get(), "Command1")->isEnabled());
        const int shortHeight = w->height();

        rig.sounds.clear();
        QTest::mouseClick(button(w.get(), "Command1"), Qt::LeftButton);
        QCOMPARE(rig.sounds, QList<SoundEvent>{rig.click()});
        QVERIFY(w->isTall());
        QVERIFY(w->height() > shortHeight);
        QVERIFY(nameBox(w.get())->isVisible());
        QVERIFY(button(w.get(), "Command3")->isVisible());
        QCOMPARE(w->focusWidget(), nameBox(w.get()));

        rig.sounds.clear();
        QTest::mouseClick(button(w.get(), "Command3"), Qt::LeftButton);
        // An empty name yields the button click then a beep. The window stays open with focus back
        // in the name box, and nothing is written or shown.
        QCOMPARE(rig.sounds, (QList<SoundEvent>{rig.click(), Rig::beep()}));
        QCOMPARE(w->focusWidget(), nameBox(w.get()));
        QVERIFY(w->isVisible());
        QVERIFY(rig.boxes.isEmpty());
        QVERIFY(!rig.hscores->isVisible());
        QCOMPARE(readBytes(rig.path()), before);
    }

    void noWritesNothing()
    {
        Rig rig;
        rig.sampleTable();
        QVERIFY(rig.table.readLowestHighScore());
        const QByteArray before = readBytes(rig.path());
        const qint16 lowest = rig.table.lowestHighScore();
        auto w = entryWindow(rig);
        w->show();
        QTest::mouseClick(button(w.get(), "Command1"), Qt::LeftButton);
        QTest::keyClicks(nameBox(w.get()), "Ann");
        rig.sounds.clear();
        // "No" closes the window without writing, even with a name typed.
        QTest::mouseClick(button(w.get(), "Command2"), Qt::LeftButton);
        QCOMPARE(rig.sounds, QList<SoundEvent>{rig.click()});
        QVERIFY(!w->isVisible());
        QCOMPARE(readBytes(rig.path()), before);
        QCOMPARE(rig.table.lowestHighScore(), lowest);
        QVERIFY(!rig.hscores->isVisible());
    }

    void addMeEntersTheRoundAndShowsItInTheTable()
    {
        Rig rig;
        // Slot 1 is stored with the single word "X", so the table's word panel can only show TREE,
        // ANT and MOSS if it lists the new entry's words.
        rig.sampleTable({"X"});
        auto w = entryWindow(rig);
        QSignalSpy added(w.get(), &NewHighScoreWindow::entryAdded);
        w->show();
        QTest::mouseClick(button(w.get(), "Command1"), Qt::LeftButton);
        QTest::keyClicks(nameBox(w.get()), "Ann Lee");
        rig.round = RoundResult{"Extended", 3, 85, {"TREE", "ANT", "MOSS"}};

        const TableSeen seen = addMe(rig, w.get());
        QVERIFY(seen.shown);
        // With rows at 90, 80, …, 0, a round of 85 lands in slot 2 and pushes P2 to slot 3.
        QCOMPARE(seen.highlighted, 2);  // 85 sits between 90 and 80
        QVERIFY(seen.wide);
        // The new row is highlighted and its words are listed, first in round order and then
        // alphabetised in the sorted list.
        QCOMPARE(seen.found, (QStringList{"TREE", "ANT", "MOSS"}));
        QCOMPARE(seen.sorted, (QStringList{"ANT", "MOSS", "TREE"}));
        QVERIFY(rig.boxes.isEmpty());

        QVERIFY(!w->isVisible());
        QVERIFY(!rig.hscores->isVisible());
        // entryAdded fires once, carrying the slot the entry took.
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.first().first().toInt(), 2);
        QCOMPARE(rig.label("HSname2")->text(), QStringLiteral("Ann Lee"));
        QCOMPARE(rig.label("HStimer2")->text(), QStringLiteral("Extended"));
        QCOMPARE(rig.label("HSpoints2")->text(), QStringLiteral("85"));
        QCOMPARE(rig.label("HSname3")->text(), QStringLiteral("P2"));
        // The old slot 10 with 0 points is dropped. Slot 10 is now P9 at 10 points, which becomes
        // the lowest score.
        QCOMPARE(rig.table.lowestHighScore(), qint16(10));  // old slot 10 (0 points) dropped
        // Exit left it narrow and without highlight for the next opening.
        QCOMPARE(rig.hscores->currentWidth(), HighScoreWindow::Width::Narrow);
        QCOMPARE(rig.hscores->highlightedSlot(), 0);

        // The next qualifying round: tall at once, the name kept, "Add Me!" ready.
        rig.sounds.clear();
        // After a successful entry, the next activation starts tall with the name kept, "Yes"
        // disabled and focus on "Add Me!", so only one click is needed.
        w->show();
        QVERIFY(w->isTall());
        QCOMPARE(nameBox(w.get())->text(), QStringLiteral("Ann Lee"));
        QVERIFY(!button(w.get(), "Command1")->isEnabled());
        QVERIFY(button(w.get(), "Command3")->isVisible());
        QCOMPARE(w->focusWidget(), button(w.get(), "Command3"));
        QCOMPARE(rig.sounds, QList<SoundEvent>{rig.wave("Wave7.wav", 6, -200)});

        // A round without words, to check that the word list empties.
        rig.round = RoundResult{"Quickie", 0, 85, {}};
        const TableSeen again = addMe(rig, w.get());
        // A tie with an earlier 85 places the newer entry above it, so the earlier one moves to
        // slot 3.
        QCOMPARE(again.highlighted, 2);  // the same score goes above the older one
        QCOMPARE(again.found, QStringList{});
        QCOMPARE(rig.label("HStimer2")->text(), QStringLiteral("Quickie"));
        QCOMPARE(rig.label("HStimer3")->text(), QStringLiteral("Extended"));
    }

    void typedNameIsCleanedForTheFile()
    {
        Rig rig;
        rig.hscores->startUp();
        auto w = entryWindow(rig);
        w->show();
        QTest::mouseClick(button(w.get(), "Command1"), Qt::LeftButton);
        // While typing, the leading space, the quote, the asterisk and the comma are dropped, and
        // the trailing space is kept. The asterisk is the record's field separator, as the stored
        // record shows.
        QTest::keyClicks(nameBox(w.get()), " \"Ann*, Lee ");
        QCOMPARE(nameBox(w.get())->text(), QStringLiteral("Ann Lee "));
        addMe(rig, w.get());
        // "Add Me!" trims the trailing space, both in the box and in the stored name.
        QCOMPARE(nameBox(w.get())->text(), QStringLiteral("Ann Lee"));
        QCOMPARE(rig.table.record(1), QStringLiteral("Ann Lee*03/07/24*Extended*3*25*"));
    }

    void failedEntryKeepsTheWindowOpen()
    {
        Rig rig;
        rig.hscores->startUp();
        // Replaces the file created at start-up, so the entry fails when it reads the table.
        writeBytes(rig.path(), "0\r\nbroken\r\n");
        auto w = entryWindow(rig);
        w->show();
        QTest::mouseClick(button(w.get(), "Command1"), Qt::LeftButton);
        QTest::keyClicks(nameBox(w.get()), "Ann");
        bool tableShown = false;
        // If the table window opened, this timer hides it so the blocked click can return and the
        // test can report it.
        QTimer watcher;  // would end the table window's loop if it wrongly opened
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, rig.hscores.get(), [&] {
            if (rig.hscores->isVisible()) {
                tableShown = true;
                rig.hscores->hide();
            }
        });
        watcher.start();
        QTest::mouseClick(button(w.get(), "Command3"), Qt::LeftButton);
        watcher.stop();
        QCOMPARE(rig.boxes.size(), 1);
        QCOMPARE(rig.boxes.first().title, QStringLiteral("Vantry"));
        QCOMPARE(rig.boxes.first().buttons, MsgButtons::Ok);
        // The box has four \r-separated lines.
        QCOMPARE(rig.boxes.first().text.split('\r').size(), 4);
        QVERIFY(rig.boxes.first().text.startsWith("There was an error reading the High Scores file.\rYou can fix"));
        // On failure the entry window stays open, nothing is highlighted and the broken file is
        // left as it was.
        QVERIFY(w->isVisible());
        QVERIFY(!tableShown);
        QCOMPARE(rig.hscores->highlightedSlot(), 0);
        QCOMPARE(readBytes(rig.path()), QByteArray("0\r\nbroken\r\n"));
    }

    void titleBarCloseDiscardsTheWindow()
    {
        Rig rig;
        rig.hscores->startUp();
        const QByteArray before = readBytes(rig.path());
        // Closing from the title bar schedules the window for deletion, so it is released from the
        // unique_ptr and watched through a QPointer. Keeping ownership would delete it a second
        // time.
        QPointer<NewHighScoreWindow> w = entryWindow(rig).release();
        QSignalSpy discarded(w.data(), &NewHighScoreWindow::discarded);
        w->show();
        QTest::mouseClick(button(w, "Command1"), Qt::LeftButton);
        QTest::keyClicks(nameBox(w), "Ann");
        rig.sounds.clear();
        QVERIFY(w->close());
        QCOMPARE(discarded.count(), 1);
        QVERIFY(rig.sounds.isEmpty());
        // Runs the pending deferred deletion, which nulls the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QCOMPARE(readBytes(rig.path()), before);

        // The next one starts short with an empty name.
        auto next = entryWindow(rig);
        next->show();
        QVERIFY(!next->isTall());
        QVERIFY(nameBox(next.get())->text().isEmpty());
        QVERIFY(button(next.get(), "Command1")->isEnabled());
    }

    void choosingARowHighlightsItAndListsItsWords_data()
    {
        QTest::addColumn<QStringList>("slotOneWords");  // empty list: keep the never-used "*"
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("sorted");
        QTest::addColumn<QString>("rules");   // the rules key of the table shown; empty: the standard ones
        // The rank, name and "pts" labels of row 1 are each clicked, to show that any label of the
        // row chooses it.
        QTest::newRow("three words, rank panel") << QStringList{"TREE", "ANT", "MOSS"} << "Slot1"
                                                 << QStringList{"TREE", "ANT", "MOSS"}
                                                 << QStringList{"ANT", "MOSS", "TREE"} << QString();
        QTest::newRow("three words, name") << QStringList{"TREE", "ANT", "MOSS"} << "HSname1"
                                           << QStringList{"TREE", "ANT", "MOSS"}
                                           << QStringList{"ANT", "MOSS", "TREE"} << QString();
        QTest::newRow("three words, pts") << QStringList{"TREE", "ANT", "MOSS"} << "Label13_1"
                                          << QStringList{"TREE", "ANT", "MOSS"}
                                          << QStringList{"ANT", "MOSS", "TREE"} << QString();
        QTest::newRow("saved without words") << QStringList{} << "HSpoints1" << QStringList{} << QStringList{}
                                             << QString();
        // A German table sorts as German does: Ä beside A, Ö beside O.
        QTest::newRow("German words") << QStringList{"ZUG", "ÖFEN", "BAUM", "ÄRA"} << "Slot1"
                                      << QStringList{"ZUG", "ÖFEN", "BAUM", "ÄRA"}
                                      << QStringList{"ÄRA", "BAUM", "ÖFEN", "ZUG"} << "4x4-3-timed-de";
    }

    void choosingARowHighlightsItAndListsItsWords()
    {
        QFETCH(QStringList, slotOneWords);
        QFETCH(QString, clicked);
        QFETCH(QStringList, found);
        QFETCH(QStringList, sorted);
        QFETCH(QString, rules);
        Rig rig;
        rig.sampleTable(slotOneWords);
        // Without a rules key the table keeps the standard rules.
        if (!rules.isEmpty())
            rig.hscores->setRuleSets({{rules, rules}}, rules);
        rig.hscores->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.hscores.get()));
        const int narrowWidth = rig.hscores->width();

        rig.sounds.clear();
        QTest::mouseClick(rig.label(clicked), Qt::LeftButton);
        QCOMPARE(rig.sounds, QList<SoundEvent>{rig.click()});
        QCOMPARE(rig.hscores->highlightedSlot(), 1);
        auto* hiLiter = rig.hscores->findChild<QFrame*>("HiLiter");
        QVERIFY(hiLiter->isVisible());
        // The highlight frame's rectangle in window coordinates must cover every row-1 label and
        // miss the centres of row-2 labels.
        const QRect mark(hiLiter->mapTo(rig.hscores.get(), QPoint(0, 0)), hiLiter->size());
        for (const char* part : {"Slot1", "HSname1", "HSpoints1", "Label13_1"}) {
            QLabel* l = rig.label(part);
            QVERIFY(mark.contains(QRect(l->mapTo(rig.hscores.get(), QPoint(0, 0)), l->size())));
        }
        for (const char* part : {"Slot2", "HSname2"}) {
            QLabel* l = rig.label(part);
            QVERIFY(!mark.contains(l->mapTo(rig.hscores.get(), l->rect().center())));
        }

        QCOMPARE(rig.hscores->currentWidth(), HighScoreWindow::Width::Wide);
        QVERIFY(rig.wordPanel()->isVisible());
        // Choosing a row widens the window to show the word panel, with the unsorted list visible
        // first.
        QVERIFY(rig.hscores->width() > narrowWidth);
        QVERIFY(rig.list("HiSc")->isVisible());
        QVERIFY(!rig.list("HiScSorted")->isVisible());
        QCOMPARE(items(rig.list("HiSc")), found);

        auto* check = rig.hscores->findChild<QCheckBox*>("SSCheck1");
        QCOMPARE(check->text(), QStringLiteral("Sorted (Alphabetized)"));
        // The check box swaps which of the two lists is visible. It does not reorder a single
        // list.
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(!rig.list("HiSc")->isVisible());
        QVERIFY(rig.list("HiScSorted")->isVisible());
        QCOMPARE(items(rig.list("HiScSorted")), sorted);

        // Another row replaces the list and moves the highlight.
        QTest::mouseClick(rig.label("HSdate4"), Qt::LeftButton);
        // The sorted view stays selected across rows, so row 4's only word "W4" appears in the
        // sorted list.
        QCOMPARE(rig.hscores->highlightedSlot(), 4);
        QCOMPARE(items(rig.list("HiScSorted")), QStringList{"W4"});
    }

    void neverUsedSlotShowsOneEmptyLine()
    {
        Rig rig;
        rig.hscores->startUp();
        rig.hscores->show();
        QTest::mouseClick(rig.label("HSname7"), Qt::LeftButton);
        // A never-used slot lists one empty line rather than no lines.
        QCOMPARE(items(rig.list("HiSc")), QStringList{QString()});
        QCOMPARE(rig.hscores->highlightedSlot(), 7);
    }

    void widthsAreCentredAndFitTheScreen()
    {
        Rig rig;
        rig.sampleTable();
        rig.hscores->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.hscores.get()));
        // Wide, then narrow, then wide again, checks that each resize re-centres the window rather
        // than only the first.
        for (auto width : {HighScoreWindow::Width::Wide, HighScoreWindow::Width::Narrow,
                           HighScoreWindow::Width::Wide}) {
            rig.hscores->sizeHighScoreWindow(width);
            QCOMPARE(rig.wordPanel()->isVisible(), width == HighScoreWindow::Width::Wide);
            const QPoint off = rig.hscores->frameGeometry().center() - screenCentre(rig.hscores.get());
            // Allows two pixels of rounding in the centre. The frame must fit within 1024 × 768.
            QVERIFY2(off.manhattanLength() <= 2, qPrintable(QString("off centre by %1,%2").arg(off.x()).arg(off.y())));
            QVERIFY(rig.hscores->frameGeometry().width() <= 1024);
            QVERIFY(rig.hscores->frameGeometry().height() <= 768);
        }
    }

    void clearHighScores_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes keeps first place") << int(MsgResult::Yes);
        QTest::newRow("No clears all") << int(MsgResult::No);
        QTest::newRow("Cancel changes nothing") << int(MsgResult::Cancel);
    }

    void clearHighScores()
    {
        QFETCH(int, answer);
        Rig rig;
        rig.sampleTable();
        QVERIFY(rig.table.readLowestHighScore());
        const QByteArray before = readBytes(rig.path());
        const QString firstRecord = rig.table.record(1);
        rig.hscores->show();
        // Choosing row 3 first gives the window a highlight and wide width, which Cancel must keep
        // and the clear paths must reset.
        QTest::mouseClick(rig.label("HSname3"), Qt::LeftButton);
        rig.sounds.clear();
        rig.answers = {MsgResult(answer)};
        QTest::mouseClick(button(rig.hscores.get(), "Command12"), Qt::LeftButton);

        QCOMPARE(rig.boxes.size(), 1);
        const MessageRequest ask = rig.boxes.first();
        QCOMPARE(ask.title, QStringLiteral("Clear High Scores"));
        QCOMPARE(ask.text, QStringLiteral("Retain 1st Place Score?"));
        QCOMPARE(ask.icon, MsgIcon::Question);
        QCOMPARE(ask.buttons, MsgButtons::YesNoCancel);
        // Pressing Clear after choosing the row yields two click events.
        QCOMPARE(rig.sounds, (QList<SoundEvent>{rig.click(), rig.click()}));
        QVERIFY(rig.hscores->isVisible());

        if (MsgResult(answer) == MsgResult::Cancel) {
            QCOMPARE(readBytes(rig.path()), before);
            QCOMPARE(rig.hscores->highlightedSlot(), 3);
            QCOMPARE(rig.hscores->currentWidth(), HighScoreWindow::Width::Wide);
            QCOMPARE(rig.label("HSname2")->text(), QStringLiteral("P2"));
            return;
        }
        const bool kept = MsgResult(answer) == MsgResult::Yes;
        QCOMPARE(rig.hscores->highlightedSlot(), 0);
        QCOMPARE(rig.hscores->currentWidth(), HighScoreWindow::Width::Narrow);
        // The lowest score goes to 0 even when first place is kept, because slots 2–10 become
        // empty with 0 points.
        QCOMPARE(rig.table.lowestHighScore(), qint16(0));
        QCOMPARE(rig.label("HSname1")->text(), kept ? QStringLiteral("P1") : QStringLiteral("-Empty-"));
        QCOMPARE(rig.table.record(1), kept ? firstRecord : kEmptyRecord);
        for (int i = 2; i <= 10; ++i) {
            const QString n = QString::number(i);
            QCOMPARE(rig.label("HSname" + n)->text(), QStringLiteral("-Empty-"));
            QCOMPARE(rig.label("HSdate" + n)->text(), QStringLiteral("00/00/00"));
            QCOMPARE(rig.label("HStimer" + n)->text(), QStringLiteral("---"));
            QCOMPARE(rig.label("HSwords" + n)->text(), QStringLiteral("0"));
            QCOMPARE(rig.label("HSpoints" + n)->text(), QStringLiteral("0"));
        }
        // The file begins with the lowest-score line, now 0.
        QVERIFY(readBytes(rig.path()).startsWith("0\r\n"));
    }

    void exitLeavesItNarrowWithoutHighlight()
    {
        Rig rig;
        rig.sampleTable();
        rig.hscores->show();
        QTest::mouseClick(rig.label("Slot5"), Qt::LeftButton);
        QCOMPARE(rig.hscores->currentWidth(), HighScoreWindow::Width::Wide);
        rig.sounds.clear();
        // "Exit High Scores" clicks, hides the window and resets it to narrow with no highlight
        // for the next opening.
        QTest::mouseClick(button(rig.hscores.get(), "Command11"), Qt::LeftButton);
        QCOMPARE(rig.sounds, QList<SoundEvent>{rig.click()});
        QVERIFY(!rig.hscores->isVisible());

        // Opened again from the menu: narrow, nothing highlighted.
        rig.hscores->show();
        QCOMPARE(rig.hscores->currentWidth(), HighScoreWindow::Width::Narrow);
        QVERIFY(!rig.wordPanel()->isVisible());
        QVERIFY(!rig.hscores->findChild<QFrame*>("HiLiter")->isVisible());
        QCOMPARE(rig.hscores->highlightedSlot(), 0);
    }

    void titleBarCloseOnlyHides()
    {
        Rig rig;
        rig.sampleTable();
        rig.hscores->show();
        QTest::mouseClick(rig.label("Slot1"), Qt::LeftButton);
        rig.sounds.clear();
        // The title-bar close hides the window silently and clears the highlight. Unlike Exit, it
        // keeps the wide width and the listed words on the next showing.
        rig.hscores->close();
        QVERIFY(!rig.hscores->isVisible());
        QVERIFY(rig.sounds.isEmpty());
        QCOMPARE(rig.hscores->highlightedSlot(), 0);

        rig.hscores->show();
        QCOMPARE(rig.hscores->currentWidth(), HighScoreWindow::Width::Wide);
        QVERIFY(rig.wordPanel()->isVisible());
        QCOMPARE(items(rig.list("HiSc")), (QStringList{"TREE", "ANT", "MOSS"}));
        QVERIFY(!rig.hscores->findChild<QFrame*>("HiLiter")->isVisible());
    }
};

// The .moc include is needed because the Q_OBJECT test class is defined in this .cpp file.
QTEST_MAIN(HighScoreWindowsTest)
#include "tst_highscorewindows.moc"
