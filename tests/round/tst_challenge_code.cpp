// Challenge codes: every rule set and board written and read back unchanged,
// any single mistyped character or swap of neighbours refused, and codes that
// pass the check but say something impossible refused without a crash.
#include "round/Board.h"
#include "round/ChallengeCode.h"
#include "round/GameRules.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace zandle::round;

Q_DECLARE_METATYPE(zandle::round::ChallengeFault)

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

BoardRandom::ClockReader steppingClock(std::uint64_t start)
{
    auto value = std::make_shared<std::uint64_t>(start);
    return [value] { return (*value)++; };
}

// Cube sets for every size: the game's own where it has one, otherwise a
// made-up set (so the codec is tested on every size whatever cubes ship).
QStringList fixtureCubes(const BoardGeometry& geometry)
{
    QStringList cubes = standardCubeSet(geometry);
    if (!cubes.isEmpty())
        return cubes;
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    for (int i = 0; i < geometry.cellCount(); ++i) {
        QString cube;
        for (int f = 0; f < kCubeFaces; ++f)
            cube.append(letters.at((i * 5 + f * 7) % 26));
        cubes.append(cube);
    }
    return cubes;
}

Challenge challengeOf(int side, int shortest, int seconds, RoundMode mode)
{
    Challenge c;
    c.rules = GameRules::forBoard(side);
    c.rules.cubes = fixtureCubes(c.rules.geometry);
    c.rules.minWordLength = shortest;
    c.rules.mode = mode;
    c.seconds = mode == RoundMode::Timed ? seconds : 0;
    return c;
}

Challenge dealt(int side, std::uint64_t seed)
{
    Challenge c = challengeOf(side, side == 4 ? 3 : 4, kNormalSeconds, RoundMode::Timed);
    BoardRandom random(steppingClock(seed));
    c.board = dealBoard(c.rules, random);
    return c;
}

QString codeFor(int side, std::uint64_t seed = 7)
{
    return encodeChallenge(dealt(side, seed), fixtureCubes).code;
}

// The code with its last (check) character replaced by the one that makes
// it pass the check: found by asking the decoder, so the test does not
// repeat its arithmetic.
QString sealed(QString body)
{
    for (int v = 0; v < 32; ++v) {
        const QString code = body + QLatin1Char(kAlphabet[v]);
        if (decodeChallenge(code, fixtureCubes).fault != ChallengeFault::CheckFailed)
            return code;
    }
    return {};
}

// `code` without its check character, plus `add` to the number it holds.
QString bodyPlus(const QString& code, int add)
{
    QString body = code.left(code.size() - 1);
    for (qsizetype i = body.size() - 1; i >= 0 && add > 0; --i) {
        const int value = int(std::strchr(kAlphabet, body.at(i).toLatin1()) - kAlphabet) + add;
        body[i] = QLatin1Char(kAlphabet[value % 32]);
        add = value / 32;
    }
    return body;
}

}  // namespace

class ChallengeCodeTest : public QObject {
    Q_OBJECT
private slots:
    void everyRuleSetRoundTrips_data();
    void everyRuleSetRoundTrips();
    void everySingleMistypeIsRefused_data();
    void everySingleMistypeIsRefused();
    void typedCodes_data();
    void typedCodes();
    void impossibleContentIsRefused_data();
    void impossibleContentIsRefused();
    void randomTextNeverCrashes();
    void unrepresentableRulesAreRefused_data();
    void unrepresentableRulesAreRefused();
    void groupsForReading();
};

// Guards against a field of the rules or a cell of the board being lost or
// changed on the way through a code, for each size, shortest word and timing.
void ChallengeCodeTest::everyRuleSetRoundTrips_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("shortest");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("length");
    const QList<int> timings = {kQuickieSeconds, kNormalSeconds, kExtendedSeconds, 0};
    for (int side : {4, 5, 6}) {
        for (int shortest : {3, 4, 5}) {
            for (int seconds : timings) {
                const int length = side == 4 ? 18 : side == 5 ? 26 : 37;
                QTest::addRow("%dx%d min %d %s", side, side, shortest,
                              seconds ? qPrintable(QString::number(seconds) + QStringLiteral("s")) : "find them all")
                    << side << shortest << seconds << length;
            }
        }
    }
}

