/*
 * Turns a challenge, a square board's letters with its round rules, into a short base-32 code and
 * back. Encoding packs the rule fields and every cell's letter into one mixed-radix number held as
 * base-32 digits. It pads that number to a length fixed by the board's side and appends a GF(32)
 * check digit. Decoding strips separators, picks the side from the character count, verifies the
 * check digit and divides the fields out again. Both directions accept only rules the code can
 * hold, and both use cubesCanShow() to confirm that the cube set from the CubeSetFor callback can
 * deal the board. Problems come back as ChallengeFault values, which challengeFaultText() turns
 * into messages.
 */
#include "round/ChallengeCode.h"

#include "round/Language.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zandle::round {

namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int kBase = 32;
static_assert(sizeof(kAlphabet) == kBase + 1);

// The fields before the letters, least significant first, with their radices.
constexpr int kShortestWordFirst = 3;
constexpr int kShortestWordChoices = 3;  // 3, 4, 5
constexpr int kTimings = 4;              // the three round lengths, Find Them All
constexpr int kFindThemAllTiming = 3;
constexpr int kCubeSets = 2;             // 0: the board's own; 1 left for a later version
constexpr int kWordLists = 2;            // 0: the shipped list; 1 left for a later version
constexpr int kFormats = 2;              // 0: this layout; 1 left for a later version
constexpr int kLetters = 26;
constexpr std::array<int, 3> kSides = {4, 5, 6};

// A longest code has 37 characters; anything much longer is not worth reading.
constexpr int kMostCharacters = 64;

// ---- GF(32), x^5 + x^2 + 1 ------------------------------------------------------
constexpr int kFieldPolynomial = 0x25;
// The field element x, applied once per digit by checkValue().
constexpr int kAlpha = 2;

// Shift-and-add multiply: each set bit of b adds the current a by XOR, and a is doubled and
// reduced by the polynomial once it reaches bit 5, so values stay below 32. Example: 16 × 2
// doubles 16 to 32, which XOR with 0x25 reduces to 5.
int fieldMultiply(int a, int b)
{
    int product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        b >>= 1;
        a <<= 1;
        if (a & kBase)
            a ^= kFieldPolynomial;
    }
    return product;
}

// sum of digits[i] * alpha^(n - i) over the n digits.
int checkValue(const std::vector<int>& digits, std::size_t n)
{
    int sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum = fieldMultiply(sum ^ digits[i], kAlpha);
    return sum;
}

// ---- A natural number as base-32 digits, least significant first ---------------
using Number = std::vector<int>;

// Computes number × factor + add in place; any carry past the top digit becomes new digits, so the
// number grows as needed.
void multiplyAdd(Number& number, int factor, int add)
{
    int carry = add;
    for (int& digit : number) {
        const int value = digit * factor + carry;
        digit = value % kBase;
        carry = value / kBase;
    }
    while (carry) {
        number.push_back(carry % kBase);
        carry /= kBase;
    }
}

// Divides in place; answers the remainder.
int divide(Number& number, int divisor)
{
    int remainder = 0;
    // Long division from the most significant digit down; leading zeros are dropped, so a number
    // divided down to zero becomes empty and further divisions answer 0.
    for (auto it = number.rbegin(); it != number.rend(); ++it) {
        const int value = remainder * kBase + *it;
        *it = value / divisor;
        remainder = value % divisor;
    }
    while (!number.empty() && number.back() == 0)
        number.pop_back();
    return remainder;
}

bool isZero(const Number& number)
{
    // An empty number counts as zero.
    return std::all_of(number.begin(), number.end(), [](int d) { return d == 0; });
}

// Characters of the number part of a code for a board of `cells` cells:
// the digits of the largest value it can hold.
int numberLength(int cells)
{
    // Packs every field at its largest value, in encodeChallenge()'s order: 16, 25 and 36 cells
    // need 17, 25 and 36 digits.
    Number largest{0};
    for (int i = 0; i < cells; ++i)
        multiplyAdd(largest, kLetters, kLetters - 1);
    for (int radix : {kFormats, kWordLists, kCubeSets, kTimings, kShortestWordChoices})
        multiplyAdd(largest, radix, radix - 1);
    while (largest.size() > 1 && largest.back() == 0)
        largest.pop_back();
    return int(largest.size());
}

