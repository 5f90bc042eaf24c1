#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/SerializedFile.h"

// The metadata is parsed from memory with a cursor that refuses every read
// past the buffer's end; the first refused read fails the whole metadata.

namespace
{
const int32_t kRemappedClassId = 1012;
const int32_t kRemappedClassIdTarget = 1011;

template<bool Swapped>
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* data, size_t length) : m_Data(data), m_Length(length) {}

    size_t BytesLeft() const { return m_Length - m_Position; }

    template<class T>
    bool Read(T& value)
    {
        if (BytesLeft() < sizeof(T))
            return false;
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, m_Data + m_Position, sizeof(T));
        if constexpr (Swapped)
        {
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        }
        std::memcpy(&value, bytes, sizeof(T));
        m_Position += sizeof(T);
        return true;
    }

    // Bytes up to a terminating NUL, which must lie within the buffer.
    bool ReadString(std::string& text)
    {
        const void* end = std::memchr(m_Data + m_Position, 0, BytesLeft());
        if (end == nullptr)
            return false;
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (m_Data + m_Position));
        text.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length + 1;
        return true;
    }

    // The next `count` bytes, or null (taking nothing) when fewer are left.
    const uint8_t* Take(size_t count)
    {
        if (BytesLeft() < count)
            return nullptr;
        const uint8_t* bytes = m_Data + m_Position;
        m_Position += count;
        return bytes;
    }

    bool SkipString()
    {
        std::string ignored;
        return ReadString(ignored);
    }

private:
    const uint8_t* m_Data;
    size_t m_Length;
    size_t m_Position = 0;
};

bool VersionStringMatches(const std::string& text)
{
    const size_t newline = text.find('\n');
    if (newline != std::string::npos)
        return text.compare(newline + 1, std::string::npos, "1") == 0;
    return text == kEngineVersionString;
}
} // namespace

class SerializedMetadataParser
{
public:
    template<bool Swapped>
    static bool Parse(SerializedFile& file, uint32_t version, uint32_t dataOffset, const uint8_t* metadata, size_t length,
                      uint64_t objectLimit)
    {
        MetadataCursor<Swapped> cursor(metadata, length);
        file.m_VersionString.clear();
        if (version >= 7 && !cursor.ReadString(file.m_VersionString))
            return false;
        if (version >= 8)
        {
            int32_t platform;
            if (!cursor.Read(platform))
                return false;
            file.m_TargetPlatform = platform;
            ORVEL_GUARD(platform == SerializedFile::kTargetPlatform,
                        FormatString("The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make sure to build asset bundles using the build target platform that it is used by.\nFile's Build target is: %d\n", platform), false);
        }

        // Type trees come in a layout this player does not parse. Reading on
        // would take the tree bytes for the object table, so the file is
        // refused instead.
        uint32_t typeTreeCount;
        if (!cursor.Read(typeTreeCount))
            return false;
        ORVEL_GUARD(typeTreeCount == 0,
                    "Serialized file contains typetrees but the target can't use them. Will ignore typetrees.", false);

        uint32_t longPathIds = 0;
        if (version >= 7 && !cursor.Read(longPathIds))
            return false;
        int32_t objectCount;
        if (!cursor.Read(objectCount) || objectCount < 0)
            return false;
        const size_t entrySize = (longPathIds != 0 ? 8 : 4) + 4 + 4 + 4 + 2 + 2;
        // The count is checked against the bytes left before the table is sized from it.
        if (static_cast<uint64_t>(objectCount) * entrySize > cursor.BytesLeft())
            return false;
        file.m_Objects.clear();
        if (!Swapped && longPathIds == 0)
        {
            if (!ReadEntriesInPlace(file, cursor, static_cast<size_t>(objectCount), dataOffset, objectLimit))
                return false;
        }
        else
        {
            file.m_Objects.reserve(static_cast<size_t>(objectCount));
            for (int32_t i = 0; i < objectCount; ++i)
            {
                if (!ReadEntry(file, cursor, longPathIds != 0, dataOffset, objectLimit))
                    return false;
            }
        }

        ORVEL_GUARD(!((file.m_ReadOptions & kBuiltinResourceFile) == 0 && !file.m_Objects.empty() &&
                      !VersionStringMatches(file.m_VersionString)),
                    std::string(FormatString("Invalid serialized file version. File: \"%s\". Expected version: ",
                                             file.m_Reader->StreamName())) +
                        kEngineVersionString + ". Actual version: " + file.m_VersionString + ".",
                    false);

        int32_t externalCount;
        if (!cursor.Read(externalCount) || externalCount < 0 || static_cast<uint64_t>(externalCount) > cursor.BytesLeft())
            return false;
        file.m_Externals.clear();
        for (int32_t i = 0; i < externalCount; ++i)
        {
            ExternalReference reference;
            if (version >= 6 && !cursor.SkipString())
                return false;
            if (version >= 5)
            {
                for (uint32_t& word : reference.guid)
                {
                    if (!cursor.Read(word))
                        return false;
                }
                if (!cursor.Read(reference.type))
                    return false;
            }
            if (!cursor.ReadString(reference.path))
                return false;
            file.m_Externals.push_back(std::move(reference));
        }

        if (version >= 5 && !cursor.SkipString())
            return false;
        return true;
    }

private:
    // Moves the entry's start (as the file gives it) past the data offset and
    // checks that its bytes lie inside the objects' data; remaps the class id
    // that is read as another. False when it does not fit.
    static bool PlaceEntry(SerializedObjectEntry& entry, uint32_t byteStart, uint32_t dataOffset, uint64_t objectLimit)
    {
        // Bounds in 64 bits: a start near 4 GiB must not wrap round to a small end.
        const uint64_t start = static_cast<uint64_t>(byteStart) + dataOffset;
        if (start > INT32_MAX || entry.byteSize > INT32_MAX || start + entry.byteSize > objectLimit)
            return false;
        entry.byteStart = static_cast<uint32_t>(start);
        if (entry.typeId == kRemappedClassId)
            entry.typeId = kRemappedClassIdTarget;
        if (entry.classId == kRemappedClassId)
            entry.classId = kRemappedClassIdTarget;
        return true;
    }

