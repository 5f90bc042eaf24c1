#pragma once

// Installs the stand-ins for subsystems not built yet, each through the seam
// its subsystem's product code declares; the player links their stub
// libraries (see this module's CMakeLists). Run by RegisterAllModules, so each
// run of the engine starts with them in place. A subsystem that lands replaces
// its line here and its library there.
void InstallPlayerStandIns();
