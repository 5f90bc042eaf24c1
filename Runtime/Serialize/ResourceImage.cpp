#include "Runtime/Serialize/ResourceImage.h"
#include <cstring>
#include <limits>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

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
    if (m_Data == nullptr)
    {
        ErrorString("Resource image couldn't be loaded completely");
        m_Size = 0;
        return;
    }
    // A side file cut short since it was measured (or one that cannot be
    // read) keeps the measured size, and what it no longer holds reads as
    // zeros, never as whatever the buffer held: the arrays of the objects
    // read from the image (mesh, texture and clip data) get zeros there.
    File file;
    const size_t wanted = static_cast<size_t>(m_Size);
    const size_t read = file.Open(path, kFileRead, kFileFlagSilent) ? file.ReadAt(0, m_Data, wanted) : 0;
    file.Close();
    if (read < wanted)
    {
        std::memset(m_Data + read, 0, wanted - read);
        ErrorString(FormatString("Resource image couldn't be loaded completely: the file %s no longer holds the %d "
                                 "bytes it had when it was measured (it was cut short or cannot be read); what is "
                                 "missing reads as zeros",
                                 path.c_str(), m_Size));
    }
}

ResourceImage::~ResourceImage()
{
    FreeWithLabel(m_Data, kMemResource);
}
