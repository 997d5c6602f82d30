// Points beside every word: the main window's two word lists, the words of a
// high score, and All Words' "Found by" column, whose "(cancelled)" stays in
// sight however many finders crowd it.
#include "GameFixture.h"
#include "MainWindowHandles.h"

#include "app/AllWordsWindow.h"
#include "words/ui/WordPoints.h"
#include "scores/HighScoreTable.h"
#include "scores/ui/HighScoreWindow.h"

#include <QFontMetrics>

using namespace zandle_test;

namespace {

struct Row {
    QString text;
    int points = -1;  // -1: none
    QString spoken;
};

QList<Row> rows(QListWidget* list)
{
    QList<Row> out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const QVariant points = item->data(words::kWordPointsRole);
        out.append({item->text(), points.isValid() ? points.toInt() : -1,
                    item->data(Qt::AccessibleTextRole).toString()});
    }
    return out;
}

}  // namespace

class WordPoints : public QObject {
    Q_OBJECT
private slots:
    void wordListsShowEachWordsPoints();
    void highScoreWordsShowTheirPoints();
    void cancelledStaysInSight_data();
    void cancelledStaysInSight();
};

void WordPoints::wordListsShowEachWordsPoints()
{
    // Guards word lists that show no points, and points that creep into the
    // word's own text (then sorting, finding the earlier entry of a repeated
    // word and the score card would all go wrong).
    Game game;
    QVERIFY(game.start());
    game.startRoundWithKnownBoard();
    for (const auto& cells : {std::initializer_list<int>{6, 7, 3, 8}, {1, 2, 3}, {3, 7, 8}}) {  // QUITE, CAT, TIE
        game.pick(cells);
        game.press(1, Qt::RightButton);
    }
    const QList<Row> entered = rows(handles::wordList(game.w()));
    QCOMPARE(entered.size(), 3);
    QCOMPARE(entered[0].text, QStringLiteral("QUITE"));
    QCOMPARE(entered[0].points, 3);
    QCOMPARE(entered[0].spoken, QStringLiteral("QUITE, 3 points"));
    QCOMPARE(entered[1].text, QStringLiteral("CAT"));
    QCOMPARE(entered[1].points, 1);
    QCOMPARE(entered[1].spoken, QStringLiteral("CAT, 1 point"));
    QCOMPARE(entered[2].text, QStringLiteral("TIE"));
    QCOMPARE(entered[2].points, 1);
    const QList<Row> sorted = rows(handles::sortedWordList(game.w()));
    QCOMPARE(sorted.size(), 3);
    QCOMPARE(sorted[0].text, QStringLiteral("CAT"));
    QCOMPARE(sorted[1].text, QStringLiteral("QUITE"));
    QCOMPARE(sorted[1].points, 3);
    QCOMPARE(sorted[2].text, QStringLiteral("TIE"));
    // The lists' points add up to the score shown.
    int total = 0;
    for (const Row& row : entered)
        total += row.points;
    QCOMPARE(handles::scoreLabel(game.w())->text(), QStringLiteral("%1 Pts").arg(total));
}

void WordPoints::highScoreWordsShowTheirPoints()
{
    // Guards a high score's word list without points, and a never used slot
    // (one empty line) given a nonsense figure.
    QTemporaryDir dir;
    scores::HighScoreTable table(dir.filePath(QStringLiteral("hscores")));
    QVERIFY(table.createHighScoreFile());
    scores::RoundResult round;
    round.gameLengthText = QStringLiteral("Normal");
    round.words = 3;
    round.points = 6;
    round.wordList = {QStringLiteral("QUITE"), QStringLiteral("CAT"), QStringLiteral("STONES")};
    QVERIFY(table.addHighScore(QStringLiteral("Ann"), round, QDate(2024, 5, 1)));
    platform::Dialogs dialogs;
    platform::SoundBoard sound(QDir::tempPath() + QLatin1Char('/'));
    scores::HighScoreWindow window(table, dialogs, sound);
    window.showWordList(1);
    auto* list = window.findChild<QListWidget*>(QStringLiteral("HiSc"));
    QVERIFY(list);
    const QList<Row> words = rows(list);
    QCOMPARE(words.size(), 3);
    QCOMPARE(words[0].text, QStringLiteral("QUITE"));
    QCOMPARE(words[0].points, 3);
    QCOMPARE(words[1].points, 1);
    QCOMPARE(words[2].text, QStringLiteral("STONES"));
    QCOMPARE(words[2].points, 4);
    window.showWordList(2);
    const QList<Row> unused = rows(list);
    QCOMPARE(unused.size(), 1);
    QCOMPARE(unused[0].text, QString());
    QCOMPARE(unused[0].points, -1);
}

void WordPoints::cancelledStaysInSight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthInChars");
    QTest::addColumn<bool>("whole");
    const QString many = QStringLiteral("Ann, Bob, Marguerite Delacroix-Villeneuve, Priya, Zoe (cancelled)");
    QTest::newRow("fits") << QStringLiteral("Ann, Bob (cancelled)") << 60 << true;
    QTest::newRow("many finders") << many << 30 << false;
    QTest::newRow("very narrow") << many << 14 << false;
    QTest::newRow("one finder, not cancelled") << QStringLiteral("Marguerite Delacroix-Villeneuve") << 12 << false;
}

void WordPoints::cancelledStaysInSight()
{
    // Guards a finders list cut with "..." that took "(cancelled)" with it.
    QFETCH(QString, text);
    QFETCH(int, widthInChars);
    QFETCH(bool, whole);
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.averageCharWidth() * widthInChars;
    const QString shown = app::FindersDelegate::fitted(text, metrics, width);
    QVERIFY(metrics.horizontalAdvance(shown) <= width || shown.endsWith(QStringLiteral("(cancelled)")));
    QCOMPARE(shown == text, whole);
    QCOMPARE(shown.endsWith(QStringLiteral(" (cancelled)")), text.endsWith(QStringLiteral(" (cancelled)")));
    if (!whole)
        QVERIFY(shown.contains(QChar(0x2026)));
}

QTEST_MAIN(WordPoints)
#include "tst_word_points.moc"
