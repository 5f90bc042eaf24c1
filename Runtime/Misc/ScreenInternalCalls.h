#pragma once

// Binds the native bodies of the OrvelEngine.Screen script calls to the
// screen manager.
void RegisterScreenInternalCalls();
