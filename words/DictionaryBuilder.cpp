/*
 * Turns the collected word set into the bytes of a dictionary file. Minimiser first inserts the
 * sorted words into a flat trie, then canonicalises it bottom-up, so states with equal endings
 * collapse into one. build() groups states with identical child lists into shared runs and places
 * those runs after entry 0 in order of decreasing height. It then writes every entry, fills the
 * header and stores the checksum last, since the checksum covers all the other bytes.
 */
#include "words/DictionaryBuilder.h"

#include "words/Crc32.h"
#include "words/DictionaryFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace zandle::words {

using namespace dictformat;

namespace {

// One state of the minimised automaton.
struct State {
    bool terminal = false;
    std::uint32_t letters = 0;           // letter bits, as in the file
    std::vector<std::uint32_t> children; // state ids, in letter order
    // A state without letters has height 0; a state whose deepest child has height 2 gets 3.
    // build() orders runs by this value.
    std::size_t height = 0;              // longest path to a dead end
};

// Builds the minimal automaton from the sorted word list. Words are inserted
// into a plain trie; then states are merged bottom-up: two states are the same
// when they agree on "ends a word" and on every (letter, next state) pair.
class Minimiser {
public:
    // The std::set hands words over sorted and without duplicates. canonical(0) may run only after
    // every word is in the trie, because it reads the finished m_child and m_terminal.
    Minimiser(const std::set<std::string, std::less<>>& words, const Alphabet& alphabet)
        : m_letters(std::size_t(alphabet.size()))
    {
        addNode();
        for (const std::string& w : words) {
            std::uint32_t node = 0;
            for (const char ch : w) {
                // Each trie node owns m_letters consecutive slots. With 26 letters, node 2
                // followed by letter C (index 2) uses slot 2 * 26 + 2 = 54.
                const std::size_t slot = node * m_letters + alphabet.indexOf(ch);
                std::int32_t next = m_child[slot];
                if (next < 0) {
                    // The new node's id is read before addNode() pushes it, so it equals the index
                    // that node will get. The slot is written first; resize() keeps existing
                    // contents, so the write survives.
                    next = std::int32_t(m_terminal.size());
                    m_child[slot] = next;
                    addNode();
                }
                node = std::uint32_t(next);
            }
            m_terminal[node] = true;
        }
        // For an empty word list the root has no letters and does not end a word, and it is still
        // stored as state 0.
        m_root = canonical(0);
    }

    std::vector<State>& states() { return m_states; }
    std::uint32_t root() const { return m_root; }

private:
    // The plain trie: a node's children are m_letters slots of m_child (-1
    // where there is none).
    void addNode()
    {
        m_terminal.push_back(false);
        m_child.resize(m_child.size() + m_letters, -1);
    }

    // Children are canonicalised first, so the key compares merged ids rather than trie nodes. The
    // recursion is at most one level deeper than the longest word.
    std::uint32_t canonical(std::uint32_t node)
    {
        State s;
        s.terminal = m_terminal[node];
        for (std::size_t letter = 0; letter < m_letters; ++letter) {
            const std::int32_t c = m_child[node * m_letters + letter];
            if (c < 0)
                continue;
            const std::uint32_t id = canonical(std::uint32_t(c));
            s.letters |= 1u << letter;
            s.children.push_back(id);
            s.height = std::max(s.height, m_states[id].height + 1);
        }
        std::string key;
        key.reserve(8 + 4 * s.children.size());
        // The key holds the terminal flag, the raw letter bits, then the child ids in letter
        // order. Two nodes produce equal keys exactly when they would accept the same suffixes.
        key.push_back(s.terminal ? '1' : '0');
        key.append(reinterpret_cast<const char*>(&s.letters), sizeof s.letters);
        for (const std::uint32_t id : s.children)
            key.append(reinterpret_cast<const char*>(&id), sizeof id);
        // A new state's id is the next index in m_states, and it is pushed only when its key was
        // not already registered.
        const auto [it, inserted] = m_register.try_emplace(std::move(key), std::uint32_t(m_states.size()));
        if (inserted)
            m_states.push_back(std::move(s));
        return it->second;
    }

    std::size_t m_letters;
    std::vector<bool> m_terminal;
    std::vector<std::int32_t> m_child;
    std::vector<State> m_states;
    std::unordered_map<std::string, std::uint32_t> m_register;
    std::uint32_t m_root = 0;
};

} // namespace

DictionaryBuilder::DictionaryBuilder(const Alphabet& alphabet)
    : m_alphabet(alphabet)
{
}

bool DictionaryBuilder::add(std::string_view latin1Word)
{
    // Refuses empty input, words longer than kMaxWordLength, and any letter outside the alphabet.
    // A repeated word is absorbed by the set.
    if (latin1Word.empty() || latin1Word.size() > kMaxWordLength || !m_alphabet.spells(latin1Word))
        return false;
    m_words.emplace(latin1Word);
    return true;
}