int codeLength(int side)
{
    // One more for the check digit, giving 18, 26 and 37.
    return numberLength(side * side) + 1;
}

int characterValue(QChar c)
{
    // Upper-cases first, so lower case reads the same; a character outside ASCII becomes 0 and is
    // refused.
    char ch = char(c.toUpper().unicode() < 128 ? c.toUpper().unicode() : 0);
    if (ch == 'O')
        ch = '0';
    else if (ch == 'I' || ch == 'L')
        ch = '1';
    if (ch == 0)
        return -1;
    const char* at = std::find(kAlphabet, kAlphabet + kBase, ch);
    return at == kAlphabet + kBase ? -1 : int(at - kAlphabet);
}

// The cell's letter as 0..25 ("QU" is the face "Q"); -1 when it is not one letter.
int cellLetter(const QString& cell)
{
    const QString face = cellFace(cell.toUpper());
    if (face.size() != 1 || face.at(0) < u'A' || face.at(0) > u'Z')
        return -1;
    return face.at(0).unicode() - u'A';
}

}  // namespace

QStringList standardCubeSet(const BoardGeometry& geometry)
{
    // Only a square board whose geometry matches the standard rules for its side has a standard
    // set.
    if (geometry.width() != geometry.height())
        return {};
    const GameRules rules = GameRules::forBoard(geometry.width());
    return rules.geometry == geometry ? rules.cubes : QStringList{};
}

bool cubesCanShow(const BoardGeometry& geometry, const QStringList& cubes, const Letters& letters)
{
    const int cells = geometry.cellCount();
    if (cubes.size() != cells)
        return false;
    std::array<int, kMaxCells> letterOf{};
    for (int cell = 0; cell < cells; ++cell) {
        letterOf[std::size_t(cell)] = cellLetter(letters[std::size_t(cell)]);
        if (letterOf[std::size_t(cell)] < 0)
            return false;
    }
    // Cells matched to cubes showing their letter, by augmenting paths.
    std::array<int, kMaxCells> cellOfCube;
    cellOfCube.fill(-1);
    std::array<bool, kMaxCells> seen{};
    // Gives the cell a cube showing its letter: a free cube at once, a taken one only if that
    // cube's cell can move elsewhere. seen stops one search from revisiting a cube.
    std::function<bool(int)> place = [&](int cell) {
        const QChar letter(u'A' + letterOf[std::size_t(cell)]);
        for (int cube = 0; cube < cells; ++cube) {
            if (seen[std::size_t(cube)] || !cubes.at(cube).contains(letter))
                continue;
            seen[std::size_t(cube)] = true;
            if (cellOfCube[std::size_t(cube)] < 0 || place(cellOfCube[std::size_t(cube)])) {
                cellOfCube[std::size_t(cube)] = cell;
                return true;
            }
        }
        return false;
    };
    for (int cell = 0; cell < cells; ++cell) {
        // Cleared per cell, since a cube passed over in one search may serve the next. The board
        // fails as soon as one cell finds no cube.
        seen.fill(false);
        if (!place(cell))
            return false;
    }
    return true;
}

