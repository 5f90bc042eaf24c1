#pragma once
#include <string>

// Whether the running system is at least each version the shell tells
// apart: set once at process start from the system's version text.
struct SystemVersionFlags
{
    bool atLeast60 = false;
    bool atLeast70 = false;
    bool atLeast80 = false;
    bool atLeast81 = false;
    bool atLeast82 = false;
    bool atLeast90 = false;
};

// The version the flags follow by default: the one whose interfaces the
// platform layers provide (ORVEL_SYSTEM_VERSION overrides it), not the
// kernel's release that the device reports as its system version.
std::string ShellSystemVersion();
// The flags of the running system: computed from ShellSystemVersion() on
// first use unless set before.
const SystemVersionFlags& GetSystemVersionFlags();
// Sets the flags from a version text ("9.3"): the process entry does it once.
void InitSystemVersionFlags(const std::string& systemVersion);
// Numeric comparison of dotted version texts: <0, 0 or >0.
int CompareSystemVersions(const std::string& a, const std::string& b);
