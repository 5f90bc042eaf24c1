#pragma once
// Every test process keeps its preferences in a folder of its own: suites run
// side by side and would otherwise save over one another's store. Set before
// the first preference is read, since the folders are fixed for the process;
// every fixture that reads or writes preferences calls it first.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include "Platform/Foundation/UserDefaults.h"

namespace TestSupport
{
inline void UsePrivatePreferencesFolder()
{
    struct PrivateHome
    {
        std::string folder;
        PrivateHome()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "orvel-game-home-XXXXXX").string();
            if (mkdtemp(pattern.data()) != nullptr)
            {
                folder = pattern;
                setenv("ORVEL_HOME", folder.c_str(), 1);
            }
            // The process's store is made here, outside any engine run: made
            // inside one, its memory would be freed at exit, after that run's
            // allocators are gone, and never given back.
            UserDefaults::Standard();
        }
        ~PrivateHome()
        {
            std::error_code ignored;
            if (!folder.empty())
                std::filesystem::remove_all(folder, ignored);
        }
    };
    static PrivateHome s_Home;
}
} // namespace TestSupport
