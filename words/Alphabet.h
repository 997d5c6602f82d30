#pragma once

// The letters a word list is written in. A dictionary numbers its letters
// 0..size()-1 in this order (the automaton has one bit a letter); the game
// keeps words as upper-case text of these letters, one character a letter,
// each a Latin-1 character (so a word is also a byte string: "MÄDCHEN").

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zandle::words {

class Alphabet {
public:
    // The most letters an alphabet may have: one bit each beside the
    // automaton's end-of-word bit.
    static constexpr int kMaxLetters = 31;
    static constexpr std::uint8_t kNotALetter = 0xff;

    // A to Z.
    Alphabet();
    // The alphabet whose letters are `letters` in order: 1..kMaxLetters
    // distinct upper-case Latin-1 letters. Nothing otherwise.
    static std::optional<Alphabet> fromLetters(QStringView letters);
    // A to Z, the English list's letters.
    static Alphabet latin() { return Alphabet(); }

    int size() const { return m_size; }
    // The letter at `index` (0..size()-1).
    QChar letter(int index) const { return QChar(char16_t(static_cast<unsigned char>(m_letters[std::size_t(index)]))); }
    char latin1(int index) const { return m_letters[std::size_t(index)]; }
    QString letters() const;
    // A letter's index, or kNotALetter.
    std::uint8_t indexOf(char latin1) const { return m_index[static_cast<unsigned char>(latin1)]; }
    std::uint8_t indexOf(QChar c) const { return c.unicode() < 256 ? m_index[c.unicode()] : kNotALetter; }
    // Letter index by Latin-1 byte (kNotALetter for the others), for lookups
    // that step through a word byte by byte.
    const std::array<std::uint8_t, 256>& indexTable() const { return m_index; }
    bool contains(QChar c) const { return indexOf(c) != kNotALetter; }
    // Whether every character of `word` is one of the letters.
    bool spells(QStringView word) const;
    bool spells(std::string_view latin1Word) const;
    bool isLatin() const { return *this == Alphabet(); }

    bool operator==(const Alphabet& other) const { return m_size == other.m_size && m_letters == other.m_letters; }

private:
    std::array<char, kMaxLetters> m_letters{};
    std::array<std::uint8_t, 256> m_index{};
    int m_size = 0;
};

} // namespace zandle::platform
