#include "Platform/UIKit/OpenURL.h"
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
std::mutex s_OpenURLLock;
std::vector<std::string> s_Requested;

std::string DefaultOpener()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool desktop = (display != nullptr && display[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
    const char* program = "/usr/bin/xdg-open";
    return desktop && access(program, X_OK) == 0 ? std::string(program) : std::string();
}

std::string& Opener()
{
    static std::string s_Opener = DefaultOpener();
    return s_Opener;
}
} // namespace

bool IsWebURL(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

const char* URLOpenRefusal(const std::string& url)
{
    // Control bytes would let a URL smuggle a second line to the opener.
    for (unsigned char byte : url)
    {
        if (byte < 0x20 || byte == 0x7F)
            return "it holds a control character";
    }
    return IsWebURL(url) ? nullptr : "only http and https URLs are opened";
}

bool OpenURLWithSystem(const std::string& url)
{
    std::string program;
    {
        std::lock_guard<std::mutex> lock(s_OpenURLLock);
        s_Requested.push_back(url);
        program = Opener();
    }
    if (URLOpenRefusal(url) != nullptr || program.empty() || program[0] != '/')
        return false;

    std::string argument0 = program;
    std::string argument1 = url;
    char* arguments[] = {argument0.data(), argument1.data(), nullptr};
    // The opener is reaped in the background so no zombie is left behind. The
    // reaper starts first: when the system has no thread for it, nothing is
    // spawned that nobody would wait for. Nothing that throws comes between
    // its start and the promise kept.
    std::promise<pid_t> spawned;
    try
    {
        std::thread([child = spawned.get_future()]() mutable {
            const pid_t pid = child.get();
            int status = 0;
            if (pid > 0)
                waitpid(pid, &status, 0);
        }).detach();
    }
    catch (const std::system_error&)
    {
        std::fprintf(stderr, "Could not open the URL \"%s\": no thread to wait for the opener\n", url.c_str());
        return false;
    }

    pid_t child = 0;
    const bool started = posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0;
    spawned.set_value(started ? child : 0);
    return started;
}

void SetURLOpenerProgram(const std::string& program)
{
    std::lock_guard<std::mutex> lock(s_OpenURLLock);
    Opener() = program;
}

std::string GetURLOpenerProgram()
{
    std::lock_guard<std::mutex> lock(s_OpenURLLock);
    return Opener();
}

std::vector<std::string> GetRequestedURLs()
{
    std::lock_guard<std::mutex> lock(s_OpenURLLock);
    return s_Requested;
}
