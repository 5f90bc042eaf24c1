#pragma once
// LZMA-alone bodies made by the xz tool (run with an argument vector, no
// shell), for tests that feed real compressed archives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace web_archive_test
{
// `input` compressed by "xz --format=lzma" at the given preset; empty when
// the tool fails. The size field is left unknown (all ones) as xz writes it.
inline std::vector<uint8_t> XzLzmaAlone(const std::vector<uint8_t>& input, const char* preset = "-6")
{
    char inputPath[] = "/tmp/orvel-lzma-in-XXXXXX";
    const int inputFile = mkstemp(inputPath);
    if (inputFile < 0)
        return {};
    const bool written = input.empty() || write(inputFile, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(inputFile);
    std::string outputPath = std::string(inputPath) + ".lzma";
    std::vector<uint8_t> output;
    if (written)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char* argv[] = {"xz", "--format=lzma", preset, "-c", inputPath, nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "xz", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0 &&
            waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        {
            if (FILE* file = std::fopen(outputPath.c_str(), "rb"))
            {
                uint8_t buffer[65536];
                size_t count = 0;
                while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                    output.insert(output.end(), buffer, buffer + count);
                std::fclose(file);
            }
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    unlink(inputPath);
    unlink(outputPath.c_str());
    return output;
}

// Writes the real uncompressed size into the 8-byte little-endian size field.
inline void SetLzmaAloneSize(std::vector<uint8_t>& body, uint64_t size)
{
    for (int i = 0; i < 8 && 5 + i < static_cast<int>(body.size()); ++i)
        body[5 + i] = static_cast<uint8_t>(size >> (8 * i));
}
} // namespace web_archive_test
