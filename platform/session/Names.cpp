#include "platform/session/Names.h"

#include <QList>

#include <unicode/uchar.h>
#include <unicode/uspoof.h>

#include <memory>
#include <string>

namespace zandle::platform::session::wire {

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextStyle = 0xFE0E;    // variation selector 15
constexpr char32_t kEmojiStyle = 0xFE0F;   // variation selector 16
constexpr char32_t kBlackFlag = 0x1F3F4;   // starts a subdivision flag: black flag, tags, cancel tag
constexpr char32_t kCancelTag = 0xE007F;
constexpr char32_t kBrailleBlank = 0x2800;
// A subdivision flag's tags ("gbeng", "gbsct"...) are never longer than this.
constexpr int kMaxFlagTags = 8;

bool isTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007E; }
bool has(char32_t c, UProperty property) { return u_hasBinaryProperty(UChar32(c), property); }
bool isPictographic(char32_t c) { return has(c, UCHAR_EXTENDED_PICTOGRAPHIC); }

// Draws nothing of its own: controls, separators of lines and paragraphs,
// format characters, private and unassigned code points, and everything
// Unicode says to leave out of sight (fillers, zero-width characters,
// variation selectors, tags...).
bool isInvisible(char32_t c)
{
    switch (u_charType(UChar32(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
        return true;
    default:
        break;
    }
    return c == kBrailleBlank || has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool isMark(char32_t c)
{
    const int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// The emoji a joiner would follow: the last one kept, past its skin tone,
// style selector or flag tags.
bool endsWithEmoji(const std::u32string& kept)
{
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (*it == kEmojiStyle || isTag(*it) || *it == kCancelTag || has(*it, UCHAR_EMOJI_MODIFIER))
            continue;
        return isPictographic(*it);
    }
    return false;
}

int utf16Length(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// Drops what a cut at the end left dangling: a joiner, a style selector on
// its own, a flag's tags without their end, spaces.
void trimEnd(std::u32string& kept)
{
    for (;;) {
        if (kept.empty())
            return;
        const char32_t last = kept.back();
        if (last == kZeroWidthJoiner || last == U' ' || isTag(last)) {
            kept.pop_back();
            continue;
        }
        return;
    }
}

}  // namespace

QString cleanName(const QString& name, int maxChars)
{
    const QList<uint> units = name.normalized(QString::NormalizationForm_C).toUcs4();
    const std::u32string in(units.cbegin(), units.cend());
    const qsizetype n = qsizetype(in.size());
    std::u32string kept;
    int marks = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = in.at(i);
        if (c == kZeroWidthJoiner) {
            // Only inside an emoji sequence: man, joiner, woman... draws one picture.
            if (endsWithEmoji(kept) && i + 1 < n && isPictographic(in.at(i + 1)))
                kept.push_back(c);
            continue;
        }
        if (c == kEmojiStyle || c == kTextStyle) {
            // Chooses how an emoji before it is drawn; alone it is invisible.
            if (!kept.empty() && has(kept.back(), UCHAR_EMOJI))
                kept.push_back(c);
            continue;
        }
        if (isTag(c) || c == kCancelTag) {
            // A flag such as England's: black flag, a few tags, cancel tag.
            // Anything else made of tags is invisible.
            if (!kept.empty() && kept.back() == kBlackFlag && c != kCancelTag) {
                qsizetype end = i;
                while (end < n && end - i < kMaxFlagTags && isTag(in.at(end)))
                    ++end;
                if (end < n && in.at(end) == kCancelTag) {
                    kept.append(in, std::size_t(i), std::size_t(end - i + 1));
                    i = end;
                    continue;
                }
            }
            continue;
        }
        if (isInvisible(c))
            continue;
        if (u_charType(UChar32(c)) == U_SPACE_SEPARATOR) {
            c = U' ';
            if (kept.empty())
                continue;
        }
        if (isMark(c)) {
            // Marks need a letter to sit on, and only a few fit on one.
            if (kept.empty() || kept.back() == U' ' || ++marks > kMaxMarksPerLetter)
                continue;
            kept.push_back(c);
            continue;
        }
        marks = 0;
        kept.push_back(c);
    }

    // Cut to the cap on a character boundary, then tidy the end.
    int length = 0;
    std::size_t fits = 0;
    while (fits < kept.size() && length + utf16Length(kept[fits]) <= maxChars)
        length += utf16Length(kept[fits++]);
    kept.resize(fits);
    trimEnd(kept);
    return QString::fromUcs4(kept.data(), qsizetype(kept.size()));
}

QString nameSkeleton(const QString& name)
{
    // Compatibility forms (fullwidth, mathematical, ligatures) read as their
    // plain letters, and runs of spaces look like one.
    QString simple;
    simple.reserve(name.size());
    for (const QChar c : name.normalized(QString::NormalizationForm_KC)) {
        if (c.isSpace()) {
            if (!simple.isEmpty() && simple.back() != QLatin1Char(' '))
                simple.append(QLatin1Char(' '));
            continue;
        }
        simple.append(c);
    }
    while (simple.endsWith(QLatin1Char(' ')))
        simple.chop(1);

    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<USpoofChecker, void (*)(USpoofChecker*)> checker(uspoof_open(&status), uspoof_close);
    if (U_FAILURE(status) || !checker)
        return simple.normalized(QString::NormalizationForm_KD);
    const auto* text = reinterpret_cast<const UChar*>(simple.utf16());
    QString skeleton(simple.size() * 2 + 8, Qt::Uninitialized);
    int32_t length = uspoof_getSkeleton(checker.get(), 0, text, int32_t(simple.size()),
                                        reinterpret_cast<UChar*>(skeleton.data()), int32_t(skeleton.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        skeleton.resize(length);
        length = uspoof_getSkeleton(checker.get(), 0, text, int32_t(simple.size()),
                                    reinterpret_cast<UChar*>(skeleton.data()), int32_t(skeleton.size()), &status);
    }
    if (U_FAILURE(status))
        return simple.normalized(QString::NormalizationForm_KD);
    skeleton.resize(length);
    return skeleton;
}

bool nameIsInvisible(const QString& typed) { return !typed.isEmpty() && cleanName(typed).isEmpty(); }

}  // namespace zandle::platform::session::wire
