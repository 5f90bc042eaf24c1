#pragma once
#include <string>

// The process's one headless EGL display (Mesa's surfaceless platform),
// opened on first use and kept until the process ends: EGL initialisation
// is per display, not per user, so closing it would pull the ground from
// under every other context.
class EglDisplay
{
public:
    // The display, initialised, or null with the reason in *error.
    static void* Get(std::string* error = nullptr);
    // Whether the display could be opened (tests skip without it).
    static bool IsAvailable();
};

// The calling thread's last EGL error as EGL's codes are read, in hex ("0x300C").
std::string EglErrorCodeText();
