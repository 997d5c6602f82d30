/*
 * Holds an alphabet as two tables kept in step: m_letters lists the Latin-1 letters by index, and
 * the 256-entry m_index maps every byte to its index or to kNotALetter, so indexOf and both spells
 * checks cost one table read per character.
 */
#include "words/Alphabet.h"

#include <algorithm>

namespace zandle::words {

Alphabet::Alphabet()
{
    m_index.fill(kNotALetter);
    for (int i = 0; i < 26; ++i) {
        m_letters[std::size_t(i)] = char('A' + i);
        m_index[std::size_t('A' + i)] = std::uint8_t(i);
    }
    m_size = 26;
}

std::optional<Alphabet> Alphabet::fromLetters(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > kMaxLetters)
        return std::nullopt;
    Alphabet a;
    a.m_index.fill(kNotALetter);
    a.m_letters.fill('\0');
    a.m_size = 0;
    for (QChar c : letters) {
        const char16_t u = c.unicode();
        // Rejects characters outside Latin-1, non-letters, lower case and repeats; "ABA" fails at
        // the second A because its index is already set.
        if (u >= 256 || !c.isLetter() || !c.isUpper() || a.m_index[u] != kNotALetter)
            return std::nullopt;
        a.m_index[u] = std::uint8_t(a.m_size);
        a.m_letters[std::size_t(a.m_size++)] = char(static_cast<unsigned char>(u));
    }
    return a;
}

QString Alphabet::letters() const
{
    return QString::fromLatin1(m_letters.data(), m_size);
}

bool Alphabet::spells(QStringView word) const
{
    return std::all_of(word.begin(), word.end(), [this](QChar c) { return contains(c); });
}

bool Alphabet::spells(std::string_view latin1Word) const
{
    return std::all_of(latin1Word.begin(), latin1Word.end(), [this](char c) { return indexOf(c) != kNotALetter; });
}

} // namespace zandle::platform
