/*
 * Keeps one open Dictionary per language code, every file looked up in one folder. openDictionary
 * closes everything, remembers the folder and opens the language of the empty code. openLanguage
 * opens any other language on demand and stores it in m_open under its code. Every lookup goes
 * through dictionary(code), which answers null unless the entry exists and still reports itself
 * open. So isOpen and isWordCorrect answer false for a language never opened. Paths are the folder
 * and the file name joined with no separator added, so openDictionary must set the folder before
 * any other language is opened.
 */
#include "round/SpellModule.h"

#include "words/Dictionary.h"
#include "round/Language.h"

#include <QFileInfo>

namespace zandle::round {

namespace {

// How a player is told which dictionary is meant: English keeps the message
// it always had; another language is named beside its file.
QString whose(const Language& language, const QString& path)
{
    // English keeps the short message; another language is named in English and in its own name.
    if (language.isEnglish())
        return QStringLiteral("The dictionary file \"%1\"").arg(path);
    return QStringLiteral("The %1 (%2) dictionary file \"%3\"").arg(language.englishName, language.nativeName, path);
}

}  // namespace

SpellModule::SpellModule() = default;
SpellModule::~SpellModule() = default;

bool SpellModule::openDictionary(const QString& folder, QString* error)
{
    // Closing first means a new folder never mixes with dictionaries opened from an earlier one.
    closeDictionary();
    m_folder = folder;
    return openLanguage(QStringView(), error);
}

QString SpellModule::dictionaryPath(QStringView code) const
{
    const Language* language = languageByCode(code);
    // With a folder of "/data/", the path is "/data/" followed by the language's file name. An
    // unknown code gives an empty string, which hasDictionaryFile reads as no file.
    return language ? m_folder + language->dictionaryFile : QString();
}

bool SpellModule::hasDictionaryFile(QStringView code) const
{
    const QString path = dictionaryPath(code);
    // isFile is false for a directory of that name as well as for a missing path.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QStringList SpellModule::availableLanguages() const
{
    QStringList codes;
    for (const Language& language : languages())
        if (isOpen(language.code) || hasDictionaryFile(language.code))
            codes << language.code;
    return codes;
}

bool SpellModule::openLanguage(QStringView code, QString* error)
{
    // An open language answers true without touching error.
    if (isOpen(code))
        return true;
    const Language* language = languageByCode(code);
    if (!language) {
        if (error)
            *error = QStringLiteral("This copy of Zandle does not know the language \"%1\".").arg(code);
        return false;
    }
    const QString path = m_folder + language->dictionaryFile;
    // The dictionary is stored only on Ok, so a failed open leaves no entry and the next call
    // tries again.
    auto dictionary = std::make_unique<words::Dictionary>();
    using Status = words::Dictionary::OpenStatus;
    const Status status = dictionary->open(path);
    if (status == Status::Ok) {
        m_open[language->code] = std::move(dictionary);
        return true;
    }
    if (error) {
        switch (status) {
        case Status::Missing:
            *error = whose(*language, path) + QStringLiteral(" is missing.");
            break;
        case Status::Unreadable:
            *error = whose(*language, path) + QStringLiteral(" cannot be read.");
            break;
        // Any other status is reported as a damaged file.
        default:
            *error = whose(*language, path) + QStringLiteral(" is damaged.");
            break;
        }
    }
    return false;
}

bool SpellModule::isWordCorrect(const QString& word) const { return isWordCorrect(word, QStringView()); }

bool SpellModule::isWordCorrect(const QString& word, QStringView language) const
{
    const words::Dictionary* open = dictionary(language);
    return open && open->check(word);
}

void SpellModule::closeDictionary()
{
    for (auto& [code, dictionary] : m_open)
        dictionary->close();
    // Each dictionary is closed before the map drops it.
    m_open.clear();
}

bool SpellModule::isOpen() const { return isOpen(QStringView()); }

bool SpellModule::isOpen(QStringView language) const { return dictionary(language) != nullptr; }

const words::Dictionary* SpellModule::dictionary() const { return dictionary(QStringView()); }

const words::Dictionary* SpellModule::dictionary(QStringView language) const
{
    // The std::less<> comparator lets a QStringView find a QString key without building a QString.
    const auto found = m_open.find(language);
    return found != m_open.end() && found->second->isOpen() ? found->second.get() : nullptr;
}

}  // namespace zandle::round
