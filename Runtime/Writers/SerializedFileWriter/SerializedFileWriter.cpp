/*
 * Turns queued objects into the bytes of one serialized file and stores them on disk.
 * WriteObjectBody runs an object's write transfer into a block cache and joins the blocks into one
 * vector; AddObject queues such bodies or raw ones. BuildFile sorts a copy of the writer, measures
 * the whole file in 64 bits, has the extents checked and only then places header, metadata and
 * data in the order the version asks for. Build and WriteFile both go through it. Header and table
 * overrides are put in as each field is emitted, so they move no other byte.
 */
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferOptions.h"

namespace
{
// Appends integers in one byte order.
class ByteSink
{
public:
    ByteSink(std::vector<uint8_t>& out, bool bigEndian) : m_Out(out), m_BigEndian(bigEndian) {}

    // Shifting the value instead of copying its memory keeps the result independent of the host's
    // byte order. Put(0x0102, 2) appends 01 02 when big-endian (shifts 8, 0) and 02 01 otherwise
    // (shifts 0, 8).
    void Put(uint64_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            const size_t shift = m_BigEndian ? (size - 1 - i) * 8 : i * 8;
            m_Out.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    void PutU16(uint16_t value) { Put(value, 2); }
    void PutU32(uint32_t value) { Put(value, 4); }
    void PutU64(uint64_t value) { Put(value, 8); }
    // No length is stored, only a closing zero, so an empty text still takes one byte.
    void PutString(const std::string& text)
    {
        m_Out.insert(m_Out.end(), text.begin(), text.end());
        m_Out.push_back(0);
    }
    void PutBytes(const std::vector<uint8_t>& bytes) { m_Out.insert(m_Out.end(), bytes.begin(), bytes.end()); }

private:
    // Borrowed: the vector must outlive the sink.
    std::vector<uint8_t>& m_Out;
    bool m_BigEndian;
};

// Divides rather than masks, so the alignment need not be a power of two, but it must not be 0. A
// multiple stays as it is: with 8, 16 gives 23 / 8 * 8 = 16 and 17 gives 24 / 8 * 8 = 24.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

bool WriteObjectBody(Object& object, std::vector<uint8_t>& body)
{
    // Cleared first, so that each early return leaves the body empty whatever the caller passed
    // in.
    body.clear();
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(kSerializeForFile, sink);
    // Begin comes before the object writes and Finish after it; the length is taken from the sink
    // only once Finish has succeeded.
    transfer.GetWriter().Begin(sink);
    object.WriteObjectData(transfer);
    // A value the streamed form could not hold was logged where it was met.
    if (!transfer.GetWriter().Finish())
        return false;

    // An object's size is a signed 32-bit field of the file's table.
    const size_t length = sink.GetFileLength();
    // The narrowing to int32_t below relies on this limit.
    ORVEL_GUARD(length <= static_cast<size_t>(INT32_MAX),
                FormatString("The data of a '%s' is %zu bytes, more than one object of a serialized file holds",
                             ClassIdToName(object.GetClassID()), length),
                false);
    body.resize(length);
    // The sink holds the data in blocks of kBlockSize bytes; reading the whole range through the
    // block reader joins them into one contiguous vector.
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(length), BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(body.data(), 0, length);
    return true;
}

// The result can be dropped because a failure leaves `body` empty. A caller cannot tell that from
// an object that wrote no bytes.
std::vector<uint8_t> WriteObjectBody(Object& object)
{
    std::vector<uint8_t> body;
    WriteObjectBody(object, body);
    return body;
}

// The reference returned points into m_Objects: use it before the next AddObject, which may move
// the entries.
SerializedFileWriterObject& SerializedFileWriter::AddObject(int64_t pathId, int16_t classId, std::vector<uint8_t> data)
{
    SerializedFileWriterObject entry;
    entry.pathId = pathId;
    entry.classId = classId;
    entry.typeId = classId;
    entry.data = std::move(data);
    m_Objects.push_back(std::move(entry));
    return m_Objects.back();
}

SerializedFileWriterObject& SerializedFileWriter::AddObject(int64_t pathId, Object& object)
{
    std::vector<uint8_t> body;
    // The object is queued all the same, with an empty body; the flag is what stops BuildFile. It
    // is never set back, so later builds of this writer, or of a copy of it, fail too.
    if (!WriteObjectBody(object, body))
        m_ObjectBodyFailed = true;
    return AddObject(pathId, static_cast<int16_t>(object.GetClassID()), std::move(body));
}

namespace
{
// Build passes no name, so its errors speak of the file without one.
std::string DescribeFile(const std::string& file)
{
    return file.empty() ? std::string("The serialized file") : "The serialized file '" + file + "'";
}

// The limit itself still fits.
bool ExtentFits(uint64_t value, uint64_t limit, const char* what, const std::string& file)
{
    if (value <= limit)
        return true;
    ErrorString(FormatString("%s cannot be written: its %s of %llu is more than the format holds (%llu)",
                             DescribeFile(file).c_str(), what, static_cast<unsigned long long>(value),
                             static_cast<unsigned long long>(limit)));
    return false;
}
} // namespace

bool SerializedFileExtentsFit(const SerializedFileExtents& extents, const std::string& file)
{
    const uint64_t signedLimit = INT32_MAX;
    const uint64_t unsignedLimit = UINT32_MAX;
    if (!ExtentFits(extents.objects.size(), signedLimit, "object count", file) ||
        !ExtentFits(extents.externalCount, signedLimit, "external reference count", file) ||
        !ExtentFits(extents.metadataSize, unsignedLimit - 1, "metadata size", file) ||
        !ExtentFits(extents.dataOffset, unsignedLimit, "data offset", file) ||
        !ExtentFits(extents.fileSize, unsignedLimit, "file size", file))
        return false;
    // These limits can refuse a file whose total size passed: an object starting at 2147483648
    // lies within the unsigned file size but is one beyond the signed start.
    for (const std::pair<uint64_t, uint64_t>& object : extents.objects)
    {
        if (!ExtentFits(object.first, signedLimit, "object start", file) ||
            !ExtentFits(object.second, signedLimit, "object size", file))
            return false;
    }
    return true;
}

// `byteStarts` runs parallel to m_Objects and needs an entry for each, so the call must be made on
// the writer whose objects have that order. The values change the bytes but never the length.
std::vector<uint8_t> SerializedFileWriter::BuildMetadata(const std::vector<uint32_t>& byteStarts) const
{
    const uint32_t version = m_Layout.version;
    std::vector<uint8_t> metadata;
    ByteSink sink(metadata, m_Layout.bigEndian);
    if (version >= 7)
        sink.PutString(m_Layout.versionString.value_or(kEngineVersionString));
    if (version >= 8)
        sink.PutU32(static_cast<uint32_t>(m_Layout.targetPlatform));
    sink.PutU32(m_Layout.typeTreeCount);
    sink.PutBytes(m_Layout.typeTreeBytes);
    if (version >= 7)
        sink.PutU32(m_Layout.longPathIds ? 1 : 0);

    // An overridden count changes only the number stated; the rows of all objects still follow.
    sink.PutU32(static_cast<uint32_t>(m_Damage.objectCount.value_or(static_cast<int32_t>(m_Objects.size()))));
    // A row takes 4 + 4 + 4 + 4 + 2 + 2 = 20 bytes with short path ids and 24 with long ones.
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        const SerializedFileWriterObject& object = m_Objects[i];
        if (m_Layout.longPathIds)
            sink.PutU64(static_cast<uint64_t>(object.pathId));
        else
            sink.PutU32(static_cast<uint32_t>(object.pathId));
        sink.PutU32(object.byteStartOverride.value_or(byteStarts[i]));
        sink.PutU32(object.byteSizeOverride.value_or(static_cast<uint32_t>(object.data.size())));
        sink.PutU32(static_cast<uint32_t>(object.typeId));
        sink.PutU16(static_cast<uint16_t>(object.classId));
        sink.PutU16(object.destroyed);
    }

