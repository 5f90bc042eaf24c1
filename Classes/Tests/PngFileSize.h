#pragma once
// The size a PNG file's header gives, for the shell's screenshot checks.
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace shell_test
{
// Width and height from a PNG file's header; (0, 0) when it is no PNG.
inline std::pair<uint32_t, uint32_t> PngFileSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> header(24, 0);
    file.read(reinterpret_cast<char*>(header.data()), 24);
    if (file.gcount() != 24 || header[1] != 'P' || header[2] != 'N' || header[3] != 'G')
        return {0, 0};
    auto word = [&](int at) {
        return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) |
               header[at + 3];
    };
    return {word(16), word(20)};
}
} // namespace shell_test
