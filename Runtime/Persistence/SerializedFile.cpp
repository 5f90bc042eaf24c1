#include "Runtime/Persistence/SerializedFile.h"
#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
const int kAllHideFlags = 0xF;

uint32_t BigEndianWord(const uint8_t* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

template<class Reader, class... Args>
CacheReaderBase* NewReader(Args&&... args)
{
    void* block = LabelledNew(sizeof(Reader), kMemFile, true, alignof(Reader), "", __LINE__);
    if (block == nullptr)
        return nullptr;
    return new (block) Reader(std::forward<Args>(args)...);
}

// The metadata buffer, charged to "Serialization".
struct MetadataBuffer
{
    explicit MetadataBuffer(size_t size)
        : bytes(static_cast<uint8_t*>(ORVEL_MALLOC(kMemSerialization, size > 0 ? size : 1)))
    {
    }
    ~MetadataBuffer() { ORVEL_FREE(kMemSerialization, bytes); }
    MetadataBuffer(const MetadataBuffer&) = delete;
    MetadataBuffer& operator=(const MetadataBuffer&) = delete;
    uint8_t* bytes;
};
} // namespace

SerializedFile::SerializedFile() = default;

void* SerializedFile::operator new(size_t size)
{
    void* block = LabelledNew(size, kMemSerialization, true, alignof(SerializedFile), "", __LINE__);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void SerializedFile::operator delete(void* file)
{
    LabelledDelete(file, kMemSerialization);
}

SerializedFile::~SerializedFile()
{
    FreeReader();
    m_Externals.clear();
    m_Objects.clear();
    for (ResourceImage*& image : m_ResourceImages.m_Resources)
    {
        delete image;
        image = nullptr;
    }
}

void SerializedFile::FreeReader()
{
    if (m_Reader == nullptr)
        return;
    m_Reader->~CacheReaderBase();
    LabelledDelete(m_Reader, kMemFile);
    m_Reader = nullptr;
}

bool SerializedFile::InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages, size_t blockSize,
                                    size_t maxBlockCount, uint32_t options, int32_t baseOffset)
{
    m_ResourceImages = resourceImages;
    return InitializeWithReader(NewReader<FileCacherRead>(path, blockSize, maxBlockCount), baseOffset, options);
}

bool SerializedFile::InitializeReadFromMemory(const std::string& path, uint8_t** blocks, int32_t dataSize,
                                              int32_t baseOffset, uint32_t options)
{
    m_FromMemory = true;
    return InitializeWithReader(NewReader<MemoryCacherReadBlocks>(blocks, dataSize, static_cast<size_t>(kMemoryBlockSize)),
                                baseOffset, options);
}

bool SerializedFile::InitializeWithReader(CacheReaderBase* reader, int32_t baseOffset, uint32_t options)
{
    FreeReader();
    m_Reader = reader;
    m_BaseOffset = baseOffset;
    m_ReadOptions = options | kSerializedFileReadOption;
    m_ReadError.clear();
    if (m_Reader == nullptr)
        return ReadFails("it cannot be opened");
    return ReadHeader();
}