void ChallengeCodeTest::everyRuleSetRoundTrips()
{
    QFETCH(int, side);
    QFETCH(int, shortest);
    QFETCH(int, seconds);
    QFETCH(int, length);
    Challenge c = challengeOf(side, shortest, seconds, seconds ? RoundMode::Timed : RoundMode::FindThemAll);
    BoardRandom random(steppingClock(std::uint64_t(side * 1000 + shortest * 100 + seconds)));
    for (int board = 0; board < 40; ++board) {
        c.board = dealBoard(c.rules, random);
        if (board == 1)
            widenFaces(c.board);  // the board as the round shows it reads the same
        const ChallengeEncoded encoded = encodeChallenge(c, fixtureCubes);
        QVERIFY2(encoded.ok(), qPrintable(challengeFaultText({{}, encoded.fault})));
        QCOMPARE(encoded.code.size(), length);
        const ChallengeDecoded decoded = decodeChallenge(groupChallengeCode(encoded.code).toLower(), fixtureCubes);
        QVERIFY2(decoded.ok(), qPrintable(encoded.code + QStringLiteral(": ") + challengeFaultText(decoded)));
        Challenge expected = c;
        expected.board = c.board;
        for (QString& cell : expected.board)
            if (cell == QLatin1String("QU"))
                cell = QStringLiteral("Q");
        QCOMPARE(decoded.challenge->rules, expected.rules);
        QCOMPARE(decoded.challenge->seconds, expected.seconds);
        QCOMPARE(decoded.challenge->board, expected.board);
    }
}

// Guards the check character: a code with any one character replaced by any
// other, or any two different neighbours swapped, must never be read as a
// (different) board.
void ChallengeCodeTest::everySingleMistypeIsRefused_data()
{
    QTest::addColumn<QString>("code");
    for (int side : {4, 5, 6})
        for (std::uint64_t seed : {3u, 11u})
            QTest::addRow("%dx%d seed %d", side, side, int(seed)) << codeFor(side, seed);
}

void ChallengeCodeTest::everySingleMistypeIsRefused()
{
    QFETCH(QString, code);
    QVERIFY(decodeChallenge(code, fixtureCubes).ok());
    int refused = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        for (const char* c = kAlphabet; *c; ++c) {
            if (code.at(i) == QLatin1Char(*c))
                continue;
            QString typo = code;
            typo[i] = QLatin1Char(*c);
            QCOMPARE(decodeChallenge(typo, fixtureCubes).fault, ChallengeFault::CheckFailed);
            ++refused;
        }
        if (i + 1 < code.size() && code.at(i) != code.at(i + 1)) {
            QString swapped = code;
            std::swap(swapped[i], swapped[i + 1]);
            QCOMPARE(decodeChallenge(swapped, fixtureCubes).fault, ChallengeFault::CheckFailed);
        }
    }
    QCOMPARE(refused, int(code.size()) * 31);
}

