#pragma once

// The player's process entry: the shell prepared, the engine handed the
// arguments, then the application run until it terminates. Returns the
// process status (0, or -1 when the engine refused the arguments).
int OrvelPlayerMain(int argc, char** argv);

// The shell's preparation: the uncaught-exception logger, the system
// version flags, a console that also reaches the system log when standard
// output is not a terminal or file with a position, and the configuration
// folder.
void InitializeShell();

// Where the system's fonts are searched: $ORVEL_SYSTEM_FONTS when set, else
// /usr/share/fonts; the list ends with null.
const char* const* OrvelSystemFontDirectories();

// The families searched, in order, for a character no requested font has;
// the list ends with null.
const char* const* OrvelSystemFallbackFonts();
