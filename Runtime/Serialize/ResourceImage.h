#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Side files next to a serialized file hold the bulk data of some of its
// arrays, its resource images. Slot i of a group belongs to the side file
// named by adding kResourceImageExtensions[i] to the serialized file's path.
enum ResourceImageSlot
{
    kGPUResourceImage = 0,      // "resG"
    kResourceImage = 1,         // "res"
    kStreamedResourceImage = 2, // "resS": path only, opened by its user
    kResourceImageSlotCount = 3,
};

extern const char* const kResourceImageExtensions[kResourceImageSlotCount];

class ResourceImage
{
public:
    // Loads the whole side file unless it is streamed; a file that cannot be
    // read completely is logged and keeps the image with its buffer.
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Null for a streamed image.
    const uint8_t* GetData() const { return m_Data; }
    int32_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }
    bool IsStreamed() const { return m_Streamed; }

private:
    uint8_t* m_Data = nullptr;
    int32_t m_Size = 0;
    std::string m_Path;
    bool m_Streamed;
};

// The three side files of one serialized file (null when absent). The
// serialized file owns the images; readers hold copies of the addresses.
struct ResourceImageGroup
{
    ResourceImage* m_Resources[kResourceImageSlotCount] = {nullptr, nullptr, nullptr};
};

// Where a streamed field's data lies: its user opens the side file later.
struct StreamedResource
{
    size_t m_Offset = 0;
    size_t m_Size = 0;
    std::string m_Source;
};
