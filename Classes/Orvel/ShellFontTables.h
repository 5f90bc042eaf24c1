#pragma once

// Hands the font code the shell's font folders and its catalogue of the
// system's font faces (so a system font is described without opening its
// file). Installed by the process entry before the engine starts.
void InstallShellFontTables();