std::size_t DictionaryBuilder::wordCount() const
{
    return m_words.size();
}

DictionaryBuilder::Result DictionaryBuilder::build() const
{
    Minimiser minimiser(m_words, m_alphabet);
    std::vector<State>& states = minimiser.states();
    const std::uint32_t root = minimiser.root();

    // Each state's children become one run of entries; states with the same
    // child sequence share a run. A run's entries only lead to strictly lower
    // states, so placing runs by decreasing height puts every child run after
    // every entry that points into it.
    std::map<std::vector<std::uint32_t>, std::size_t> runIndex;
    struct Run {
        const std::vector<std::uint32_t>* children;
        std::size_t height;
        std::uint32_t offset = 0;
    };
    std::vector<Run> runs;
    // SIZE_MAX marks a state without children; its entry keeps first = 0.
    std::vector<std::size_t> runOfState(states.size(), SIZE_MAX);
    for (std::size_t id = 0; id < states.size(); ++id) {
        if (states[id].children.empty())
            continue;
        const auto [it, inserted] = runIndex.try_emplace(states[id].children, runs.size());
        if (inserted) {
            std::size_t height = 0;
            for (const std::uint32_t c : states[id].children)
                height = std::max(height, states[c].height);
            // The pointer refers to the std::map key, which stays in place when later insertions
            // happen.
            runs.push_back({&it->first, height});
        }
        runOfState[id] = it->second;
    }
    std::vector<std::size_t> order(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A stable sort keeps runs of equal height in first-seen order, so the same word list always
    // produces the same bytes.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return runs[a].height > runs[b].height; });
    std::uint32_t next = 1; // entry 0 is the start state
    for (const std::size_t r : order) {
        // For example, if the tallest run has 3 entries it occupies 1..3, and the next run starts
        // at 4.
        runs[r].offset = next;
        next += std::uint32_t(runs[r].children->size());
    }
    const std::uint32_t entryCount = next;

    auto entryFor = [&](std::uint32_t id) {
        const State& s = states[id];
        Entry e{s.letters | (s.terminal ? kTerminalBit : 0u), 0};
        if (runOfState[id] != SIZE_MAX)
            e.first = runs[runOfState[id]].offset;
        return e;
    };

    Result result;
    result.wordCount = m_words.size();
    result.stateCount = states.size();
    result.entryCount = entryCount;
    QByteArray& bytes = result.bytes;
    const bool latin = m_alphabet.isLatin();
    const std::size_t headerSize = latin ? kHeaderSize : kHeaderSizeAlphabet;
    // The buffer starts zero-filled, so the flags and the unused alphabet slots stay zero.
    bytes = QByteArray(qsizetype(headerSize + std::size_t(entryCount) * kEntrySize), '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    auto putEntry = [&](std::uint32_t index, Entry e) {
        unsigned char* p = out + headerSize + std::size_t(index) * kEntrySize;
        writeU32(p, e.letters);
        writeU32(p + 4, e.first);
    };
    // The root is written at entry 0, apart from the runs. Its children come from its own run.
    putEntry(0, entryFor(root));
    for (const Run& run : runs)
        for (std::size_t i = 0; i < run.children->size(); ++i)
            putEntry(run.offset + std::uint32_t(i), entryFor((*run.children)[i]));

    std::size_t longest = 0;
    for (const std::string& w : m_words)
        longest = std::max(longest, w.size());
    // The header is filled after the payload because the checksum below needs both.
    std::memcpy(out + kOffMagic, kMagic, sizeof kMagic);
    writeU16(out + kOffVersion, latin ? kVersionLatin : kVersionAlphabet);
    writeU16(out + kOffHeaderSize, std::uint16_t(headerSize));
    writeU32(out + kOffFlags, 0);
    writeU32(out + kOffWordCount, std::uint32_t(m_words.size()));
    writeU32(out + kOffStateCount, std::uint32_t(states.size()));
    writeU32(out + kOffEntryCount, entryCount);
    writeU32(out + kOffPayloadLength, entryCount * std::uint32_t(kEntrySize));
    writeU32(out + kOffMaxWordLength, std::uint32_t(longest));
    // Only version 2 carries the alphabet block, with the letters in the order that numbers them.
    if (!latin) {
        out[kOffAlphabetSize] = std::uint8_t(m_alphabet.size());
        for (int i = 0; i < m_alphabet.size(); ++i)
            out[kOffAlphabetLetters + std::size_t(i)] = static_cast<unsigned char>(m_alphabet.latin1(i));
    }
    // fileChecksum skips bytes 36..39, the field being written here.
    writeU32(out + kOffCrc,
             fileChecksum(out, headerSize, out + headerSize, std::size_t(entryCount) * kEntrySize));
    return result;
}

} // namespace zandle::platform
