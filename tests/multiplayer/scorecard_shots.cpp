// Renders the score card, the Game Over notice and the Puzzle window with a
// three-player round to PNG files, for a look by eye:
// zandle_scorecard_shots <output folder>. Run with QT_QPA_PLATFORM=offscreen.

#include "multiplayer/GameOverNotice.h"
#include "multiplayer/PuzzlePreview.h"
#include "multiplayer/ScoreCard.h"
#include "platform/sound/SoundBoard.h"
#include "round/RoundState.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace zandle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    platform::SoundBoard sound(QDir::tempPath() + "/");
    sound.setListener([](const platform::SoundEvent&) {});
    round::SessionFlags flags{true, true, true};
    const QStringList board = {"QU", "O", "I", "N", "A", "B", "L", "E", "E", "X", "E", "P", "L", "D", "Z", "M"};

    multiplayer::ScoreCard::Hooks hooks;
    hooks.cubeCaptions = [&] { return board; };
    multiplayer::ScoreCard card(flags, sound, hooks);

    const bool crowded = argc > 2;
    QStringList names = {"Ann Lee", "Bob", "Marguerite Delacroix-Villeneuve"};
    if (crowded)
        names << "Priya" << "Zoë Ørsted" << "Li" << "Tomasz" << "Kwame" << "Eve" << "Raj";
    card.resetScoreCard(names);
    const QList<QStringList> words = {
        {"CAT", "DOG", "MOUSE", "RABBIT", "BIRD"},
        {"CAT", "DOG", "FROG", "DUCK"},
        {"DOG", "BIRD", "MOUSE"},
    };
    for (int i = 0; i < words.size(); ++i)
        for (const QString& w : words[i])
            card.addPlayerWord(names[i], w);
    if (crowded) {
        const QStringList extra = {"QUIET", "QUOTE", "TONES", "STONE", "NOTES", "ONSET", "SETON", "RATES", "STARE",
                                   "TEARS", "CONSTELLATIONS", "AXE", "BOXED", "ZEAL", "JINX", "OXEN", "TOES"};
        // Each extra player gets a few words of their own and shares some.
        for (int i = 3; i < names.size(); ++i)
            for (int k = 0; k < extra.size(); ++k)
                if (k % 7 == i % 7 || k % 5 == 0)
                    card.addPlayerWord(names[i], extra[k]);
    }
    card.grab().save(out + "/scorecard-playing.png");
    card.buildScoreCard();
    if (!QTest::qWaitForWindowExposed(&card))
        return 1;
    card.grab().save(out + "/scorecard.png");
    card.puzzle().grab().save(out + "/puzzle.png");
    qInfo("card %dx%d, puzzle %dx%d", card.width(), card.height(), card.puzzle().width(), card.puzzle().height());

    multiplayer::GameOverNotice notice(multiplayer::GameOverWatch::Hooks{});
    notice.showNotice();
    if (!QTest::qWaitForWindowExposed(&notice))
        return 1;
    notice.grab().save(out + "/gameover.png");
    return 0;
}