ChallengeEncoded encodeChallenge(const Challenge& challenge, const CubeSetFor& cubeSets)
{
    const GameRules& rules = challenge.rules;
    const BoardGeometry& geometry = rules.geometry;
    ChallengeEncoded result;
    // Each early return keeps this fault unless it sets another.
    result.fault = ChallengeFault::NotRepresentable;

    const int side = geometry.width();
    if (geometry.height() != side || std::find(kSides.begin(), kSides.end(), side) == kSides.end())
        return result;
    if (rules.minWordLength < kShortestWordFirst || rules.minWordLength >= kShortestWordFirst + kShortestWordChoices)
        return result;
    // The code has no field for round lengths or language, so only the defaults fit.
    if (rules.roundLengths != GameRules().roundLengths || !rules.language.isEmpty())
        return result;
    // A code's timing names a timed round's length or Find Them All, and no
    // other mode: a round of any other has no code.
    int timing = kFindThemAllTiming;
    if (rules.mode == RoundMode::Timed) {
        const auto at = std::find(rules.roundLengths.begin(), rules.roundLengths.end(), challenge.seconds);
        if (at == rules.roundLengths.end())
            return result;
        timing = int(at - rules.roundLengths.begin());
    } else if (rules.mode != RoundMode::FindThemAll) {
        return result;
    }

    const QStringList cubes = cubeSets ? cubeSets(geometry) : QStringList{};
    GameRules own = rules;
    own.cubes = cubes;
    // Asked with the callback's cubes, so a missing set reports NoCubes before a mismatch with the
    // challenge's own cubes reports NotRepresentable.
    if (!own.canDeal()) {
        result.fault = ChallengeFault::NoCubes;
        return result;
    }
    if (rules.cubes != cubes)
        return result;
    if (!cubesCanShow(geometry, cubes, challenge.board)) {
        result.fault = ChallengeFault::ImpossibleBoard;
        return result;
    }

    Number number{0};
    // Cells go in last first, so cell 0 ends least significant among them; the fields follow, the
    // shortest word last and lowest. decodeChallenge() divides them out in reverse.
    for (int cell = geometry.cellCount(); cell >= 1; --cell)
        multiplyAdd(number, kLetters, cellLetter(challenge.board[std::size_t(cell - 1)]));
    multiplyAdd(number, kFormats, 0);
    multiplyAdd(number, kWordLists, 0);
    multiplyAdd(number, kCubeSets, 0);
    multiplyAdd(number, kTimings, timing);
    multiplyAdd(number, kShortestWordChoices, rules.minWordLength - kShortestWordFirst);

    const int length = numberLength(geometry.cellCount());
    // High zeros bring every code of a side to one length, which is how decoding finds the side.
    number.resize(std::size_t(length), 0);
    // Reversed to most significant first, the order the code is written in and checkValue()
    // weighs.
    std::vector<int> digits(number.rbegin(), number.rend());
    digits.push_back(checkValue(digits, digits.size()));
    for (int digit : digits)
        result.code.append(QLatin1Char(kAlphabet[digit]));
    result.fault = ChallengeFault::None;
    return result;
}

ChallengeDecoded decodeChallenge(QStringView text, const CubeSetFor& cubeSets)
{
    ChallengeDecoded result;
    std::vector<int> digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Spaces and common dashes, including those groupChallengeCode() adds, are skipped and not
        // counted; a bad character's position still counts them.
        if (c.isSpace() || c == u'-' || c == u'\u2010' || c == u'\u2011' || c == u'\u2013')
            continue;
        const int value = characterValue(c);
        if (value < 0) {
            result.fault = ChallengeFault::BadCharacter;
            result.position = int(i);
            return result;
        }
        // Reading stops at the cap, well above the longest code.
        if (int(digits.size()) == kMostCharacters) {
            result.fault = ChallengeFault::WrongLength;
            return result;
        }
        digits.push_back(value);
    }
    if (digits.empty()) {
        result.fault = ChallengeFault::Empty;
        return result;
    }

    // The three lengths differ, so at most one side matches.
    int side = 0;
    for (int s : kSides) {
        if (codeLength(s) == int(digits.size()))
            side = s;
    }
    if (side == 0) {
        result.fault = ChallengeFault::WrongLength;
        return result;
    }
    // The last character is the check over all the others.
    if (checkValue(digits, digits.size() - 1) != digits.back()) {
        result.fault = ChallengeFault::CheckFailed;
        return result;
    }

    // Drops the check digit and reverses to least significant first.
    Number number(digits.rbegin() + 1, digits.rend());
    const int shortest = divide(number, kShortestWordChoices);
    const int timing = divide(number, kTimings);
    const int cubeSet = divide(number, kCubeSets);
    const int wordList = divide(number, kWordLists);
    const int format = divide(number, kFormats);
    const BoardGeometry geometry = BoardGeometry::square(side);
    Letters board;
    for (int cell = 1; cell <= geometry.cellCount(); ++cell)
        board[std::size_t(cell - 1)] = QString(QChar(u'A' + divide(number, kLetters)));
    // Fixed-length digits can hold more than the packed fields; anything left over is no encoded
    // challenge.
    if (!isZero(number)) {
        result.fault = ChallengeFault::NotACode;
        return result;
    }
    // Nonzero reserved fields are reported as a newer format, not as a bad code.
    if (format != 0 || cubeSet != 0 || wordList != 0) {
        result.fault = ChallengeFault::NewerFormat;
        return result;
    }

    Challenge challenge;
    challenge.rules = GameRules::forBoard(side);
    challenge.rules.geometry = geometry;
    challenge.rules.cubes = cubeSets ? cubeSets(geometry) : QStringList{};
    challenge.rules.minWordLength = kShortestWordFirst + shortest;
    challenge.rules.roundLengths = GameRules().roundLengths;
    challenge.rules.language.clear();
    // Timing 0 to 2 indexes the default round lengths; 3 is Find Them All.
    if (timing == kFindThemAllTiming) {
        challenge.rules.mode = RoundMode::FindThemAll;
        challenge.seconds = 0;
    } else {
        challenge.rules.mode = RoundMode::Timed;
        challenge.seconds = challenge.rules.roundLengths[std::size_t(timing)];
    }
    challenge.board = board;
    if (!challenge.rules.canDeal()) {
        result.fault = ChallengeFault::NoCubes;
        return result;
    }
    if (!cubesCanShow(geometry, challenge.rules.cubes, board)) {
        result.fault = ChallengeFault::ImpossibleBoard;
        return result;
    }
    result.challenge = challenge;
    return result;
}