// Guards how typed text is read: what a player may type for the same code,
// and what is refused with which fault.
void ChallengeCodeTest::typedCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ChallengeFault>("fault");
    QTest::addColumn<int>("position");
    const QString code = codeFor(4);

    QTest::newRow("as shown") << groupChallengeCode(code) << ChallengeFault::None << -1;
    QTest::newRow("lower case, spaces") << QStringLiteral("  %1 %2 ").arg(code.left(5).toLower(), code.mid(5)) << ChallengeFault::None << -1;
    QString folded = code;
    folded.replace(u'0', u'O').replace(u'1', u'l');
    QTest::newRow("O for 0, l for 1") << folded << ChallengeFault::None << -1;
    QTest::newRow("empty") << QString() << ChallengeFault::Empty << -1;
    QTest::newRow("dashes only") << QStringLiteral(" - -- ") << ChallengeFault::Empty << -1;
    QTest::newRow("U is no code character") << QStringLiteral("AB-U") + code.mid(3) << ChallengeFault::BadCharacter << 3;
    QTest::newRow("punctuation") << code.left(6) + QStringLiteral("!") + code.mid(6) << ChallengeFault::BadCharacter << 6;
    QTest::newRow("accented letter") << QStringLiteral("\u00c9") + code << ChallengeFault::BadCharacter << 0;
    QTest::newRow("one character missing") << code.left(10) + code.mid(11) << ChallengeFault::WrongLength << -1;
    QTest::newRow("one character extra") << code + QStringLiteral("7") << ChallengeFault::WrongLength << -1;
    QTest::newRow("very long") << QString(5000, u'A') << ChallengeFault::WrongLength << -1;
    QString swapped = code;
    for (qsizetype i = 0; i + 1 < code.size(); ++i)
        if (code.at(i) != code.at(i + 1)) {
            std::swap(swapped[i], swapped[i + 1]);
            break;
        }
    QTest::newRow("two neighbours swapped") << swapped << ChallengeFault::CheckFailed << -1;
    QString lastSwapped = code;
    std::swap(lastSwapped[code.size() - 1], lastSwapped[code.size() - 2]);
    if (lastSwapped != code)
        QTest::newRow("check character swapped") << lastSwapped << ChallengeFault::CheckFailed << -1;
}

void ChallengeCodeTest::typedCodes()
{
    QFETCH(QString, text);
    QFETCH(ChallengeFault, fault);
    QFETCH(int, position);
    const ChallengeDecoded decoded = decodeChallenge(text, fixtureCubes);
    QCOMPARE(decoded.fault, fault);
    QCOMPARE(decoded.challenge.has_value(), fault == ChallengeFault::None);
    if (fault == ChallengeFault::None)
        QCOMPARE(decoded.challenge->board, dealt(4, 7).board);
    else
        QVERIFY(!challengeFaultText(decoded).isEmpty());
    if (fault == ChallengeFault::BadCharacter)
        QCOMPARE(decoded.position, position);
}

// Guards decoding of codes whose check holds but whose content is not a
// board this copy can deal: refused with the right fault, never accepted.
void ChallengeCodeTest::impossibleContentIsRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<ChallengeFault>("fault");
    const QString code = codeFor(4);

    QString top = code.left(code.size() - 1);
    top[0] = u'Z';  // more than any 4×4 board needs
    QTest::newRow("number out of range") << sealed(top) << ChallengeFault::NotACode;
    // Fields after the shortest word (3) and the timing (4): cubes, word list, format.
    QTest::newRow("unknown cube set") << sealed(bodyPlus(code, 3 * 4)) << ChallengeFault::NewerFormat;
    QTest::newRow("unknown word list") << sealed(bodyPlus(code, 3 * 4 * 2)) << ChallengeFault::NewerFormat;
    QTest::newRow("unknown format") << sealed(bodyPlus(code, 3 * 4 * 2 * 2)) << ChallengeFault::NewerFormat;

    // All Z: written with cubes that all show Z, read with the game's cubes
    // (one of which shows Z).
    Challenge zs = dealt(4, 1);
    zs.rules.cubes = QStringList(16, QStringLiteral("ZZZZZZ"));
    zs.board.fill(QString());
    for (int i = 0; i < 16; ++i)
        zs.board[std::size_t(i)] = QStringLiteral("Z");
    const auto allZ = [](const BoardGeometry&) { return QStringList(16, QStringLiteral("ZZZZZZ")); };
    QTest::newRow("faces the cubes do not have") << encodeChallenge(zs, allZ).code << ChallengeFault::ImpossibleBoard;
}

void ChallengeCodeTest::impossibleContentIsRefused()
{
    QFETCH(QString, code);
    QFETCH(ChallengeFault, fault);
    QVERIFY(!code.isEmpty());
    const ChallengeDecoded decoded = decodeChallenge(code, fixtureCubes);
    QCOMPARE(decoded.fault, fault);
    QVERIFY(!decoded.challenge);
    QVERIFY(!challengeFaultText(decoded).isEmpty());
}

