#include "ListAnswer.h"

#include <algorithm>
#include <limits>

namespace zandle::server {

namespace {

// The name search's pattern: the folded text anywhere, its own % and _ taken
// as they are.
std::string containsPattern(const std::string& folded)
{
    std::string pattern = "%";
    for (const char c : folded) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

}  // namespace

namespace {

const char kColumns[] =
    "id, turn, address, servername, port, started, language, board, min_length, mode, players, max_players, password";


// The statement for `query`, made of fixed pieces, one for each filter asked
// for, and the values to bind in order (every value is bound).
class SearchBuilder {
public:
    std::string parameter(const std::string& value, bool text)
    {
        m_values.push_back(value);
        m_isText.push_back(text);
        // Appended rather than "?" + ...: GCC 12 warns wrongly (-Wrestrict) about a literal plus a string.
        std::string placeholder = "?";
        placeholder += std::to_string(m_values.size());
        return placeholder;
    }
    std::vector<std::string> m_values;
    std::vector<bool> m_isText;
};

// The conditions every game of the answer meets: listed, alive, the name,
// after the cursor.
std::string commonConditions(SearchBuilder& values, const ListQuery& query, std::int64_t oldestLive)
{
    std::string where = "listed = 1 AND started > " + values.parameter(std::to_string(oldestLive), false);
    if (!query.nameContains.empty())
        where += " AND name_key LIKE " + values.parameter(containsPattern(query.nameContains), true) + " ESCAPE '\\'";
    if (query.after) {
        const std::string turn = values.parameter(std::to_string(query.after->turn), false);
        const std::string id = values.parameter(std::to_string(query.after->id), false);
        where += " AND (turn > " + turn + " OR (turn = " + turn + " AND id < " + id + "))";
    }
    return where;
}

bool asksAboutTheGame(const ListQuery& query)
{
    return query.language || query.board || query.minLength || query.mode || query.freeSeat || query.noPassword;
}

}  // namespace

std::optional<FoundGames> findGames(Database& db, const ListQuery& query, std::int64_t now, std::int64_t lifetime,
                                    int most)
{
    // The games are picked first by id and turn alone, so that a search can
    // be answered from an index without reading the rows it passes over (a
    // name met rarely passes over many); then the picked rows are read.
    // One more than asked for tells whether a next page exists.
    const std::string limit = std::to_string(std::int64_t(most) + 1);
    SearchBuilder values;
    std::string picked;
    if (!asksAboutTheGame(query)) {
        picked = "SELECT id AS pick, turn AS place FROM servers WHERE " + commonConditions(values, query, now - lifetime)
                 + " ORDER BY turn, id DESC LIMIT " + values.parameter(limit, false);
    } else {
        // The games whose host told what is asked about and matches it, and
        // those whose host told nothing (an older copy): a search cannot
        // tell them apart from a match, and the player sees in the join
        // window what each session is. Each part in the answer's order from
        // its index, then the two together.
        std::string told = commonConditions(values, query, now - lifetime) + " AND language IS NOT NULL";
        if (query.language)
            told += " AND language = " + values.parameter(*query.language, true);
        if (query.board)
            told += " AND board = " + values.parameter(std::to_string(*query.board), false);
        if (query.minLength)
            told += " AND min_length = " + values.parameter(std::to_string(*query.minLength), false);
        if (query.mode)
            told += " AND mode = " + values.parameter(*query.mode, true);
        if (query.freeSeat)
            told += " AND players < max_players";
        if (query.noPassword)
            told += " AND password = 0";
        const std::string first = values.parameter(limit, false);
        const std::string untold = commonConditions(values, query, now - lifetime) + " AND language IS NULL";
        const std::string second = values.parameter(limit, false);
        picked = "SELECT pick, place FROM (SELECT * FROM (SELECT id AS pick, turn AS place FROM servers WHERE " + told
                 + " ORDER BY turn, id DESC LIMIT " + first
                 + ") AS told UNION ALL SELECT * FROM (SELECT id AS pick, turn AS place FROM servers WHERE " + untold
                 + " ORDER BY turn, id DESC LIMIT " + second + ") AS untold) AS found ORDER BY place, pick DESC LIMIT "
                 + values.parameter(limit, false);
    }
    const std::string sql = std::string("SELECT ") + kColumns + " FROM servers JOIN (" + picked
                            + ") AS picked ON servers.id = picked.pick ORDER BY picked.place, picked.pick DESC";

    Statement find(db.handle(), sql);
    if (!find.ok())
        return std::nullopt;
    for (std::size_t i = 0; i < values.m_values.size(); ++i) {
        if (values.m_isText[i])
            find.bind(int(i + 1), values.m_values[i]);
        else
            find.bind(int(i + 1), std::int64_t(std::stoll(values.m_values[i])));
    }

    FoundGames found;
    found.games.reserve(std::size_t(std::min(most, 1024)));
    Step step;
    while ((step = find.step()) == Step::Row) {
        if (int(found.games.size()) == most) {
            const ListedGame& last = found.games.back();
            found.next = ListCursor{last.turn, last.id};
            break;
        }
        ListedGame game;
        game.id = find.number(0);
        game.turn = find.number(1);
        game.address = find.text(2);
        game.servername = find.text(3);
        game.port = find.number(4);
        game.started = find.number(5);
        game.game.language = find.optionalText(6);
        game.game.board = find.optionalNumber(7);
        game.game.minLength = find.optionalNumber(8);
        game.game.mode = find.optionalText(9);
        game.game.players = find.optionalNumber(10);
        game.game.maxPlayers = find.optionalNumber(11);
        game.game.password = find.optionalNumber(12);
        found.games.push_back(std::move(game));
    }
    if (step == Step::Error)
        return std::nullopt;
    return found;
}

std::optional<ListAnswer> buildListAnswer(Database& db, const ListQuery& query, std::int64_t now,
                                          std::int64_t lifetime)
{
    const auto version = listVersion(db);
    if (!version)
        return std::nullopt;
    const int most = query.searching ? kListPageEntries : kMaxListAnswerEntries;
    const auto found = findGames(db, query, now, lifetime, most);
    if (!found)
        return std::nullopt;
    ListAnswer answer;
    answer.version = *version;
    answer.lifetime = lifetime;
    answer.validUntil = std::numeric_limits<std::int64_t>::max();
    answer.body.reserve(found->games.size() * 17);
    for (const ListedGame& game : found->games) {
        answer.body += '|';
        answer.body += game.address;
        answer.body += '|';
        ++answer.entries;
        answer.validUntil = std::min(answer.validUntil, game.started + lifetime);
    }
    if (query.searching && found->next)
        answer.body += "\nnext=" + found->next->text();
    return answer;
}

std::optional<ListAnswer> buildListAnswer(Database& db, std::int64_t now, std::int64_t lifetime, int most)
{
    const auto version = listVersion(db);
    if (!version)
        return std::nullopt;
    const auto found = findGames(db, ListQuery{}, now, lifetime, most);
    if (!found)
        return std::nullopt;
    ListAnswer answer;
    answer.version = *version;
    answer.lifetime = lifetime;
    answer.validUntil = std::numeric_limits<std::int64_t>::max();
    for (const ListedGame& game : found->games) {
        answer.body += '|' + game.address + '|';
        ++answer.entries;
        answer.validUntil = std::min(answer.validUntil, game.started + lifetime);
    }
    return answer;
}

std::shared_ptr<const ListAnswer> ListAnswerCache::answer(Database& db, std::int64_t now, std::int64_t lifetime,
                                                          const ListQuery& query)
{
    ReadTransaction reading(db);
    if (!reading.open())
        return nullptr;
    const auto version = listVersion(db);
    if (!version)
        return nullptr;
    const std::string key = query.key();
    {
        const std::lock_guard lock(m_lock);
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->key != key)
                continue;
            const auto& kept = it->answer;
            if (kept->version == *version && kept->lifetime == lifetime && now < kept->validUntil) {
                m_kept.splice(m_kept.begin(), m_kept, it);
                return kept;
            }
            break;
        }
    }
    // Built from the version read above or a later one: never kept as an
    // earlier one's (see ReadTransaction).
    auto built = buildListAnswer(db, query, now, lifetime);
    if (!built)
        return nullptr;
    built->version = *version;
    auto fresh = std::make_shared<const ListAnswer>(std::move(*built));
    const std::lock_guard lock(m_lock);
    ++m_builds;
    const auto it = std::find_if(m_kept.begin(), m_kept.end(), [&key](const Kept& k) { return k.key == key; });
    if (it != m_kept.end()) {
        // Another thread may have kept a newer one meanwhile.
        if (it->answer->version <= fresh->version)
            it->answer = fresh;
        m_kept.splice(m_kept.begin(), m_kept, it);
    } else {
        m_kept.push_front(Kept{key, fresh});
        if (m_kept.size() > kKeptSearches + 1)
            m_kept.pop_back();
    }
    return fresh;
}

long ListAnswerCache::builds() const
{
    const std::lock_guard lock(m_lock);
    return m_builds;
}

}  // namespace zandle::server
