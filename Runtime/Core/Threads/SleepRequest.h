#pragma once
#include <ctime>

// The request SleepSeconds hands to nanosleep: whole seconds through single
// precision (rounded down for negative values), the rest truncated to
// microseconds. A negative value yields a request nanosleep refuses, so such
// a sleep returns at once.
timespec SleepRequestForSeconds(double seconds);
