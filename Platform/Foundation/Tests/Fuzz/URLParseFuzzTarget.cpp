// Fuzz entry over URL texts (what scripts and servers hand the loader):
// whatever the bytes, a parsed URL rebuilt without its credentials parses
// again to the same scheme, host, port and rest, with no user information,
// and is its own origin.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include "Platform/Foundation/URL.h"

namespace
{
void URLFuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<URL> url = URL::Parse(text);
    if (!url)
        return 0;
    const std::string host = url->Host();
    const int port = url->Port();
    URLFuzzCheck(url->SameOrigin(*url));

    const std::string withoutCredentials = url->WithoutCredentials();
    const std::optional<URL> rebuilt = URL::Parse(withoutCredentials);
    URLFuzzCheck(rebuilt.has_value());
    URLFuzzCheck(!rebuilt->hasUserInfo && rebuilt->user.empty() && rebuilt->password.empty());
    URLFuzzCheck(rebuilt->scheme == url->scheme && rebuilt->hasAuthority == url->hasAuthority);
    URLFuzzCheck(rebuilt->hostAndPort == url->hostAndPort && rebuilt->rest == url->rest);
    URLFuzzCheck(rebuilt->Host() == host && rebuilt->Port() == port);
    URLFuzzCheck(rebuilt->SameOrigin(*url));
    URLFuzzCheck(rebuilt->WithoutCredentials() == withoutCredentials);
    return 0;
}
