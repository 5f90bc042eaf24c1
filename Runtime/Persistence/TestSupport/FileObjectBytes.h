#pragma once
// The objects of a serialized file as the persistent manager opened it: each
// object's path id, class and the bytes it was read from, and the file index
// of each file it refers to (in the order of its list of other files, so the
// n-th is local file id n + 1).
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile.h"

namespace TestSupport
{
struct FileObjectBytes
{
    int32_t pathId = 0;
    int16_t classId = 0;
    std::vector<uint8_t> bytes;
};

// False when the manager cannot open the file or its bytes cannot be read.
inline bool ReadFileObjectBytes(PersistentManager& manager, const std::string& path,
                                std::vector<FileObjectBytes>& objects, std::vector<int>& externalFileIndices)
{
    SerializedFile* file = manager.GetSerializedFileForPath(path);
    std::string text;
    if (file == nullptr || !ReadWholeFileToString(text, manager.ResolvePath(path)))
        return false;
    for (const SerializedObjectEntry& entry : file->GetObjects())
    {
        if (size_t(entry.byteStart) + entry.byteSize > text.size())
            return false;
        FileObjectBytes object;
        object.pathId = entry.pathId;
        object.classId = entry.classId;
        object.bytes.assign(text.begin() + entry.byteStart, text.begin() + entry.byteStart + entry.byteSize);
        objects.push_back(std::move(object));
    }
    for (const ExternalReference& external : file->GetExternalReferences())
        externalFileIndices.push_back(manager.PathToIndex(external, false));
    return true;
}
} // namespace TestSupport
