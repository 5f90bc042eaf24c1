#pragma once
#include <cstdint>
#include <string>

class WWW;

// Once per installation the engine posts a description of the device to the
// statistics endpoint. The endpoint and the salt of the report's hash come
// from the bundle's information dictionary; without them no report is made.
// The endpoint must use https (plain http only to the loopback address).
extern const char kHardwareReportEndpointKey[]; // "OrvelHardwareStatsURL"
extern const char kHardwareReportSaltKey[];     // "OrvelHardwareStatsSalt"

// Builds and sends the report when the session is interactive, PlayerSettings
// allow it, "StatsDone" is not "yes" and the endpoint is configured; stores
// the request in `handle`. "StatsDone" is set before anything is sent.
void SendHardwareReport(WWW*& handle);
// Drops the report's request, if any, and clears the handle; a request
// that ended in failure is logged with its error first.
void ReleaseHardwareReport(WWW*& handle);

// Form escaping of a report value: a blank becomes "+"; bytes below 0x20 or
// above 0x7E and the characters @&;:<>=?"'/\!#%+ become "%" and two
// lower-case hex digits; every other byte is kept.
std::string FormEscape(const std::string& text);

// The version text without its trailing driver text: when the driver text
// occurs at byte 2 or later, it and the byte before it are removed.
std::string ShortenedGraphicsVersion(const std::string& version, const std::string& driver);

// The report's flag word: bits 6, 7, 11, 30 and 31, with 24 and 25 for the
// render-texture formats that need no colour storage.
int32_t HardwareReportFlags(bool format1NoColor, bool format3NoColor);
