#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <memory>

namespace zandle::words {
class Dictionary;
}

namespace zandle::round {

struct Language;

// The game's dictionaries, one a language, all in one folder: English
// ("spellcheck.dct") opened at start-up, every other language's file the
// first time a round in it needs it, then kept until shutdown.
class SpellModule {
public:
    static constexpr const char* kFileName = "spellcheck.dct";

    SpellModule();
    ~SpellModule();

    // Opens "spellcheck.dct" in `folder` (which ends in a separator); the
    // other languages' files are looked for there too. On failure returns
    // false and `error` says what is wrong with which file.
    bool openDictionary(const QString& folder, QString* error = nullptr);
    // Opens the dictionary of the language `code` ("" is English) unless it is
    // open already. On failure returns false and `error` names the language
    // and the file and says what is wrong with it (missing, unreadable,
    // damaged, or an unknown language).
    bool openLanguage(QStringView code, QString* error = nullptr);
    // Whether the language's dictionary file is in the folder (it may still
    // turn out damaged when opened).
    bool hasDictionaryFile(QStringView code) const;
    // The codes of every language whose dictionary is open or whose file is
    // in the folder, in the order of languages() ("" for English first).
    QStringList availableLanguages() const;
    // The full path of a language's dictionary file; empty for an unknown one.
    QString dictionaryPath(QStringView code) const;

    // True when the open English dictionary knows the upper-case word.
    bool isWordCorrect(const QString& word) const;
    // True when the language's dictionary is open and knows the word.
    bool isWordCorrect(const QString& word, QStringView language) const;
    // Closes every dictionary. Never fails; safe when nothing is open.
    void closeDictionary();
    bool isOpen() const;
    bool isOpen(QStringView language) const;
    // The open English dictionary itself (for finding every word on a
    // board); null while none is open.
    const words::Dictionary* dictionary() const;
    // The language's dictionary when it is open; null otherwise.
    const words::Dictionary* dictionary(QStringView language) const;

private:
    QString m_folder;
    std::map<QString, std::unique_ptr<words::Dictionary>, std::less<>> m_open;  // by language code
};

}  // namespace zandle::round
