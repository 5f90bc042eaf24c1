#pragma once
#include <string>
#include <vector>

// The process arguments as the shell hands them over. The texts are not
// copied: they must outlive the engine. An option is a dash and its name;
// names are compared ignoring ASCII case.
void StoreProcessArguments(int argc, const char* const* argv);

// True when some argument (the program path included) is "-" + name.
bool HasCommandLineFlag(const char* name);
// True unless "-batchmode" or "-automated" was given.
bool IsInteractiveSession();
// The arguments after the first "-" + name, up to the next one starting with '-'.
std::vector<std::string> CommandLineValuesOf(const char* name);
// The first of those values, or the empty text.
std::string CommandLineValueOf(const char* name);
// Whether an argument is one of the switches the engine reads ("-batchmode",
// "-automated", "-fmodprofiler", "-fmoddebuglevel <level>"); takesValue
// tells whether the next argument belongs to it.
bool IsEngineCommandLineSwitch(const char* argument, bool* takesValue = nullptr);
