#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

// A clip's body as the editor writes it: name, format, type, 3D, hardware,
// padding, load type, the encoded bytes and padding.
inline std::vector<uint8_t> ClipBody(const char* name, int32_t type, bool is3D, int32_t loadType,
                                     const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> body;
    auto word = [&body](int32_t value) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        body.insert(body.end(), raw, raw + 4);
    };
    auto pad = [&body] {
        while (body.size() % 4 != 0)
            body.push_back(0);
    };
    word(static_cast<int32_t>(std::strlen(name)));
    body.insert(body.end(), name, name + std::strlen(name));
    pad();
    word(0);
    word(type);
    body.push_back(is3D ? 1 : 0);
    body.push_back(0);
    pad();
    word(loadType);
    word(static_cast<int32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    pad();
    return body;
}
