#include "GameListRules.h"

#include <arpa/inet.h>

namespace zandle::server {

std::map<std::string, std::string> parseFormBody(std::string_view body)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view field = body.substr(start, end - start);
        const std::size_t eq = field.find('=');
        std::string name(field.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : std::string(field.substr(eq + 1));
        fields.emplace(std::move(name), std::move(value));  // keeps the first of a name
        start = end + 1;
    }
    return fields;
}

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
    if (text.size() > mapped.size()) {
        std::string lower(text.substr(0, mapped.size()));
        for (char& c : lower)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower == mapped)
            text.remove_prefix(mapped.size());
    }
    if (text.empty() || text.size() > 15)
        return std::nullopt;
    const std::string copy(text);
    in_addr address{};
    if (inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    char plain[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, plain, sizeof plain))
        return std::nullopt;
    return std::string(plain);
}

std::uint16_t gamePortFromText(std::string_view portText)
{
    std::size_t i = 0;
    while (i < portText.size() && (portText[i] == ' ' || portText[i] == '\t'))
        ++i;
    long value = 0;
    int digits = 0;
    for (; i < portText.size() && portText[i] >= '0' && portText[i] <= '9'; ++i) {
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
    const std::size_t lastDot = address.rfind('.');
    return lastDot == std::string::npos ? address : address.substr(0, lastDot);
}

}  // namespace zandle::server
