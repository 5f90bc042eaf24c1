#pragma once

// What the script layer hands the engine beside its classes' callbacks: the
// awake queue's execution-order lookup and the renamed fields of its
// classes. Called where the player hands over the script classes.
void RegisterDurnexStartupHooks();
