#pragma once

// Hands the class registry the callbacks of the texture, mesh and renderer classes. Only hands
// them over: CallAllClassRegistrations runs them later, in class id order.
void RegisterGraphicsClasses();