bool SerializedFile::ReadHeader()
{
    // Every sum below is taken in 64 bits: the header's words are untrusted.
    if (m_BaseOffset < 0)
        return ReadFails("it starts before its container");
    const uint64_t base = static_cast<uint64_t>(m_BaseOffset);
    const uint64_t dataSize = m_Reader->DataSize();
    if (dataSize < kHeaderSize || base + kHeaderSize > dataSize)
        return ReadFails(FormatString("it is cut short: %llu bytes, less than a file header",
                                      static_cast<unsigned long long>(dataSize - std::min(dataSize, base))));

    uint8_t header[kHeaderSize];
    m_Reader->ReadRange(header, static_cast<size_t>(base), kHeaderSize);
    const uint32_t metadataSize = BigEndianWord(header);
    const uint64_t fileSize = BigEndianWord(header + 4);
    const uint32_t version = BigEndianWord(header + 8);
    uint32_t dataOffset = BigEndianWord(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kHighestFormatVersion)
        return ReadFails(FormatString("its header names no format this engine reads (version %u)", version));
    // Every byte its header names must be there.
    const auto cutShort = [&] {
        return ReadFails(FormatString("it is cut short: %llu of the %llu bytes its header names",
                                      static_cast<unsigned long long>(dataSize - base),
                                      static_cast<unsigned long long>(fileSize)));
    };

    uint8_t endianness;
    uint64_t metadataStart;
    uint64_t metadataLength;
    uint64_t objectLimit;
    if (version == kHighestFormatVersion)
    {
        // The metadata must fit inside the file before anything is allocated for it.
        if (base + fileSize > dataSize)
            return cutShort();
        if (dataOffset > fileSize || kHeaderSize + uint64_t(metadataSize) > fileSize)
            return ReadFails("its header's sizes do not fit each other");
        endianness = header[16];
        metadataStart = base + kHeaderSize;
        metadataLength = metadataSize;
        objectLimit = fileSize;
    }
    else
    {
        if (base + fileSize > dataSize)
            return cutShort();
        if (metadataSize == 0 || metadataSize > fileSize)
            return ReadFails("its header's sizes do not fit each other");
        const uint64_t endiannessAt = base + fileSize - metadataSize;
        m_Reader->ReadRange(&endianness, static_cast<size_t>(endiannessAt), 1);
        metadataStart = endiannessAt + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        objectLimit = fileSize - metadataSize;
    }
    if (endianness > 1)
        return ReadFails("its header is damaged");
    m_Endianness = endianness;

    MetadataBuffer metadata(static_cast<size_t>(metadataLength));
    if (metadata.bytes == nullptr)
        return ReadFails("its object table does not fit in memory");
    m_Reader->ReadRange(metadata.bytes, static_cast<size_t>(metadataStart), static_cast<size_t>(metadataLength));
    const bool parsed =
        endianness == 0
            ? ReadMetadata(version, dataOffset, metadata.bytes, static_cast<size_t>(metadataLength), objectLimit)
            : ReadMetadataSwapped(version, dataOffset, metadata.bytes, static_cast<size_t>(metadataLength), objectLimit);
    ORVEL_GUARD(parsed,
                FormatString("Failed to read file '%s' because it is corrupted.", m_Reader->StreamName()), ReadFails("its object table is damaged"));
    return true;
}

bool SerializedFile::ReadFails(const std::string& reason)
{
    m_ReadError = reason;
    return false;
}

SerializedFile::ObjectTable::const_iterator SerializedFile::FindEntry(int32_t pathId) const
{
    // Path ids are sorted and mostly run without gaps from the first one, so
    // the entry usually sits at the id's distance from the first: a file load
    // asks for every object, and a search per object would mostly wait on
    // mispredicted branches.
    if (!m_Objects.empty())
    {
        const int64_t guess = static_cast<int64_t>(pathId) - m_Objects.front().pathId;
        if (guess >= 0 && guess < static_cast<int64_t>(m_Objects.size()) && m_Objects[static_cast<size_t>(guess)].pathId == pathId)
            return m_Objects.begin() + static_cast<std::ptrdiff_t>(guess);
    }
    ObjectTable::const_iterator found =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathId,
                         [](const SerializedObjectEntry& entry, int32_t key) { return entry.pathId < key; });
    return found != m_Objects.end() && found->pathId == pathId ? found : m_Objects.end();
}

bool SerializedFile::IsAvailable(int32_t pathId) const
{
    ObjectTable::const_iterator entry = FindEntry(pathId);
    return entry != m_Objects.end() && entry->destroyed == 0;
}

int32_t SerializedFile::GetClassIdForPathId(int32_t pathId) const
{
    ObjectTable::const_iterator entry = FindEntry(pathId);
    return entry != m_Objects.end() ? entry->classId : -1;
}

