#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// Decodes an LZMA-alone body piece by piece. The SDK's own headers stay in
// the .cpp: they define names (True, False, Byte) that clash with ours.
class LzmaBodyDecoder
{
public:
    // Bytes of the property block at the start of an LZMA-alone stream.
    static constexpr size_t kPropertiesSize = 5;
    // Dictionaries above this size are refused as out of memory (error 2):
    // the size comes from the download.
    static constexpr uint32_t kMaxDictionarySize = 64u << 20;
    // The one size served from the process's shared dictionary buffer.
    static constexpr size_t kSharedDictionarySize = 8u << 20;

    LzmaBodyDecoder();
    ~LzmaBodyDecoder();
    LzmaBodyDecoder(const LzmaBodyDecoder&) = delete;
    LzmaBodyDecoder& operator=(const LzmaBodyDecoder&) = delete;

    // Sets the decoder up from the property bytes: 0 on success, else the
    // SDK's error (4 = bad properties, 2 = memory refused).
    int Setup(const uint8_t* properties);
    // Decodes from `input` into `output`: on return `outputLength` and
    // `inputLength` hold what was produced and consumed. `finishAtEnd` when
    // the output is capped at the body's remaining size. False on corrupt data.
    bool Decode(uint8_t* output, size_t& outputLength, const uint8_t* input, size_t& inputLength, bool finishAtEnd);
    void Release();
    bool IsSetUp() const { return m_SetUp; }

    // Whether the shared 8 MiB dictionary buffer is lent out now (for tests).
    static bool SharedDictionaryInUse();
    // Frees the shared buffer at shutdown; it must not be in use.
    static void FreeSharedDictionary();

private:
    struct State;
    std::unique_ptr<State> m_State;
    bool m_SetUp = false;
};
