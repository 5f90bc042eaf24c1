/*
 * Wraps the LZMA SDK's incremental decoder, with an allocator that caps request sizes and lends
 * out one reusable buffer. Setup reads the properties and takes memory, Decode then runs once per
 * piece of input, and Release gives the memory back so that the object can be set up again. The
 * buffer's pointer and in-use flag are process-wide and guarded by one mutex; a decoder's own
 * state has no lock.
 */
#include "Runtime/Streaming/LzmaBodyDecoder.h"
#include <cstdlib>
#include <mutex>
#include <lzma/LzmaDec.h>

namespace
{
std::mutex s_SharedDictionaryMutex;
void* s_SharedDictionary = nullptr;
bool s_SharedDictionaryInUse = false;

// Frees the shared buffer when the process ends without a shutdown.
struct SharedDictionaryRelease
{
    ~SharedDictionaryRelease() { LzmaBodyDecoder::FreeSharedDictionary(); }
} s_SharedDictionaryRelease;

// Never throws and never aborts: a refusal is the SDK's memory error. The
// dictionary size comes from the download, so large requests are refused.
void* AllocateForDecoder(void*, size_t size)
{
    if (size == 0 || size > LzmaBodyDecoder::kMaxDictionarySize)
        return nullptr;
    // One borrower at a time: of two decoders wanting 8 MiB together, the first gets the shared
    // buffer and the second falls through to its own malloc.
    if (size == LzmaBodyDecoder::kSharedDictionarySize)
    {
        std::lock_guard<std::mutex> lock(s_SharedDictionaryMutex);
        if (!s_SharedDictionaryInUse)
        {
            if (s_SharedDictionary == nullptr)
                s_SharedDictionary = std::malloc(size);
            if (s_SharedDictionary != nullptr)
            {
                s_SharedDictionaryInUse = true;
                return s_SharedDictionary;
            }
        }
    }
    return std::malloc(size);
}

void FreeForDecoder(void*, void* address)
{
    if (address == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(s_SharedDictionaryMutex);
        // No size is passed back, so the address tells the lent buffer from an ordinary block; the
        // lent one stays allocated for the next borrower.
        if (address == s_SharedDictionary)
        {
            s_SharedDictionaryInUse = false;
            return;
        }
    }
    std::free(address);
}

ISzAlloc s_DecoderAllocator = {AllocateForDecoder, FreeForDecoder};
} // namespace

struct LzmaBodyDecoder::State
{
    CLzmaDec decoder;
};

LzmaBodyDecoder::LzmaBodyDecoder() : m_State(new State)
{
    LzmaDec_Construct(&m_State->decoder);
}

LzmaBodyDecoder::~LzmaBodyDecoder()
{
    Release();
}

int LzmaBodyDecoder::Setup(const uint8_t* properties)
{
    // Done first so that a repeated Setup gives back the shared buffer before asking for it again,
    // and a failure leaves IsSetUp false.
    Release();
    const SRes result = LzmaDec_Allocate(&m_State->decoder, properties, kPropertiesSize, &s_DecoderAllocator);
    if (result != SZ_OK)
        return result;
    LzmaDec_Init(&m_State->decoder);
    m_SetUp = true;
    return SZ_OK;
}

bool LzmaBodyDecoder::Decode(uint8_t* output, size_t& outputLength, const uint8_t* input, size_t& inputLength,
                             bool finishAtEnd)
{
    SizeT produced = outputLength;
    SizeT consumed = inputLength;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result = LzmaDec_DecodeToBuf(&m_State->decoder, output, &produced, input, &consumed,
                                            finishAtEnd ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
    // SZ_OK also covers input that ran out mid-stream, so the caller needs both lengths to see how
    // far decoding got.
    outputLength = produced;
    inputLength = consumed;
    return result == SZ_OK;
}

void LzmaBodyDecoder::Release()
{
    if (!m_SetUp)
        return;
    LzmaDec_Free(&m_State->decoder, &s_DecoderAllocator);
    LzmaDec_Construct(&m_State->decoder);
    m_SetUp = false;
}

bool LzmaBodyDecoder::SharedDictionaryInUse()
{
    std::lock_guard<std::mutex> lock(s_SharedDictionaryMutex);
    return s_SharedDictionaryInUse;
}

void LzmaBodyDecoder::FreeSharedDictionary()
{
    std::lock_guard<std::mutex> lock(s_SharedDictionaryMutex);
    // A decoder still holds the buffer, so it stays allocated.
    if (s_SharedDictionaryInUse)
        return;
    std::free(s_SharedDictionary);
    s_SharedDictionary = nullptr;
}
