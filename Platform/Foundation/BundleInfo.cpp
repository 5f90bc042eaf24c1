/*
 * Finds the folder the program's resources lie in, builds checked paths to files there and reads
 * the information dictionary from it. Folder and dictionary are each worked out at the first
 * request and kept for the life of the process, the dictionary's load asking for the folder first.
 * The identifier is checked anew at each request, so changes made to the dictionary take effect,
 * and it falls back to the program's name.
 */
#include "Platform/Foundation/BundleInfo.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// "/opt/app/run" gives "/opt/app" and "/run" gives "/", where the one slash is kept. Empty when
// the link cannot be read.
std::string ExecutableFolder()
{
    std::vector<char> buffer(4096);
    // readlink adds no NUL at the end, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer.data(), static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}
} // namespace

const std::string& MainBundleFolder()
{
    // Runs once; later changes to the variable or the working folder have no effect.
    static const std::string s_Folder = [] {
        // A variable set to an empty string counts as unset.
        const char* configured = std::getenv("ORVEL_BUNDLE");
        if (configured != nullptr && configured[0] != '\0')
        {
            // Made absolute at once: the engine later resolves relative
            // paths against its own base folder, not the working folder.
            if (configured[0] == '/')
                return std::string(configured);
            std::vector<char> working(4096);
            if (getcwd(working.data(), working.size()) == nullptr)
                return std::string(configured);
            // With "/srv" as working folder, "data" becomes "/srv/data".
            return std::string(working.data()) + "/" + configured;
        }
        return ExecutableFolder();
    }();
    return s_Folder;
}

std::string BundlePathForResource(const std::string& bundleFolder, const std::string& name, const std::string& type)
{
    // A NUL would end the path early at the system: "a\0x" would find "a".
    const auto leavesTheName = [](const std::string& part) {
        return part.find('/') != std::string::npos || part.find('\0') != std::string::npos;
    };
    // An empty folder is refused too, as the path would otherwise start at the root. An empty type
    // is allowed.
    if (bundleFolder.empty() || name.empty() || leavesTheName(name) || leavesTheName(type))
        return std::string();
    const std::string path = bundleFolder + "/" + name + (type.empty() ? std::string() : "." + type);
    struct stat info{};
    // stat follows symbolic links, so a link to a regular file counts, while a folder does not.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    return path;
}

std::string MainBundlePathForResource(const std::string& name, const std::string& type)
{
    return BundlePathForResource(MainBundleFolder(), name, type);
}

namespace
{
struct LoadedInfo
{
    PropertyDictionary info;
    // What was wrong with the file; empty when nothing was (or it is missing).
    std::string problem;
};

// The reference is to the one shared copy, so what a caller changes is seen by later lookups.
LoadedInfo& MainBundleInfoLoaded()
{
    static LoadedInfo s_Loaded = [] {
        LoadedInfo loaded;
        // Without a folder the path would be "/Info.prefs", in the root folder.
        if (MainBundleFolder().empty())
            return loaded;
        const std::string path = MainBundleFolder() + "/Info.prefs";
        std::string contents;
        bool missing = false;
        std::string error;
        size_t badLines = 0;
        // A damaged file gives what could be read of it.
        if (!ReadWholeFile(path, contents, missing, error))
        {
            if (!missing)
                loaded.problem = error;
        }
        else if (!DecodePropertyDictionary(contents, loaded.info, badLines))
        {
            // A failure with a count of 0 means the file as a whole was not recognised. With 2 bad
            // lines the text says "has 2 unreadable entries", and the good ones stay in the
            // dictionary.
            loaded.problem = badLines == 0 ? "'" + path + "' is not a preferences file"
                                           : "'" + path + "' has " + std::to_string(badLines) + " unreadable entries";
        }
        return loaded;
    }();
    return s_Loaded;
}

// The identifier becomes part of a file name, so "." and "..", which name folders, are refused as
// well.
bool IsUsableIdentifier(const PropertyValue& value)
{
    // A NUL would end the preferences file's path early: the store would
    // read and write a file of another name.
    return value.kind == PropertyValue::kString && !value.text.empty() && value.text.find('/') == std::string::npos &&
           value.text.find('\0') == std::string::npos && value.text != "." && value.text != "..";
}
} // namespace

PropertyDictionary& MainBundleInfo()
{
    return MainBundleInfoLoaded().info;
}

std::vector<std::string> MainBundleInfoProblems()
{
    std::vector<std::string> problems;
    // The load's problem is fixed at the first read, while the identifier below is judged as it
    // stands now.
    if (!MainBundleInfoLoaded().problem.empty())
        problems.push_back(MainBundleInfoLoaded().problem);
    const std::optional<PropertyValue> identifier = MainBundleInfoValue("BundleIdentifier");
    if (identifier && !IsUsableIdentifier(*identifier))
    {
        // Shown with its NULs as '?', so no log line ends inside it.
        std::string shown = identifier->text;
        std::replace(shown.begin(), shown.end(), '\0', '?');
        problems.push_back(std::string("its BundleIdentifier ") +
                           (identifier->kind == PropertyValue::kString ? "'" + shown + "'" : "(not a string)") +
                           " could name a file outside the preferences folder; '" + program_invocation_short_name +
                           "' is used instead");
    }
    return problems;
}

// Returns a copy, so changing it does not alter the dictionary.
std::optional<PropertyValue> MainBundleInfoValue(const std::string& key)
{
    const PropertyDictionary& info = MainBundleInfo();
    const auto found = info.find(key);
    if (found == info.end())
        return std::nullopt;
    return found->second;
}

std::string MainBundleIdentifier()
{
    const std::optional<PropertyValue> value = MainBundleInfoValue("BundleIdentifier");
    if (value && IsUsableIdentifier(*value))
        return value->text;
    // glibc's name for the running program, without its folder.
    return program_invocation_short_name;
}