void SerializedFile::ListLoadablePathIds(std::vector<int32_t>& pathIds) const
{
    pathIds.reserve(pathIds.size() + m_Objects.size());
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.destroyed != 0)
            continue;
        const ClassRecord* record = FindClassRecord(entry.classId);
        if (record != nullptr && record->factory != nullptr)
            pathIds.push_back(entry.pathId);
    }
}

int32_t SerializedFile::GetHighestPathId() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().pathId;
}

bool SerializedFile::MarkObjectDestroyed(int32_t pathId)
{
    m_Dirty = true;
    ObjectTable::iterator place =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathId,
                         [](const SerializedObjectEntry& entry, int32_t key) { return entry.pathId < key; });
    if (place != m_Objects.end() && place->pathId == pathId)
    {
        place->destroyed = 1;
        return true;
    }
    m_Objects.insert(place, SerializedObjectEntry{pathId, 0, 0, 0, 0, 1});
    return false;
}

void SerializedFile::AddExternalReference(const ExternalReference& reference)
{
    m_Externals.push_back(reference);
}

void SerializedFile::ReportBigEndianObject(int32_t pathId)
{
    // Byte-swapped object data cannot be read here; handing out default
    // objects in its place would lose the data without a word.
    if (m_BigEndianReported)
        return;
    m_BigEndianReported = true;
    ErrorString(FormatString("The file '%s' is big-endian: its objects cannot be read on this platform and are not "
                             "loaded (first object asked for: %d).",
                             m_Reader != nullptr ? m_Reader->StreamName() : "", pathId));
}

void SerializedFile::ReadObject(int32_t pathId, InstanceID instanceId, SerializedObjectCreation creation, bool persistent,
                                bool* typeTreeChanged, Object** object)
{
    ObjectTable::const_iterator found = FindEntry(pathId);
    if (found == m_Objects.end() || found->destroyed != 0 || m_Reader == nullptr)
        return;
    const SerializedObjectEntry entry = *found;
    if (m_Endianness == 1)
    {
        ReportBigEndianObject(pathId);
        return;
    }

    if (*object == nullptr)
    {
        const ObjectCreationMode mode =
            creation == kCreateOnLoadingThread ? kCreateObjectFromNonMainThread : kCreateObjectDefault;
        *object = CreateObjectOfClass(entry.classId, instanceId, kMemBaseObject, mode);
        ORVEL_GUARD(!(*object == nullptr), "Could not produce class with ID " + std::to_string(entry.classId));
    }
    (*object)->SetPersistent(persistent);

    TransferOptions options = m_ReadOptions | kSerializeForFile;
    if (creation == kCreateOnLoadingThread)
        options |= kReadOnLoadingThread;
    BinaryReadTransfer transfer(options);
    CacheStreamReader& reader = transfer.GetReader();
    const size_t start = static_cast<size_t>(m_BaseOffset) + entry.byteStart;
    reader.Begin(*m_Reader, start, entry.byteSize);
    reader.SetResourceImageGroup(m_ResourceImages);
    try
    {
        (*object)->ReadObjectData(transfer);
    }
    catch (const std::exception& failure)
    {
        ErrorString(FormatString("Reading the object %d of file '%s' failed: %s", pathId, m_Reader->StreamName(),
                                 failure.what()));
    }
    const size_t bytesRead = reader.End() - start;

    if (bytesRead != entry.byteSize)
    {
        if (entry.classId == kDurnexBehaviourClassID)
            ErrorString(FormatString("A script behaviour has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\nDid you #ifdef ORVEL_EDITOR a section of your serialized properties in any of your scripts?",
                                     static_cast<int>(bytesRead), static_cast<int>(entry.byteSize)));
        else
            ErrorString(FormatString("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                                     ClassIdToName(entry.classId), static_cast<int>(bytesRead),
                                     static_cast<int>(entry.byteSize)));
    }
    if (typeTreeChanged != nullptr)
        *typeTreeChanged = false;
    if ((m_ReadOptions & kBuiltinResourceFile) != 0)
        (*object)->Object::SetHideFlags(kAllHideFlags);
}
