#pragma once

#include <QString>

#include <memory>

namespace zandle::platform {
class Dictionary;
}

namespace zandle::round {

// The game's one dictionary, open from start-up to shutdown.
class SpellModule {
public:
    static constexpr const char* kFileName = "spellcheck.dct";

    SpellModule();
    ~SpellModule();

    // Opens "spellcheck.dct" in `folder` (which ends in a separator). On
    // failure returns false and `error` says what is wrong with which file.
    bool openDictionary(const QString& folder, QString* error = nullptr);
    // True when the open dictionary knows the upper-case word.
    bool isWordCorrect(const QString& word) const;
    // Never fails; safe when nothing is open.
    void closeDictionary();
    bool isOpen() const;
    // The open dictionary itself (for finding every word on a board); null
    // while none is open.
    const platform::Dictionary* dictionary() const;

private:
    std::unique_ptr<platform::Dictionary> m_dictionary;
};

}  // namespace zandle::round
