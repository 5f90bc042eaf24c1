#pragma once

// Hands the class registry the callbacks of the scripting bridge classes. Only hands
// them over: CallAllClassRegistrations runs them later, in class id order.
void RegisterDurnexClasses();
