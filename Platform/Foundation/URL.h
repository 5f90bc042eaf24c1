#pragma once
#include <optional>
#include <string>

// An absolute URL split into the parts the loader needs. Only the user
// information is taken apart (user and password, percent-decoded); the rest
// is kept byte for byte as given, so a URL rebuilt without credentials keeps
// its host, port, path, query and fragment exactly.
struct URL
{
    std::string scheme;    // lower-cased, without ':'
    bool hasAuthority = false; // "//" follows the scheme
    bool hasUserInfo = false;
    std::string user;      // decoded; empty when absent
    std::string password;  // decoded; empty when absent
    std::string hostAndPort; // as written, without the user information
    std::string rest;      // path, query and fragment as written

    // Parses "scheme:..." texts; none when there is no valid scheme.
    static std::optional<URL> Parse(const std::string& text);

    // The absolute text without user information.
    std::string WithoutCredentials() const;

    // Host lower-cased without brackets, and the port (the scheme's default
    // when none is written: 80 http, 443 https, 21 ftp; -1 unknown).
    std::string Host() const;
    int Port() const;
    // Same scheme, host and port.
    bool SameOrigin(const URL& other) const;
    bool IsHTTPFamily() const { return scheme == "http" || scheme == "https"; }
};
