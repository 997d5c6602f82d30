/*
 * Turns the raw text of list requests into checked values: form bodies and query strings into
 * field maps, announced game rules and search filters into optionals that stay empty when a value
 * is missing or out of range, session names into bounded list text, addresses into a plain IPv4
 * form and a per-network key, and port text into a port. parseQueryString builds on parseFormBody
 * and percentDecode. announcedGameFromForm and listQueryFromFields share numberIn, fieldIn,
 * languageTag and modeName, and ListQuery::key folds every filter into one string. None of the
 * functions keeps state, so they can be called in any order.
 */
#include "GameListRules.h"

#include <arpa/inet.h>

#include <algorithm>

namespace zandle::server {

// An empty body, or a trailing "&", yields a field with an empty name and an empty value;
// "a=1&a=2&b" gives a="1" and b="".
std::map<std::string, std::string> parseFormBody(std::string_view body)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    // The "<=" makes the text after the last "&" a field too, even when it is empty; once end
    // reaches the size, start passes it and the loop ends.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view field = body.substr(start, end - start);
        const std::size_t eq = field.find('=');
        std::string name(field.substr(0, eq));
        // Only the first "=" splits the field, so "x=a=b" gives x="a=b".
        std::string value = eq == std::string_view::npos ? std::string() : std::string(field.substr(eq + 1));
        fields.emplace(std::move(name), std::move(value));  // keeps the first of a name
        start = end + 1;
    }
    return fields;
}

// Filtering comes before the cut, so maxBytes counts only the bytes that are kept.
std::string cleanListText(std::string_view text, std::size_t maxBytes)
{
    std::string kept;
    kept.reserve(std::min(text.size(), maxBytes));
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7f || ch == '|')
            continue;
        kept.push_back(ch);
    }
    if (kept.size() <= maxBytes)
        return kept;
    // kept[cut] is the first byte past the limit; if it continues a sequence, cut moves back onto
    // that sequence's lead byte and drops the whole character. With maxBytes 64 and "é" (C3 A9) in
    // bytes 63 and 64, cut becomes 63 and the result is 63 bytes long.
    std::size_t cut = maxBytes;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
        --cut;
    kept.resize(cut);
    return kept;
}

std::optional<std::string> normaliseIPv4(std::string_view text)
{
    constexpr std::string_view mapped = "::ffff:";
    // The prefix is matched in any letter case and is stripped only when something follows it.
    if (text.size() > mapped.size()) {
        std::string lower(text.substr(0, mapped.size()));
        for (char& c : lower)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower == mapped)
            text.remove_prefix(mapped.size());
    }
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    // inet_pton needs a NUL-terminated string, which a string_view need not be.
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    // Printing the parsed address back gives one spelling for each address, whatever form
    // inet_pton accepted.
    char plain[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, plain, sizeof plain))
        return std::nullopt;
    return std::string(plain);
}

std::uint16_t gamePortFromText(std::string_view portText)
{
    // Leading spaces and tabs are skipped and anything after the digits is ignored, so " 2300 udp"
    // gives 2300.
    std::size_t i = 0;
    while (i < portText.size() && (portText[i] == ' ' || portText[i] == '\t'))
        ++i;
    long value = 0;
    int digits = 0;
    for (; i < portText.size() && portText[i] >= '0' && portText[i] <= '9'; ++i) {
        // The check after every digit keeps value small. "70000" reaches 70000 at its fifth digit
        // and falls back to the default, as do "0" and text that starts with no digit.
        value = value * 10 + (portText[i] - '0');
        if (value > 65535)
            return kDefaultGamePort;
        ++digits;
    }
    if (digits == 0 || value < 1)
        return kDefaultGamePort;
    return static_cast<std::uint16_t>(value);
}

std::string sourceNetwork(const std::string& address)
{
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        const std::size_t lastDot = address.rfind('.');
        return address.substr(0, lastDot);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        // Zeroing bytes 8 to 15 keeps the first 64 bits, and inet_ntop prints them compressed:
        // "2001:db8:0:1:aa::1" becomes "2001:db8:0:1::/64".
        for (int i = 8; i < 16; ++i)
            v6.s6_addr[i] = 0;
        char text[INET6_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET6, &v6, text, sizeof text))
            return std::string(text) + "/64";
    }
    // Text of neither family loses what follows its last dot, or stays whole when it has no dot.
    const std::size_t lastDot = address.rfind('.');
    return lastDot == std::string::npos ? address : address.substr(0, lastDot);
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value must be plain decimal digits, at most six, so no sign, space or "+" is accepted and the
// sum cannot overflow. A missing, empty or out-of-range value gives nothing.
std::optional<std::int64_t> numberIn(const std::map<std::string, std::string>& fields, const char* name,
                                     std::int64_t lowest, std::int64_t highest)
{
    const auto it = fields.find(name);
    if (it == fields.end() || it->second.empty() || it->second.size() > 6)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : it->second) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Points into the map, so the pointer lasts only as long as that element; it is null when the
