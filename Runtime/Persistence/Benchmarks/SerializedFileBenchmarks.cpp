/*
 * Measures what parsing and object creation cost on top of plain file input. A file written once,
 * on first use, is shared by all iterations; each one loads it through a new SerializedFile, then
 * reads it into a ready buffer, and deletes the objects after the last time stamp. Failed set-up,
 * opening or plain reading aborts the process, so such a failure yields no figures.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Persistence/TestSupport/PersistenceTestClasses.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

// Loading a file of 10,000 small objects (opening it, then creating and
// reading every object) against reading the same file's bytes with one read
// call. Both are timed alternately in one run on the thread's CPU clock;
// "ratio" is the load over the read. Deleting the loaded objects between
// iterations is not timed.

namespace
{
const int kObjectCount = 10000;

struct ObjectFile
{
    ObjectFile()
    {
        // The runtime comes up first, then the test classes' callbacks are installed, and just
        // then are the registrations run, so that they include the test classes.
        RuntimeInitialize();
        persistence_test::InstallClassCallbacks();
        CallAllClassRegistrations();

        // Has to be a writable array, because mkstemp replaces the X characters with the name it
        // chose. The descriptor is closed at once, since the file is written later by path.
        char pattern[] = "/tmp/serialized-file-benchmark-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        path = pattern;
        SerializedFileWriter writer;
        for (int i = 0; i < kObjectCount; ++i)
        {
            // Twelve bytes per object, in the machine's own byte order: object 2 holds 2, 6, -2.
            // Its path id is 3, as ids start at 1.
            const int32_t values[3] = {i, i * 3, -i};
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
            writer.AddObject(i + 1, persistence_test::TestTriple::kClassID, std::vector<uint8_t>(bytes, bytes + sizeof(values)));
        }
        // Sizes the buffer of the plain read, which insists on getting exactly this many bytes.
        size = writer.Build().size();
        if (!writer.WriteFile(path))
            std::abort();
    }
    ~ObjectFile() { unlink(path.c_str()); }

    std::string path;
    size_t size = 0;
};

ObjectFile& File()
{
    static ObjectFile file;
    return file;
}

void LoadEveryObject(const std::string& path, std::vector<Object*>& objects)
{
    // Local to the call, so opening and closing the file both fall inside the timed load. The
    // objects outlive it and belong to the caller.
    SerializedFile file;
    if (!file.InitializeRead(path, ResourceImageGroup(), FileCacherRead::kSerializedFileBlockSize,
                             FileCacherRead::kSerializedFileMaxBlockCount, 0, 0))
        std::abort();
    for (const SerializedObjectEntry& entry : file.GetObjects())
    {
        Object* object = nullptr;
        file.ReadObject(entry.pathId, 0, kCreateOnMainThread, true, nullptr, &object);
        objects.push_back(object);
    }
}

void ReadInOneCall(const std::string& path, std::vector<uint8_t>& buffer)
{
    const int fd = open(path.c_str(), O_RDONLY);
    // A failed open needs no test of its own: read then returns -1, which never matches the
    // buffer's size.
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    close(fd);
    if (got != static_cast<ssize_t>(buffer.size()))
        std::abort();
    benchmark::DoNotOptimize(buffer.data());
}

void BM_Load10000Objects_VsOneRead(benchmark::State& state)
{
    ObjectFile& file = File();
    std::vector<uint8_t> buffer(file.size);
    std::vector<Object*> objects;
    // Reserved ahead, like the buffer, so that growing the vector is not charged to the load.
    objects.reserve(kObjectCount);
    TestSupport::BaselineTimes times;
    for (auto _ : state)
    {
        const double start = TestSupport::ThreadSeconds();
        LoadEveryObject(file.path, objects);
        // Ends the load and starts the read, so the two intervals touch without overlapping.
        const double middle = TestSupport::ThreadSeconds();
        ReadInOneCall(file.path, buffer);
        const double end = TestSupport::ThreadSeconds();
        state.SetIterationTime(middle - start);
        times.measured += middle - start;
        times.baseline += end - middle;
        for (Object* object : objects)
            DeleteObject(object);
        objects.clear();
    }
    TestSupport::ReportAgainstBaseline(state, times, 1, 1e6, "load_us", "read_us");
    state.counters["file_kb"] = static_cast<double>(file.size) / 1024.0;
}
// Manual time makes the library report the load interval passed to SetIterationTime, leaving out
// the plain read and the deletions.
BENCHMARK(BM_Load10000Objects_VsOneRead)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
