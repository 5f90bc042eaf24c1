/*
 * Turns plain values into the bytes that tests feed to a read or compare with a write. Bytes()
 * appends the fields in order to one buffer, using private helpers for words, padding and strings.
 * The defaults match a newly made manager, so an untouched stream equals what such a manager
 * writes.
 */
#pragma once
// The build settings' streamed form built by hand, field by field in the
// order the file holds them, so that tests compare the class's transfer with
// the layout rather than with itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace build_settings_test
{
struct BuildSettingsStream
{
    std::vector<std::string> levels;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasOculusPlugin = false;
    std::string version = "1.6.0";
    std::string authToken;
    std::vector<std::pair<int32_t, uint32_t>> runtimeClassHashes;

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        AppendWord(bytes, static_cast<uint32_t>(levels.size()));
        for (const std::string& level : levels)
            AppendString(bytes, level);
        // One byte per flag, padded as a group: the four bytes start aligned and so get no filler.
        for (bool flag : {enableDynamicBatching, isDebugBuild, usesOnMouseEvents, hasOculusPlugin})
            bytes.push_back(flag ? 1 : 0);
        Pad(bytes);
        AppendString(bytes, version);
        AppendString(bytes, authToken);
        AppendWord(bytes, static_cast<uint32_t>(runtimeClassHashes.size()));
        for (const auto& [classId, hash] : runtimeClassHashes)
        {
            AppendWord(bytes, static_cast<uint32_t>(classId));
            AppendWord(bytes, hash);
        }
        return bytes;
    }

private:
    static void AppendWord(std::vector<uint8_t>& bytes, uint32_t word)
    {
        // Lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    static void Pad(std::vector<uint8_t>& bytes)
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    static void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
    {
        // The stored length leaves out the padding: "End.x" gives the word 5, five characters and
        // three zero bytes, 12 in all.
        AppendWord(bytes, static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        Pad(bytes);
    }
};
} // namespace build_settings_test
