#pragma once

// Adds the canvas module to the module registry: its class step hands the
// registry the callbacks of its classes. Its script calls are registered with
// the player's (RegisterCanvasInternalCalls).
void RegisterCanvasModule();
