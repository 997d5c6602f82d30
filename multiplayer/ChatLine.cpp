#include "multiplayer/ChatLine.h"

namespace zandle::multiplayer {

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Marks that change the direction of the text after them.
bool isDirectionMark(char16_t c)
{
    return c == 0x061C                      // Arabic letter mark
           || c == 0x200E || c == 0x200F    // left-to-right and right-to-left marks
           || (c >= 0x202A && c <= 0x202E)  // embeddings, pop, overrides
           || (c >= 0x2066 && c <= 0x2069); // isolates
}

}  // namespace

QString chatLineForDisplay(const QString& line)
{
    QString out;
    out.reserve(std::min(line.size(), kMaxShownLineChars + 1));
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (out.size() >= kMaxShownLineChars) {
            out += QChar(0x2026);   // HORIZONTAL ELLIPSIS
            break;
        }
        const char16_t c = line.at(i).unicode();
        if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('\n'))
                ++i;   // CR LF is one break
            out += kShownLineBreak;
        } else if (c == u'\t') {
            out += QLatin1Char(' ');
        } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || isDirectionMark(c)) {
            continue;
        } else {
            out += QChar(c);
        }
    }
    return out;
}

}  // namespace zandle::multiplayer