QString groupChallengeCode(QStringView code)
{
    const int length = int(code.size());
    if (length <= 4)
        return code.toString();
    // Groups of at most four, sizes as even as possible, longer ones first: 18 characters give
    // 4-4-4-3-3, and 37 give seven 4s then three 3s.
    const int groups = (length + 3) / 4;
    const int base = length / groups;
    const int longer = length % groups;
    QString grouped;
    int at = 0;
    for (int g = 0; g < groups; ++g) {
        const int size = base + (g < longer ? 1 : 0);
        if (g > 0)
            grouped.append(u'-');
        grouped.append(code.mid(at, size));
        at += size;
    }
    return grouped;
}

QString challengeFaultText(const ChallengeDecoded& decoded)
{
    switch (decoded.fault) {
    case ChallengeFault::None:
        return {};
    case ChallengeFault::Empty:
        return QStringLiteral("Please type or paste a challenge code.");
    case ChallengeFault::BadCharacter:
        // Position counts from zero over the typed text; the message counts from one.
        return QStringLiteral("Character %1 is not part of a challenge code. Codes are made of digits and the "
                              "letters A to Z without I, L, O and U.")
            .arg(decoded.position + 1);
    case ChallengeFault::WrongLength: {
        QStringList lengths;
        for (int side : kSides)
            lengths.append(QString::number(codeLength(side)));
        // All lengths but the last are joined by commas and the last follows "or", giving "18, 26
        // or 37".
        return QStringLiteral("A challenge code has %1 or %2 characters (dashes and spaces aside). "
                              "Please check for a missing or an extra character.")
            .arg(lengths.mid(0, lengths.size() - 1).join(QStringLiteral(", ")), lengths.back());
    }
    case ChallengeFault::CheckFailed:
        return QStringLiteral("This code does not check out: a character is mistyped or two are swapped. "
                              "Please compare it with the code you were given.");
    case ChallengeFault::NotACode:
        return QStringLiteral("This is not a challenge code of this game.");
    case ChallengeFault::ImpossibleBoard:
        return QStringLiteral("This is not a challenge code of this game: its board cannot be dealt with the "
                              "game's cubes.");
    case ChallengeFault::NewerFormat:
        return QStringLiteral("This code was made by a newer version of Zandle. Please update the game to play it.");
    case ChallengeFault::NoCubes:
        return QStringLiteral("This copy of Zandle has no cubes for the board of this code.");
    case ChallengeFault::NotRepresentable:
        return QStringLiteral("These rules cannot be written as a challenge code.");
    }
    return {};
}

}  // namespace zandle::round
