#include "Runtime/Serialize/ResourceImage.h"
#include <limits>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"

const char* const kResourceImageExtensions[kResourceImageSlotCount] = {"resG", "res", "resS"};

ResourceImage::ResourceImage(const std::string& path, bool streamed)
    : m_Path(path)
    , m_Streamed(streamed)
{
    if (streamed)
        return;

    const int64_t fileSize = FileSizeOfPath(path);
    // Offsets into an image are 32-bit: a larger side file cannot be addressed.
    ORVEL_GUARD(!(fileSize < 0 || fileSize > std::numeric_limits<int32_t>::max()),
                "Resource image couldn't be loaded completely");
    m_Size = static_cast<int32_t>(fileSize);
    if (m_Size == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateWithLabel(m_Size, 16, kMemResource, kAllocateOptionNone, "", __LINE__));
    if (m_Data == nullptr || !ReadFilePrefix(path, m_Data, m_Size))
    {
        ErrorString("Resource image couldn't be loaded completely");
        if (m_Data == nullptr)
            m_Size = 0;
    }
}

ResourceImage::~ResourceImage()
{
    FreeWithLabel(m_Data, kMemResource);
}