    sink.PutU32(static_cast<uint32_t>(m_Damage.externalCount.value_or(static_cast<int32_t>(m_Externals.size()))));
    for (const SerializedFileWriterExternal& external : m_Externals)
    {
        if (version >= 6)
            sink.PutString(external.leadingString);
        // Without a leading string, an external with path "a" takes 1 + 16 + 4 + 2 = 23 bytes from
        // version 6 on, 22 in version 5 and 2 before that.
        if (version >= 5)
        {
            for (uint32_t word : external.guid)
                sink.PutU32(word);
            sink.PutU32(static_cast<uint32_t>(external.type));
        }
        sink.PutString(external.path);
    }
    if (version >= 5)
        sink.PutString(m_Layout.userString);

    // The minimum keeps the subtraction from wrapping: dropping more bytes than there are leaves
    // empty metadata.
    metadata.resize(metadata.size() - std::min(m_Damage.metadataBytesDropped, metadata.size()));
    return metadata;
}

// The result of BuildFile needs no check: it clears `file` on entry and fills it only after its
// last failure return.
std::vector<uint8_t> SerializedFileWriter::Build() const
{
    std::vector<uint8_t> file;
    BuildFile(file, std::string());
    return file;
}

bool SerializedFileWriter::BuildFile(std::vector<uint8_t>& file, const std::string& name) const
{
    file.clear();
    ORVEL_GUARD(!m_ObjectBodyFailed,
                DescribeFile(name) + " cannot be written: the data of an object added to it could not be serialized",
                false);

    // The table is stored in ascending path id order; the data follows it.
    SerializedFileWriter sorted(*this);
    // A copy is sorted because the caller's writer is const and keeps its order. The sort is
    // stable, so objects with equal ids stay in the order they were added.
    if (!m_Damage.keepObjectOrder)
        std::stable_sort(sorted.m_Objects.begin(), sorted.m_Objects.end(),
                         [](const SerializedFileWriterObject& a, const SerializedFileWriterObject& b) {
                             return static_cast<int32_t>(a.pathId) < static_cast<int32_t>(b.pathId);
                         });
    const std::vector<SerializedFileWriterObject>& objects = sorted.m_Objects;
    const bool current = m_Layout.version >= 9;

    // Every size and offset is known before a byte is placed, and checked
    // against the format's 32-bit fields: a wrapped one would describe
    // another file than the one written.
    std::vector<uint64_t> relativeStarts;
    uint64_t dataSize = 0;
    for (const SerializedFileWriterObject& object : objects)
    {
        // Padding goes before an object, not after the last one: sizes 1, 5 and 3 start at 0, 8
        // and 16 and end at 19.
        dataSize = AlignUp(dataSize, kObjectAlignment);
        relativeStarts.push_back(dataSize);
        dataSize += object.data.size();
    }
    // The metadata's length does not depend on the starts it lists.
    const uint64_t metadataLength = sorted.BuildMetadata(std::vector<uint32_t>(objects.size(), 0)).size();
    SerializedFileExtents extents;
    uint64_t objectsFrom;
    // With 19 bytes of data and 100 of metadata, the current layout puts the data at 120 rounded
    // up to 128 and ends at 147. The older one puts it at 24 and ends at 24 + 19 + 101 = 144.
    if (current)
    {
        extents.metadataSize = metadataLength;
        extents.dataOffset = AlignUp(20 + metadataLength, kDataAlignment);
        extents.fileSize = extents.dataOffset + dataSize;
        objectsFrom = extents.dataOffset;
    }
    else
    {
        objectsFrom = AlignUp(20, kObjectAlignment);
        // The extra byte is the endianness byte, which older layouts count as part of the
        // metadata.
        extents.metadataSize = metadataLength + 1;
        extents.fileSize = objectsFrom + dataSize + extents.metadataSize;
    }
    extents.externalCount = m_Externals.size();
    // Checked as positions in the whole file, although the version 9 table stores starts relative
    // to the data offset.
    for (size_t i = 0; i < objects.size(); ++i)
        extents.objects.emplace_back(objectsFrom + relativeStarts[i], objects[i].data.size());
    if (!SerializedFileExtentsFit(extents, name))
        return false;

    // Object data, with each start relative to where the data begins.
    std::vector<uint8_t> data;
    std::vector<uint32_t> byteStarts;
    for (const SerializedFileWriterObject& object : objects)
    {
        // Must pad exactly as the measuring loop above does, or the extents checked would not be
        // those written. That check is also why the start can be narrowed.
        data.resize(AlignUp(data.size(), kObjectAlignment), 0);
        byteStarts.push_back(static_cast<uint32_t>(data.size()));
        data.insert(data.end(), object.data.begin(), object.data.end());
    }

    // Room for the header, either layout's padding and the data up front:
    // the header's bytes are then never moved to a new block.
    file.reserve(20 + kDataAlignment + kObjectAlignment + data.size());
    // Holds the header's place until the sizes are known. In version 9 the three bytes after the
    // endianness byte stay zero.
    file.assign(20, 0);
    uint32_t metadataSize;
    uint32_t dataOffset;
    uint8_t endianness = m_Layout.bigEndian ? 1 : 0;
    if (current)
    {
        const std::vector<uint8_t> metadata = sorted.BuildMetadata(byteStarts);
        metadataSize = static_cast<uint32_t>(metadata.size());
        file.insert(file.end(), metadata.begin(), metadata.end());
        file.resize(AlignUp(file.size(), kDataAlignment), 0);
        dataOffset = static_cast<uint32_t>(file.size());
        file.insert(file.end(), data.begin(), data.end());
        file[16] = m_Damage.endiannessByte.value_or(endianness);
    }
    else
    {
        // Object starts count from the file start; the metadata closes the file.
        file.resize(AlignUp(file.size(), kObjectAlignment), 0);
        // The file is 24 bytes long here, so relative starts 0, 8 and 16 become 24, 32 and 40. The
        // metadata is built after this shift because it lists the shifted values.
        const uint32_t dataStart = static_cast<uint32_t>(file.size());
        for (uint32_t& start : byteStarts)
            start += dataStart;
        file.insert(file.end(), data.begin(), data.end());
        const std::vector<uint8_t> metadata = sorted.BuildMetadata(byteStarts);
        file.push_back(m_Damage.endiannessByte.value_or(endianness));
        file.insert(file.end(), metadata.begin(), metadata.end());
        metadataSize = static_cast<uint32_t>(metadata.size() + 1);
        dataOffset = 0;
    }

    std::vector<uint8_t> header;
    ByteSink words(header, true);
    words.PutU32(m_Damage.metadataSize.value_or(metadataSize));
    words.PutU32(m_Damage.fileSize.value_or(static_cast<uint32_t>(file.size())));
    words.PutU32(m_Damage.headerVersion.value_or(m_Layout.version));
    words.PutU32(m_Damage.dataOffset.value_or(dataOffset));
    std::copy(header.begin(), header.end(), file.begin());

    // Cut after the header is filled in, so the header still gives the full size. A length at or
    // beyond the end changes nothing.
    if (m_Damage.truncateTo && *m_Damage.truncateTo < file.size())
        file.resize(*m_Damage.truncateTo);
    return true;
}

bool SerializedFileWriter::WriteFile(const std::string& path) const
{
    std::vector<uint8_t> bytes;
    if (!BuildFile(bytes, path))
        return false;
    // Opening empties a file already there, which is why the build comes first: a file that cannot
    // be built leaves the old one untouched.
    FILE* file = std::fopen(path.c_str(), "wb");
    ORVEL_GUARD(file != nullptr, FormatString("Could not create the serialized file '%s'", path.c_str()), false);
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes what stdio still buffers, so a full disk may show only here; a complete
    // fwrite alone proves nothing.
    const bool closed = std::fclose(file) == 0;
    const bool complete = written == bytes.size() && closed;
    // A cut file would be refused by the reader (or, cut inside an object,
    // read wrongly): none is left behind. Only a regular file is removed;
    // a device written to stays.
    struct stat status;
    if (!complete && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        std::remove(path.c_str());
    ORVEL_GUARD(complete, FormatString("Could not write the serialized file '%s' completely", path.c_str()), false);
    return true;
}
