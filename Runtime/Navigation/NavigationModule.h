#pragma once

// Adds the navigation module to the module registry: its class step hands the
// registry the callbacks of its classes; it has no internal calls of its own.
void RegisterNavigationModule();
