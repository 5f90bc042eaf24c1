#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"

class Object;

// One row of a file's object table. The byte start already includes the
// file's data offset.
struct SerializedObjectEntry
{
    int32_t pathId;
    uint32_t byteStart;
    uint32_t byteSize;
    int32_t typeId;
    int16_t classId;
    uint16_t destroyed;
};

// Another serialized file that this file's references point into; the n-th
// one (from 1) is local file id n.
struct ExternalReference
{
    std::string path;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

enum SerializedFileOptions : uint32_t
{
    // Added to the open options of every file.
    kSerializedFileReadOption = 0x100,
    // The built-in resources: no version check, and every object read gets all four hide flags.
    kBuiltinResourceFile = 0x1000000,
};

// How ReadObject creates an object: on the main thread it enters the
// instance-id table at once, on the loading thread it is left out for the
// main thread to insert later.
enum SerializedObjectCreation : int32_t
{
    kCreateOnMainThread = 0,
    kCreateOnLoadingThread = 1,
};

// A serialized data file opened for reading: the 20-byte big-endian header
// and the metadata are parsed when it opens, and objects are read one at a
// time from their byte ranges. The file has no lock; its owner serialises
// every call.
class SerializedFile
{
public:
    enum { kHeaderSize = 20, kHighestFormatVersion = 9, kTargetPlatform = 9, kMemoryBlockSize = 102400 };

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Open files are charged to "Serialization".
    static void* operator new(size_t size);
    static void operator delete(void* file);

    // Opens `path` through a file cache of `maxBlockCount` blocks. The file
    // owns the resource images of the group (made with new) from here on.
    // False when the header or the metadata is refused; the file is then
    // only fit to be destroyed.
    bool InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages, size_t blockSize,
                        size_t maxBlockCount, uint32_t options, int32_t baseOffset);
    // Opens a file held in memory blocks of kMemoryBlockSize bytes; the
    // blocks are borrowed and must outlive the file. The path is not used.
    bool InitializeReadFromMemory(const std::string& path, uint8_t** blocks, int32_t dataSize, int32_t baseOffset,
                                  uint32_t options);

    // Reads the object of `pathId` into `object`, creating it first (with
    // `instanceId`) when `object` is null. Missing or destroyed entries leave
    // `object` as it is; every other failure is logged.
    void ReadObject(int32_t pathId, InstanceID instanceId, SerializedObjectCreation creation, bool persistent,
                    bool* typeTreeChanged, Object** object);

    bool IsAvailable(int32_t pathId) const;
    // The caller asks only for path ids that the table holds (-1 otherwise).
    int32_t GetClassIdForPathId(int32_t pathId) const;
    // Appends, in table order, the ids of the entries that are not destroyed and whose class can be created.
    void ListLoadablePathIds(std::vector<int32_t>& pathIds) const;
    int32_t GetHighestPathId() const;
    // True when the entry existed; a missing one is entered as destroyed.
    bool MarkObjectDestroyed(int32_t pathId);
    void AddExternalReference(const ExternalReference& reference);

    typedef std::vector<SerializedObjectEntry, LabelledAllocator<SerializedObjectEntry, kMemSerialization>> ObjectTable;
    // A deque never moves its elements when it grows at the end.
    typedef std::deque<ExternalReference, LabelledAllocator<ExternalReference, kMemSerialization>> ExternalTable;

    const ObjectTable& GetObjects() const { return m_Objects; }
    const ExternalTable& GetExternalReferences() const { return m_Externals; }
    uint8_t GetEndianness() const { return m_Endianness; }
    // Why the last InitializeRead failed, as the end of a sentence that
    // starts with the file's name ("it is cut short: ..."); empty after a success.
    const std::string& ReadError() const { return m_ReadError; }
    bool IsDirty() const { return m_Dirty; }
    bool IsFromMemory() const { return m_FromMemory; }
    uint32_t GetReadOptions() const { return m_ReadOptions; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    int32_t GetBaseOffset() const { return m_BaseOffset; }
    // The version string of the metadata ("" below version 7).
    const std::string& GetVersionString() const { return m_VersionString; }
    CacheReaderBase* GetReader() const { return m_Reader; }
    const ResourceImageGroup& GetResourceImages() const { return m_ResourceImages; }

private:
    friend class SerializedMetadataParser;

    // Takes a reader allocated under the "File" label, then reads the header.
    bool InitializeWithReader(CacheReaderBase* reader, int32_t baseOffset, uint32_t options);
    void FreeReader();
    bool ReadHeader();
    // Keeps why the file cannot be read; always false.
    bool ReadFails(const std::string& reason);
    // Parses the metadata in the file's byte order; logs what it refuses.
    bool ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* metadata, size_t length, uint64_t objectLimit);
    bool ReadMetadataSwapped(uint32_t version, uint32_t dataOffset, const uint8_t* metadata, size_t length,
                             uint64_t objectLimit);
    ObjectTable::const_iterator FindEntry(int32_t pathId) const;
    void ReportBigEndianObject(int32_t pathId);

    int32_t m_BaseOffset = 0;
    ObjectTable m_Objects;
    uint8_t m_Endianness = 0;
    std::string m_ReadError;
    bool m_Dirty = false;
    bool m_FromMemory = false;
    bool m_BigEndianReported = false;
    uint32_t m_ReadOptions = 0;
    int32_t m_TargetPlatform = -2;
    std::string m_VersionString;
    ExternalTable m_Externals;
    CacheReaderBase* m_Reader = nullptr;
    ResourceImageGroup m_ResourceImages;
};