// field is absent.
const std::string* fieldIn(const std::map<std::string, std::string>& fields, const char* name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

}  // namespace

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // A "%" is decoded only when two hex digits follow it; otherwise it is copied, so "100%" and
    // "%4z" stay as they are.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // The decoded byte can have any value, NUL included.
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> parseQueryString(std::string_view query)
{
    std::map<std::string, std::string> fields;
    // Emptiness is tested on the raw name. parseFormBody's map is ordered by raw name, so when two
    // raw names decode alike ("ab" and "a%62"), the one kept is the one that sorts first as raw
    // text, not the one that came first.
    for (const auto& [name, value] : parseFormBody(query))
        if (!name.empty())
            fields.emplace(percentDecode(name), percentDecode(value));
    return fields;
}

std::string foldForSearch(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'A' && byte <= 'Z') {
            out += char(byte - 'A' + 'a');
            continue;
        }
        // Two-byte UTF-8: U+0080..U+07FF.
        if ((byte & 0xE0) == 0xC0 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if ((next & 0xC0) == 0x80) {
                // code is the decoded character. An overlong form such as C0 80 decodes below
                // 0x80, matches no case and is written back as the same two bytes.
                unsigned code = ((byte & 0x1Fu) << 6) | (next & 0x3Fu);
                // U+00D7, the multiplication sign, sits among the capitals but has no small form,
                // so it is skipped.
                if (code >= 0xC0 && code <= 0xDE && code != 0xD7)
                    code += 0x20;  // À..Þ -> à..þ
                else if (code >= 0x100 && code <= 0x17F && code != 0x130 && code != 0x138 && code != 0x149
                         && code != 0x17F) {
                    // Latin Extended-A: capitals and small letters in pairs,
                    // the capital at the even code (odd between U+0139 and U+0148,
                    // and from U+0179).
                    const bool oddCapitals = (code >= 0x139 && code <= 0x148) || code >= 0x179;
                    // U+0100 is even and outside the odd ranges, so it becomes U+0101; U+0141 is
                    // odd inside U+0139..U+0148, so it becomes U+0142. Small letters fail the test
                    // and stay.
                    if ((code % 2 == 1) == oddCapitals)
                        code += 1;
                }
                // Every folded code stays below U+0180, so it fits in two bytes again, and the
                // output is as long as the input.
                out += char(0xC0 | (code >> 6));
                out += char(0x80 | (code & 0x3F));
                ++i;
                continue;
            }
        }
        // Lone lead bytes, stray continuation bytes and the bytes of three- and four-byte
        // sequences pass through unchanged.
        out += char(byte);
    }
    return out;
}

