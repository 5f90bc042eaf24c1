#pragma once

// Hands the class registry the callbacks of the streaming classes. Only hands
// them over: CallAllClassRegistrations runs them later, in class id order.
void RegisterStreamingClasses();
