#pragma once
#include <vector>
#include <optional>
#include <string>
#include "Platform/Foundation/PropertyFile.h"

// The application bundle: the folder the program runs from ($ORVEL_BUNDLE
// when set, a relative one taken from the working folder at the first ask;
// else the executable's folder), and its information dictionary, read from
// "Info.prefs" in that folder when present.
const std::string& MainBundleFolder();

// The path of the bundle's resource file "<name>.<type>" (no dot for an
// empty type); empty when there is no such regular file. Names are file
// names in the bundle folder: one with a '/' or a NUL byte names no resource.
std::string BundlePathForResource(const std::string& bundleFolder, const std::string& name, const std::string& type);
std::string MainBundlePathForResource(const std::string& name, const std::string& type);

// The main bundle's information dictionary, loaded on first use; callers
// may change entries (start-up configuration, tests).
PropertyDictionary& MainBundleInfo();

std::optional<PropertyValue> MainBundleInfoValue(const std::string& key);

// What is wrong with the bundle's "Info.prefs" (unreadable, not a preferences
// file, unreadable entries) and with its identifier, one text each; empty
// when nothing is. A missing file is no problem.
std::vector<std::string> MainBundleInfoProblems();

// "BundleIdentifier" of the dictionary when it is a non-empty string
// without '/' or NUL (and not "." or ".."), else the program's name.
std::string MainBundleIdentifier();