std::optional<std::string> languageTag(std::string_view text)
{
    if (text.empty() || text.size() > kMaxLanguageBytes)
        return std::nullopt;
    std::string tag;
    std::size_t partStart = 0;
    int part = 0;
    // i runs one past the end, so the last part is closed as if a "-" followed it.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '-')
            continue;
        const std::string_view piece = text.substr(partStart, i - partStart);
        const bool letters = std::all_of(piece.begin(), piece.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
        const bool alphanumeric = std::all_of(piece.begin(), piece.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
        // The first part must be two or three letters, and each later part one to eight letters or
        // digits, so an empty part ("en-", "en--GB") refuses the whole tag.
        if (part == 0 ? (!letters || piece.size() < 2 || piece.size() > 3)
                      : (!alphanumeric || piece.empty() || piece.size() > 8))
            return std::nullopt;
        if (part > 0)
            tag += '-';
        for (const char c : piece) {
            // Two-character later parts are upper-cased and all other parts lower-cased: "PT-br"
            // gives "pt-BR" and "zh-Hant-TW" gives "zh-hant-TW".
            const bool upper = part > 0 && piece.size() == 2;
            if (upper)
                tag += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            else
                tag += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        ++part;
        partStart = i + 1;
    }
    return tag;
}

std::optional<std::string> modeName(std::string_view text)
{
    // The names match exactly, letter case included.
    if (text == "Timed" || text == "FindThemAll")
        return std::string(text);
    return std::nullopt;
}

// Language and mode are percent-decoded before they are checked, but the numbers are read as sent,
// so an encoded digit makes that number not told. Only players may be 0, and password must be 0 or
// 1.
AnnouncedGame announcedGameFromForm(const std::map<std::string, std::string>& form)
{
    AnnouncedGame game;
    if (const std::string* language = fieldIn(form, "language"))
        game.language = languageTag(percentDecode(*language));
    if (const std::string* mode = fieldIn(form, "mode"))
        game.mode = modeName(percentDecode(*mode));
    game.board = numberIn(form, "board", 2, kLargestBoardSide);
    game.minLength = numberIn(form, "min_length", 1, kLongestWord);
    game.maxPlayers = numberIn(form, "max_players", 1, kMostPlayers);
    game.players = numberIn(form, "players", 0, kMostPlayers);
    game.password = numberIn(form, "password", 0, 1);
    return game;
}

std::string ListCursor::text() const
{
    return std::to_string(turn) + '.' + std::to_string(id);
}

std::optional<ListCursor> ListCursor::parse(std::string_view text)
{
    const std::size_t dot = text.find('.');
    // The dot needs digits on both sides and the whole text at most 40 bytes. Only the first dot
    // splits, so "1.2.3" fails because "2.3" is not all digits.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= text.size() || text.size() > 40)
        return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<std::int64_t> {
        // Eighteen digits stay below the int64 limit, so the sum cannot overflow.
        if (digits.empty() || digits.size() > 18)
            return std::nullopt;
        std::int64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const auto turn = number(text.substr(0, dot));
    const auto id = number(text.substr(dot + 1));
    if (!turn || !id)
        return std::nullopt;
    return ListCursor{*turn, *id};
}

std::string ListQuery::key() const
{
    std::string key = searching ? "s" : "-";
    const auto add = [&key](const std::optional<std::string>& text) {
        // Each field follows a 0x1F byte, and an absent one is written as 0x1E, so an absent
        // filter and an empty one give different keys. No value can hold either byte, because
        // cleanListText drops control characters and the other fields are checked, so two
        // different questions never share a key.
        key += '\x1f';
        key += text.value_or("\x1e");
    };
    const auto number = [](const std::optional<std::int64_t>& value) {
        return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
    };
    add(language);
    add(number(board));
    add(number(minLength));
    add(mode);
    // The two flags share one two-character field, "10" meaning a free seat only.
    add(std::string(freeSeat ? "1" : "0") + (noPassword ? "1" : "0"));
    add(nameContains);
    add(after ? std::optional<std::string>(after->text()) : std::nullopt);
    return key;
}

ListQuery listQueryFromFields(const std::map<std::string, std::string>& fields)
{
    // Any of these names makes the query a search, even when its value is empty or unusable;
    // "page" does nothing else.
    ListQuery query;
    for (const char* name :
         {"language", "board", "min_length", "mode", "free_seat", "no_password", "name", "cursor", "page"})
        if (fields.count(name))
            query.searching = true;
    // Unlike announcedGameFromForm, nothing is percent-decoded here: the values are used as the
    // caller passes them, already decoded when they come from parseQueryString.
    if (const std::string* language = fieldIn(fields, "language"))
        query.language = languageTag(*language);
    if (const std::string* mode = fieldIn(fields, "mode"))
        query.mode = modeName(*mode);
    query.board = numberIn(fields, "board", 2, kLargestBoardSide);
    query.minLength = numberIn(fields, "min_length", 1, kLongestWord);
    const std::string* freeSeat = fieldIn(fields, "free_seat");
    // Only the exact value "1" turns a flag on.
    query.freeSeat = freeSeat && *freeSeat == "1";
    const std::string* noPassword = fieldIn(fields, "no_password");
    query.noPassword = noPassword && *noPassword == "1";
    if (const std::string* name = fieldIn(fields, "name"))
        query.nameContains = foldForSearch(cleanListText(*name, kMaxServerNameBytes));
    if (const std::string* cursor = fieldIn(fields, "cursor"))
        query.after = ListCursor::parse(*cursor);
    return query;
}

}  // namespace zandle::server
