/*
 * Reads the definitions file lazily on the first lookup and keeps the parse result, so later
 * lookups reuse it whether the parse succeeded or failed. Each lookup trims and upper-cases the
 * word before consulting the index or reporting the stored error.
 */
#include "words/Definitions.h"

#include <utility>

namespace zandle::words {

Definitions::Definitions(QString path)
    : m_path(std::move(path))
{
}

void Definitions::load()
{
    m_file = readDefinitionsFile(m_path);
    m_loaded = true;
}

DefinitionLookup Definitions::lookup(const QString& word)
{
    if (!m_loaded)
        load();
    DefinitionLookup result;
    if (m_file.status != DefinitionsParse::Status::Ok) {
        result.status = DefinitionLookup::Status::Unavailable;
        result.entry.word = word.trimmed().toUpper();
        result.error = m_file.error;
        return result;
    }
    result.entry = m_file.index.lookup(word.trimmed().toUpper());
    result.status = result.entry.isEmpty() ? DefinitionLookup::Status::NoEntry : DefinitionLookup::Status::Found;
    return result;
}

} // namespace zandle::platform
