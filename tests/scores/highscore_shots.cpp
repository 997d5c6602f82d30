// Renders the two high-score windows with sample data to PNG files, for a
// look by eye: zandle_scores_shots <output folder>
// Run with QT_QPA_PLATFORM=offscreen.

#include "platform/sound/SoundBoard.h"
#include "platform/ui/Dialogs.h"
#include "scores/HighScoreTable.h"
#include "scores/ui/HighScoreWindow.h"
#include "scores/ui/NewHighScoreWindow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zandle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument, or else the current folder; mkpath makes it along
    // with any missing parents.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    // The table file and the sound folder live in a temporary folder, so a run leaves only the PNG
    // files behind.
    QTemporaryDir dir;
    scores::HighScoreTable table(dir.filePath("hscores"));
    platform::Dialogs dialogs;
    // Every message is answered Ok and every sound is ignored, so nothing waits on a person while
    // the windows are rendered.
    dialogs.setInterceptor([](const platform::MessageRequest&) { return platform::MsgResult::Ok; });
    platform::SoundBoard sound(dir.path() + "/");
    sound.setListener([](const platform::SoundEvent&) {});
    table.createHighScoreFile();

    const struct { const char* name; const char* length; int points; QStringList words; } rows[] = {
        {"Marguerite Delacroix", "Extended", 64, {"QUOTE", "TREASON", "STONE", "NOTES", "ONSET", "TONES", "SETON", "RATES", "STARE", "TEARS"}},
        {"Ann Lee", "Normal", 41, {"TREE", "ANT", "MOSS", "QUIT", "SLATE"}},
        {"Bob", "Quickie", 27, {"CAT", "DOG"}},
        {"Zoë Ørsted", "Normal", 22, {"EMU"}},
        {"Big \"Al\"", "Extended", 19, {}},
        {"Priya", "Normal", 11, {"RAT", "TAR", "ART"}},
        {"Ann Lee", "Quickie", 7, {"SEA"}},
    };
    // Each round's word count comes from its list, so the row with the empty list becomes a round
    // of zero words.
    for (const auto& r : rows)
        table.addHighScore(r.name, scores::RoundResult{r.length, int(r.words.size()), r.points, r.words},
                           QDate(2024, 3, 7));

    scores::HighScoreWindow hscores(table, dialogs, sound);
    hscores.startUp();
    hscores.show();
    // A window that never becomes exposed ends the run with exit code 1.
    if (!QTest::qWaitForWindowExposed(&hscores))
        return 1;
    hscores.grab().save(out + "/hscores-narrow.png");
    hscores.highlightSlot(2);
    hscores.showWordList(2);
    // Pending events are handled so the highlight and the word list are laid out before the next
    // grab.
    QCoreApplication::processEvents();
    hscores.grab().save(out + "/hscores-wide.png");
    hscores.highlightSlot(1);
    hscores.showWordList(1);
    QCoreApplication::processEvents();
    hscores.grab().save(out + "/hscores-wide-first.png");
    hscores.hide();

    scores::NewHighScoreWindow entry(table, hscores, dialogs, sound, [] { return scores::RoundResult{}; });
    entry.show();
    if (!QTest::qWaitForWindowExposed(&entry))
        return 1;
    entry.grab().save(out + "/hiscore-short.png");
    // Clicking Command1 and then typing into Text1 changes the window before the second picture is
    // taken.
    QTest::mouseClick(entry.findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QTest::keyClicks(entry.findChild<QWidget*>("Text1"), "Ann Lee");
    QCoreApplication::processEvents();
    entry.grab().save(out + "/hiscore-tall.png");
    return 0;
}
