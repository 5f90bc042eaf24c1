#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/HexDigits.h"
#include <cctype>
#include <cstdlib>

namespace
{
bool IsSchemeCharacter(char c, bool first)
{
    if (std::isalpha(static_cast<unsigned char>(c)))
        return true;
    return !first && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}


std::string PercentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0)
            {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int DefaultPort(const std::string& scheme)
{
    if (scheme == "http")
        return 80;
    if (scheme == "https")
        return 443;
    if (scheme == "ftp")
        return 21;
    return -1;
}
} // namespace

std::optional<URL> URL::Parse(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    for (size_t i = 0; i < colon; ++i)
    {
        if (!IsSchemeCharacter(text[i], i == 0))
            return std::nullopt;
    }
    URL url;
    url.scheme = Lowered(text.substr(0, colon));
    size_t position = colon + 1;
    if (text.compare(position, 2, "//") != 0)
    {
        url.rest = text.substr(position);
        return url;
    }
    url.hasAuthority = true;
    position += 2;
    size_t authorityEnd = text.find_first_of("/?#", position);
    if (authorityEnd == std::string::npos)
        authorityEnd = text.size();
    std::string authority = text.substr(position, authorityEnd - position);
    url.rest = text.substr(authorityEnd);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        url.hasUserInfo = true;
        const std::string userInfo = authority.substr(0, at);
        const size_t separator = userInfo.find(':');
        url.user = PercentDecode(userInfo.substr(0, separator));
        if (separator != std::string::npos)
            url.password = PercentDecode(userInfo.substr(separator + 1));
        authority.erase(0, at + 1);
    }
    url.hostAndPort = authority;
    return url;
}

std::string URL::WithoutCredentials() const
{
    if (!hasAuthority)
        return scheme + ":" + rest;
    return scheme + "://" + hostAndPort + rest;
}

std::string URL::Host() const
{
    std::string host = hostAndPort;
    if (!host.empty() && host[0] == '[')
    {
        const size_t close = host.find(']');
        return Lowered(host.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    }
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos)
        host.erase(colon);
    return Lowered(host);
}

int URL::Port() const
{
    size_t colon = hostAndPort.rfind(':');
    const size_t close = hostAndPort.rfind(']');
    if (colon == std::string::npos || (close != std::string::npos && colon < close) || colon + 1 == hostAndPort.size())
        return DefaultPort(scheme);
    const std::string digits = hostAndPort.substr(colon + 1);
    for (char c : digits)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
    }
    return digits.size() > 5 ? -1 : std::atoi(digits.c_str());
}

bool URL::SameOrigin(const URL& other) const
{
    return scheme == other.scheme && Host() == other.Host() && Port() == other.Port();
}
