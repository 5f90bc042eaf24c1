#pragma once
// The fixture of the reader tests: the engine started with the test classes,
// files opened from memory blocks or from disk, and a capture of the log.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Persistence/TestSupport/PersistenceTestClasses.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace persistence_test
{
// A file opened from memory; the blocks live as long as the file.
struct OpenedFile
{
    explicit OpenedFile(const std::vector<uint8_t>& bytes) : blocks(bytes, SerializedFile::kMemoryBlockSize), size(static_cast<int32_t>(bytes.size())) {}
    ByteBlocks blocks;
    int32_t size;
    SerializedFile file;
    bool opened = false;
};


inline std::vector<uint8_t> Int32Body(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    size_t at = 0;
    for (int32_t value : values)
    {
        std::memcpy(bytes.data() + at, &value, 4);
        at += 4;
    }
    return bytes;
}
} // namespace persistence_test

class SerializedFileTest : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        persistence_test::InstallClassCallbacks();
        CallAllClassRegistrations();
        m_Log.Clear();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }

    std::unique_ptr<persistence_test::OpenedFile> OpenBytes(const std::vector<uint8_t>& bytes, uint32_t options = 0,
                                                            int32_t baseOffset = 0)
    {
        auto opened = std::make_unique<persistence_test::OpenedFile>(bytes);
        opened->opened =
            opened->file.InitializeReadFromMemory("unused", opened->blocks.Blocks(), opened->size, baseOffset, options);
        return opened;
    }
    std::unique_ptr<persistence_test::OpenedFile> Open(const SerializedFileWriter& writer, uint32_t options = 0)
    {
        return OpenBytes(writer.Build(), options);
    }

    // A file on disk, opened through the file cache; its path names it in messages.
    std::string WriteToDisk(const SerializedFileWriter& writer, const std::string& name)
    {
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(writer.WriteFile(path));
        return path;
    }
    bool OpenFromDisk(SerializedFile& file, const std::string& path, uint32_t options = 0, size_t blockSize = 7168)
    {
        return file.InitializeRead(path, ResourceImageGroup(), blockSize, FileCacherRead::kSerializedFileMaxBlockCount,
                                   options, 0);
    }

    // Reads one object on the main thread; the fixture deletes it afterwards.
    Object* Read(SerializedFile& file, int32_t pathId, InstanceID instanceId = 0, bool persistent = true)
    {
        Object* object = nullptr;
        bool typeTreeChanged = true;
        file.ReadObject(pathId, instanceId, kCreateOnMainThread, persistent, &typeTreeChanged, &object);
        if (object != nullptr)
        {
            EXPECT_FALSE(typeTreeChanged);
            m_Objects.push_back(object);
        }
        return object;
    }

    TestSupport::LogCapture m_Log;
    TestSupport::TempDirectory m_Folder{"serialized-file"};
    std::vector<Object*> m_Objects;
};
