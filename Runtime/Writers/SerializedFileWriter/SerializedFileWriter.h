#pragma once
// Writes serialized data files for tests and demo data (the player itself
// never writes one): the 20-byte big-endian header, the metadata of format
// version 9 (after the header) or of the older versions (at the end of the
// file), little- or big-endian, 4- or 8-byte path ids, and the object data.
// The damage switches produce each malformed file the reader must refuse.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Object;

struct SerializedFileWriterObject
{
    int64_t pathId = 0;
    int16_t classId = 0;
    int32_t typeId = 0;
    uint16_t destroyed = 0;
    // The object's body, written as is (a big-endian file gets it unswapped).
    std::vector<uint8_t> data;
    // Table values written in place of the true ones.
    std::optional<uint32_t> byteStartOverride;
    std::optional<uint32_t> byteSizeOverride;
};

struct SerializedFileWriterExternal
{
    std::string leadingString;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
    std::string path;
};

struct SerializedFileLayout
{
    uint32_t version = 9;
    bool bigEndian = false;
    bool longPathIds = false;
    // Unset: the engine's own version string.
    std::optional<std::string> versionString;
    int32_t targetPlatform = 9;
    // Written as the type-tree count; `typeTreeBytes` follow it unparsed.
    uint32_t typeTreeCount = 0;
    std::vector<uint8_t> typeTreeBytes;
    std::string userString;
};

// Each switch replaces one value of an otherwise well-formed file.
struct SerializedFileDamage
{
    std::optional<uint32_t> metadataSize;
    std::optional<uint32_t> fileSize;
    std::optional<uint32_t> headerVersion;
    std::optional<uint32_t> dataOffset;
    // The header's byte (version 9) or the metadata's first byte (older versions).
    std::optional<uint8_t> endiannessByte;
    std::optional<int32_t> objectCount;
    std::optional<int32_t> externalCount;
    // Leaves the object table in the order the objects were added instead of sorting it.
    bool keepObjectOrder = false;
    // Drops this many bytes from the end of the metadata proper (the sizes are computed after).
    size_t metadataBytesDropped = 0;
    // Cuts the finished file to this many bytes.
    std::optional<size_t> truncateTo;
};

// The sizes and offsets of a file about to be built, counted in 64 bits so
// that none has wrapped before it is checked.
struct SerializedFileExtents
{
    uint64_t metadataSize = 0; // as the header gives it
    uint64_t dataOffset = 0;
    uint64_t fileSize = 0;
    uint64_t externalCount = 0;
    // Each object's start, counted from the file's start, and its size.
    std::vector<std::pair<uint64_t, uint64_t>> objects;
};

// Whether the format's 32-bit fields hold a file of these extents: the
// reader takes object starts, object sizes and the counts as signed values,
// the header's sizes and data offset as unsigned ones (a metadata size of
// 0xFFFFFFFF excepted). Logs the first value that does not fit, naming `file`.
bool SerializedFileExtentsFit(const SerializedFileExtents& extents, const std::string& file);

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(SerializedFileLayout layout = {}) : m_Layout(std::move(layout)) {}

    // Adds an object with a raw body; the type id is the class id.
    SerializedFileWriterObject& AddObject(int64_t pathId, int16_t classId, std::vector<uint8_t> data);
    // Adds an object whose body is written by its class's own write transfer.
    // When that body cannot be written, the file is not built either.
    SerializedFileWriterObject& AddObject(int64_t pathId, Object& object);
    void AddExternal(SerializedFileWriterExternal external) { m_Externals.push_back(std::move(external)); }

    SerializedFileDamage& Damage() { return m_Damage; }
    const SerializedFileLayout& Layout() const { return m_Layout; }

    // Empty, with a logged error, when the format cannot describe the file
    // (an object body that could not be written, or sizes beyond its fields).
    std::vector<uint8_t> Build() const;
    // False, with a logged error, when the file cannot be built or written
    // completely; nothing is written for a file that cannot be built.
    bool WriteFile(const std::string& path) const;

    // The object data begins on a multiple of this in version 9 files, and
    // every object's data on a multiple of kObjectAlignment.
    enum { kDataAlignment = 16, kObjectAlignment = 8 };

private:
    bool BuildFile(std::vector<uint8_t>& file, const std::string& name) const;
    std::vector<uint8_t> BuildMetadata(const std::vector<uint32_t>& byteStarts) const;

    SerializedFileLayout m_Layout;
    SerializedFileDamage m_Damage;
    std::vector<SerializedFileWriterObject> m_Objects;
    std::vector<SerializedFileWriterExternal> m_Externals;
    bool m_ObjectBodyFailed = false;
};

// An object's body as its class writes it into a serialized file. False, with
// a logged error and `body` empty, when the class's data cannot be written in
// the serialized form or is too large for one object of a file.
bool WriteObjectBody(Object& object, std::vector<uint8_t>& body);
// The same, empty when it cannot be written.
std::vector<uint8_t> WriteObjectBody(Object& object);
