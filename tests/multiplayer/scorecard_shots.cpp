// Renders the score card, the Game Over notice and the Puzzle window with a
// three-player round to PNG files, for a look by eye:
// zandle_scorecard_shots <output folder>. Run with QT_QPA_PLATFORM=offscreen.

#include "multiplayer/ui/GameOverNotice.h"
#include "multiplayer/ui/PuzzlePreview.h"
#include "multiplayer/ui/ScoreCard.h"
#include "platform/sound/SoundBoard.h"
#include "round/Board.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace zandle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The folder comes from the first argument, or else the current directory; mkpath creates it
    // along with any missing parents.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    // The score card needs a sound board; the listener set next ignores every event it reports.
    platform::SoundBoard sound(QDir::tempPath() + "/");
    sound.setListener([](const platform::SoundEvent&) {});
    // Sixteen cells, where "QU" counts as one cell; showScored later draws the Puzzle window from
    // them.
    const round::Letters board = {"QU", "O", "I", "N", "A", "B", "L", "E", "E", "X", "E", "P", "L", "D", "Z", "M"};

    multiplayer::ScoreSheet sheet;
    multiplayer::ScoreCard card(sheet, sound, {});

    // Any second argument, whatever its value, adds seven more players so the card is drawn
    // crowded.
    const bool crowded = argc > 2;
    QStringList names = {"Ann Lee", "Bob", "Marguerite Delacroix-Villeneuve"};
    if (crowded)
        names << "Priya" << "Zoë Ørsted" << "Li" << "Tomasz" << "Kwame" << "Eve" << "Raj";
    sheet.reset(names);
    card.showColumns();
    const QList<QStringList> words = {
        {"CAT", "DOG", "MOUSE", "RABBIT", "BIRD"},
        {"CAT", "DOG", "FROG", "DUCK"},
        {"DOG", "BIRD", "MOUSE"},
    };
    // words[i] goes to names[i], so only the first three players get these lists; DOG is in all
    // three, and CAT, MOUSE and BIRD are each in two.
    for (int i = 0; i < words.size(); ++i)
        for (const QString& w : words[i])
            sheet.addPlayerWord(names[i], w);
    if (crowded) {
        const QStringList extra = {"QUIET", "QUOTE", "TONES", "STONE", "NOTES", "ONSET", "SETON", "RATES", "STARE",
                                   "TEARS", "CONSTELLATIONS", "AXE", "BOXED", "ZEAL", "JINX", "OXEN", "TOES"};
        // Each extra player gets a few words of their own and shares some.
        for (int i = 3; i < names.size(); ++i)
            for (int k = 0; k < extra.size(); ++k)
                if (k % 7 == i % 7 || k % 5 == 0)
                    sheet.addPlayerWord(names[i], extra[k]);
    }
    for (int i = 0; i < multiplayer::kScoreColumns; ++i)
        card.showColumn(i);
    // This shot is taken before sheet.build(), so it shows the card mid-round; the scored card is
    // drawn afterwards.
    card.grab().save(out + "/scorecard-playing.png");
    sheet.build();
    card.showScored(zandle::round::BoardGeometry(), board);
    // If the window is never shown, the program exits with 1 and writes no more files.
    if (!QTest::qWaitForWindowExposed(&card))
        return 1;
    card.grab().save(out + "/scorecard.png");
    card.puzzle().grab().save(out + "/puzzle.png");
    qInfo("card %dx%d, puzzle %dx%d", card.width(), card.height(), card.puzzle().width(), card.puzzle().height());

    multiplayer::GameOverNotice notice;
    notice.showNotice();
    if (!QTest::qWaitForWindowExposed(&notice))
        return 1;
    // The notice gets the same wait; it fails with 1 when not exposed and with 0 once all four
    // PNGs are saved.
    notice.grab().save(out + "/gameover.png");
    return 0;
}
