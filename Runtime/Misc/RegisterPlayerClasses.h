#pragma once

// Hands the class registry the callbacks of the player's core classes, then
// those of the modules (ModuleRegistry::RunClassRegistrations). Only hands
// them over: CallAllClassRegistrations runs them later, in class id order.
// Start-up calls it once, before the message registry and the manager slots.
void RegisterPlayerClasses();
