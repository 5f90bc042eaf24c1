#pragma once
#include <string>
#include <vector>

// Asks the system to open a URL. Only http and https URLs are handed on,
// to the opener program as one argument of its argument vector (never
// through a shell); every URL asked for is recorded. Without an opener
// (no desktop session, or none configured) URLs are only recorded.
// true when the URL was handed to the opener.
bool OpenURLWithSystem(const std::string& url);

// The opener: an absolute program path; empty turns opening off. By default
// "/usr/bin/xdg-open" when it exists and a desktop session is present.
void SetURLOpenerProgram(const std::string& program);
std::string GetURLOpenerProgram();

// Every URL asked for so far, in order.
std::vector<std::string> GetRequestedURLs();

// Whether the URL's scheme is http or https (compared without case).
bool IsWebURL(const std::string& url);

// Why the URL is never handed to an opener (a control byte or NUL in it, a
// scheme other than http or https), or null when it may be.
const char* URLOpenRefusal(const std::string& url);
