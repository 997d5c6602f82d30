#include "round/SpellModule.h"

#include "platform/dictionary/Dictionary.h"

namespace zandle::round {

SpellModule::SpellModule() = default;
SpellModule::~SpellModule() = default;

bool SpellModule::openDictionary(const QString& folder, QString* error)
{
    const QString path = folder + QLatin1String(kFileName);
    m_dictionary = std::make_unique<platform::Dictionary>();
    using Status = platform::Dictionary::OpenStatus;
    const Status status = m_dictionary->open(path);
    if (status == Status::Ok)
        return true;
    if (error) {
        switch (status) {
        case Status::Missing:
            *error = QStringLiteral("The dictionary file \"%1\" is missing.").arg(path);
            break;
        case Status::Unreadable:
            *error = QStringLiteral("The dictionary file \"%1\" cannot be read.").arg(path);
            break;
        default:
            *error = QStringLiteral("The dictionary file \"%1\" is damaged.").arg(path);
            break;
        }
    }
    m_dictionary.reset();
    return false;
}

bool SpellModule::isWordCorrect(const QString& word) const
{
    return m_dictionary && m_dictionary->isOpen() && m_dictionary->check(word);
}

void SpellModule::closeDictionary()
{
    if (m_dictionary)
        m_dictionary->close();
    m_dictionary.reset();
}

bool SpellModule::isOpen() const { return m_dictionary && m_dictionary->isOpen(); }

}  // namespace zandle::round

namespace zandle::round {

const platform::Dictionary* SpellModule::dictionary() const
{
    return isOpen() ? m_dictionary.get() : nullptr;
}

}  // namespace zandle::round