// Guards the decoder against any input of the right shape: random codes of
// each length with a valid check either fail cleanly or decode to a board
// the cubes can show, whose code is the same text again. A size without a
// cube set in this copy is refused as such.
void ChallengeCodeTest::randomTextNeverCrashes()
{
    QRandomGenerator random(2026);
    for (int length : {18, 26, 37}) {
        for (int i = 0; i < 3000; ++i) {
            QString body;
            for (int c = 0; c < length - 1; ++c)
                body.append(QLatin1Char(kAlphabet[random.bounded(32)]));
            const QString code = sealed(body);
            QCOMPARE(code.size(), length);
            const ChallengeDecoded decoded = decodeChallenge(code, fixtureCubes);
            if (decoded.ok()) {
                QVERIFY(cubesCanShow(decoded.challenge->rules.geometry, decoded.challenge->rules.cubes,
                                     decoded.challenge->board));
                QCOMPARE(encodeChallenge(*decoded.challenge, fixtureCubes).code, code);
            }
        }
    }

    const auto none = [](const BoardGeometry&) { return QStringList{}; };
    QCOMPARE(decodeChallenge(codeFor(5), none).fault, ChallengeFault::NoCubes);
}

// Guards the encoder: rules that a code cannot carry are refused instead of
// being written as something else.
void ChallengeCodeTest::unrepresentableRulesAreRefused_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<ChallengeFault>("fault");
    QTest::newRow("shortest word 6") << 0 << ChallengeFault::NotRepresentable;
    QTest::newRow("a length not on the Timer menu") << 1 << ChallengeFault::NotRepresentable;
    QTest::newRow("another word list") << 2 << ChallengeFault::NotRepresentable;
    QTest::newRow("a board that is not square") << 3 << ChallengeFault::NotRepresentable;
    QTest::newRow("other cubes") << 4 << ChallengeFault::NotRepresentable;
    QTest::newRow("other round lengths") << 5 << ChallengeFault::NotRepresentable;
    QTest::newRow("a letter no cube shows twice") << 6 << ChallengeFault::ImpossibleBoard;
    QTest::newRow("a cell of two letters") << 7 << ChallengeFault::ImpossibleBoard;
}

void ChallengeCodeTest::unrepresentableRulesAreRefused()
{
    QFETCH(int, change);
    QFETCH(ChallengeFault, fault);
    Challenge c = dealt(4, 5);
    QVERIFY(encodeChallenge(c, fixtureCubes).ok());
    switch (change) {
    case 0: c.rules.minWordLength = 6; break;
    case 1: c.seconds = 120; break;
    case 2: c.rules.language = QStringLiteral("fr"); break;
    case 3: c.rules.geometry = BoardGeometry(4, 5); break;
    case 4: c.rules.cubes[0] = QStringLiteral("AAAAAA"); break;
    case 5: c.rules.roundLengths[0] = 60; break;
    case 6: c.board[0] = c.board[1] = QStringLiteral("J"); break;  // only one cube has J
    case 7: c.board[3] = QStringLiteral("TH"); break;
    }
    const ChallengeEncoded encoded = encodeChallenge(c, fixtureCubes);
    QCOMPARE(encoded.fault, fault);
    QVERIFY(encoded.code.isEmpty());
}

// Guards the shown form: groups of three or four joined by dashes, the
// whole code kept.
void ChallengeCodeTest::groupsForReading()
{
    QCOMPARE(groupChallengeCode(u"ABCDEFGHJKMNPQRSTV"), QStringLiteral("ABCD-EFGH-JKMN-PQR-STV"));
    const QString big = codeFor(6);
    const QString grouped = groupChallengeCode(big);
    QCOMPARE(QString(grouped).remove(u'-'), big);
    for (const QString& group : grouped.split(u'-'))
        QVERIFY(group.size() == 3 || group.size() == 4);
}

QTEST_GUILESS_MAIN(ChallengeCodeTest)
#include "tst_challenge_code.moc"