    // What ReadEntry makes of each entry, for a table whose entries are laid
    // out as SerializedObjectEntry in the machine's byte order (short path
    // ids): the table is copied whole and checked and adjusted in place.
    // Entry by entry, every field's read was checked against the buffer's end
    // and every entry was appended on its own, which cost more than the rest
    // of the metadata together. A failure keeps the entries before the bad
    // one, as entry by entry.
    template<bool Swapped>
    static bool ReadEntriesInPlace(SerializedFile& file, MetadataCursor<Swapped>& cursor, size_t count,
                                   uint32_t dataOffset, uint64_t objectLimit)
    {
        static_assert(sizeof(SerializedObjectEntry) == 20 && offsetof(SerializedObjectEntry, byteStart) == 4 &&
                          offsetof(SerializedObjectEntry, byteSize) == 8 &&
                          offsetof(SerializedObjectEntry, typeId) == 12 &&
                          offsetof(SerializedObjectEntry, classId) == 16 &&
                          offsetof(SerializedObjectEntry, destroyed) == 18,
                      "an entry in memory is laid out as in the file");
        const uint8_t* bytes = cursor.Take(count * sizeof(SerializedObjectEntry));
        if (bytes == nullptr)
            return false;
        file.m_Objects.resize(count);
        SerializedObjectEntry* entries = file.m_Objects.data();
        if (count > 0)
            std::memcpy(entries, bytes, count * sizeof(SerializedObjectEntry));
        for (size_t i = 0; i < count; ++i)
        {
            SerializedObjectEntry& entry = entries[i];
            if (!PlaceEntry(entry, entry.byteStart, dataOffset, objectLimit) ||
                (i > 0 && entry.pathId <= entries[i - 1].pathId))
            {
                file.m_Objects.resize(i);
                return false;
            }
        }
        return true;
    }

    template<bool Swapped>
    static bool ReadEntry(SerializedFile& file, MetadataCursor<Swapped>& cursor, bool longPathIds, uint32_t dataOffset,
                          uint64_t objectLimit)
    {
        SerializedObjectEntry entry;
        if (longPathIds)
        {
            // Only the low 32 bits of a long id are used.
            uint64_t longId;
            if (!cursor.Read(longId))
                return false;
            entry.pathId = static_cast<int32_t>(static_cast<uint32_t>(longId));
        }
        else if (!cursor.Read(entry.pathId))
            return false;
        uint32_t byteStart;
        if (!cursor.Read(byteStart) || !cursor.Read(entry.byteSize) || !cursor.Read(entry.typeId) ||
            !cursor.Read(entry.classId) || !cursor.Read(entry.destroyed))
            return false;

        if (!PlaceEntry(entry, byteStart, dataOffset, objectLimit))
            return false;

        // Lookups are binary searches, so the table must be strictly ascending.
        if (!file.m_Objects.empty() && entry.pathId <= file.m_Objects.back().pathId)
            return false;
        file.m_Objects.push_back(entry);
        return true;
    }
};

bool SerializedFile::ReadMetadata(uint32_t version, uint32_t dataOffset, const uint8_t* metadata, size_t length,
                                  uint64_t objectLimit)
{
    return SerializedMetadataParser::Parse<false>(*this, version, dataOffset, metadata, length, objectLimit);
}

bool SerializedFile::ReadMetadataSwapped(uint32_t version, uint32_t dataOffset, const uint8_t* metadata, size_t length,
                                         uint64_t objectLimit)
{
    return SerializedMetadataParser::Parse<true>(*this, version, dataOffset, metadata, length, objectLimit);
}
