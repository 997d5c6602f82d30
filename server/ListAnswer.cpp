#include "ListAnswer.h"

#include "GameListRules.h"

#include <limits>

namespace zandle::server {

std::optional<ListAnswer> buildListAnswer(Database& db, std::int64_t now, std::int64_t lifetime, int most)
{
    const auto version = listVersion(db);
    if (!version)
        return std::nullopt;
    ListAnswer answer;
    answer.version = *version;
    answer.lifetime = lifetime;
    answer.validUntil = std::numeric_limits<std::int64_t>::max();
    Statement newest(db.handle(),
                     "SELECT address, started FROM servers WHERE listed = 1 AND started > ?1 "
                     "ORDER BY started DESC, id DESC LIMIT ?2");
    if (!newest.ok())
        return std::nullopt;
    newest.bind(1, now - lifetime).bind(2, std::int64_t(most));
    answer.body.reserve(std::size_t(most) * 17);
    int rc;
    while ((rc = newest.step()) == SQLITE_ROW) {
        answer.body += '|';
        answer.body += newest.text(0);
        answer.body += '|';
        ++answer.entries;
        // Newest first: the last row read is the first to expire.
        answer.validUntil = newest.number(1) + lifetime;
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return answer;
}

std::shared_ptr<const ListAnswer> ListAnswerCache::answer(Database& db, std::int64_t now, std::int64_t lifetime)
{
    ReadTransaction reading(db);
    if (!reading.open())
        return nullptr;
    const auto version = listVersion(db);
    if (!version)
        return nullptr;
    {
        const std::lock_guard lock(m_lock);
        if (m_kept && m_kept->version == *version && m_kept->lifetime == lifetime && now < m_kept->validUntil)
            return m_kept;
    }
    auto built = buildListAnswer(db, now, lifetime, kMaxListAnswerEntries);
    if (!built)
        return nullptr;
    auto fresh = std::make_shared<const ListAnswer>(std::move(*built));
    const std::lock_guard lock(m_lock);
    ++m_builds;
    // Another thread may have kept a newer one meanwhile.
    if (!m_kept || m_kept->version <= fresh->version)
        m_kept = fresh;
    return fresh;
}

long ListAnswerCache::builds() const
{
    const std::lock_guard lock(m_lock);
    return m_builds;
}

}  // namespace zandle::server
