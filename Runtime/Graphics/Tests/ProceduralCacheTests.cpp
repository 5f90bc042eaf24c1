// The procedural output cache: entry folder and file names, reads that
// serve some or all outputs, writes within the cache's room, and damaged
// files treated as misses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Procedural/SubstanceCache.h"
#include "Runtime/Graphics/TestSupport/FakeDownloadCache.h"
#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"

namespace
{
using namespace proceduraltest;

// Fixture with a temporary cache folder and materials that share one hash, so that what one
// material writes a later one can read.
class ProceduralCacheTest : public ProceduralTest
{
protected:
    // The cache is built on the folder's path, so m_CacheRoot has to be declared before m_Cache.
    ProceduralCacheTest() : m_CacheRoot("procedural-cache"), m_Cache(m_CacheRoot.Path()) {}

    // Builds and links a material with three outputs. Repeated calls give separate materials with
    // the same hash and output ids, hence the same folder and files. The tests show behaviour 4
    // using the cache and behaviour 1 leaving it alone.
    ProceduralMaterial& CachingMaterial(int behavior = 4)
    {
        SubstanceArchive& archive = NewArchive();
        ProceduralMaterial& material = NewMaterial(
            &archive, {&NewOutput(kCheckerUid), &NewOutput(kTintedUid), &NewOutput(kNoiseUid)}, behavior);
        const uint8_t hash[16] = {7, 7};
        material.SetHash(hash);
        Link({&material});
        return material;
    }
    // The folder name is the 16 hash bytes printed in decimal without padding: 7 and 7 give "77"
    // and the fourteen zero bytes give fourteen "0" characters.
    std::string Folder() { return m_CacheRoot.Path() + "/77" + std::string(14, '0'); }
    std::string FileOf(uint32_t uid) { return Folder() + "/" + std::to_string(uid) + ".cache"; }
    // A running counter of the kit; tests read it first and compare the difference.
    uint64_t Rendered() { return ptk::GetKitCounters().outputsRendered; }
    // Runs one whole generation: the request is queued, one worker step handles it, and Update
    // then integrates the result. Before Update the outputs do not yet show the new state.
    void Generate(ProceduralMaterial& material)
    {
        System().QueueGeneration(&material);
        RunWorkerSteps(1);
        System().Update(false);
    }

    TestSupport::TempDirectory m_CacheRoot;
    TestSupport::FakeDownloadCache m_Cache;
};

TEST_F(ProceduralCacheTest, FolderAndFileNamesPrintUnsignedDecimals)
{
    const uint8_t hash[16] = {1, 0, 255};
    // 1, 0 and 255 print as "1", "0" and "255", five characters, and thirteen zero bytes follow,
    // which makes the length 18.
    EXPECT_EQ(SubstanceCacheFolder(hash), "10255" + std::string(13, '0'));
    EXPECT_EQ(SubstanceCacheFolder(hash).size(), 18u);
    ProceduralTexture& texture = NewOutput(0);
    // The file name uses the upper 32 bits of the UID. 3000000000 is above the largest signed
    // 32-bit value, so a signed print would come out negative.
    texture.SetSubstanceTextureUID(3000000000ull << 32);
    EXPECT_EQ(SubstanceCacheFileName(texture), "3000000000.cache");
}

TEST_F(ProceduralCacheTest, ARenderIsWrittenOnceAndALaterMaterialReadsItWithoutRendering)
{
    ProceduralMaterial& first = CachingMaterial();
    const uint64_t rendered = Rendered();
    Generate(first);
    EXPECT_EQ(Rendered(), rendered + 3);
    EXPECT_TRUE(first.HasFlags(kProceduralCacheWritten));
    EXPECT_TRUE(RegularFileExists(FileOf(kCheckerUid)));
    // Header, count, and the 4 x 4 chain of 8-bit RGBA (21 texels).
    EXPECT_EQ(FileSizeOfPath(FileOf(kCheckerUid)), 20 + 21 * 4);
    std::vector<std::string> paths;
    ASSERT_TRUE(m_Cache.ReadEntryInfo(Folder(), paths));
    EXPECT_EQ(paths.size(), 3u);

    ProceduralMaterial& second = CachingMaterial();
    ProceduralTexture& checker = *second.GetOutputTextures()[0];
    Generate(second);
    // The counter has not moved since the first material, so all three outputs came from files.
    EXPECT_EQ(Rendered(), rendered + 3);
    EXPECT_EQ(checker.GetState(), ProceduralTexture::kGenerated);
    const std::vector<uint8_t> pixels = UploadsOf(checker).back().data;
    ASSERT_EQ(pixels.size(), 84u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 10}));
    // Two generations ran but the folder was touched once: the first found nothing to read and did
    // not count as a use.
    EXPECT_EQ(m_Cache.touched, std::vector<std::string>{Folder()});
    // Inputs must not stay pending after a generation served from files, even though nothing was
    // rendered.
    for (SubstanceInput& input : second.GetInputs())
        EXPECT_EQ(input.flags & kInputPushPending, 0u);
}

TEST_F(ProceduralCacheTest, TwoOfThreeFilesServeTheirOutputsAndOnlyTheThirdIsRenderedAndWritten)
{
    Generate(CachingMaterial());
    ASSERT_EQ(std::remove(FileOf(kNoiseUid).c_str()), 0);
    ProceduralMaterial& material = CachingMaterial();
    // Taken after the first generation, so the difference covers the second material alone.
    const uint64_t rendered = Rendered();
    Generate(material);
    EXPECT_EQ(Rendered(), rendered + 1);
    EXPECT_TRUE(RegularFileExists(FileOf(kNoiseUid)));
    for (ProceduralTexture* texture : material.GetOutputTextures())
        EXPECT_EQ(texture->GetState(), ProceduralTexture::kGenerated);
    std::vector<std::string> paths;
    ASSERT_TRUE(m_Cache.ReadEntryInfo(Folder(), paths));
    // The entry again lists three paths: the rewritten file is recorded beside the two that were
    // kept, without duplicates.
    EXPECT_EQ(paths.size(), 3u);
}

// An output a material lists twice is read once: a second read would drop
// the first one's pixels without freeing them, or on a failure lose them.
TEST_F(ProceduralCacheTest, AnOutputReadTwiceKeepsItsFirstPixels)
{
    ProceduralMaterial& material = CachingMaterial();
    Generate(material);
    ProceduralTexture& checker = *material.GetOutputTextures()[0];
    // Results are keyed by texture, which is how a second read can tell that the output has
    // already been served.
    std::map<ProceduralTexture*, SubstanceTextureResult> results;
    ASSERT_TRUE(ReadCachedOutput(checker, Folder(), results));
    void* const first = results[&checker].buffer;
    ASSERT_NE(first, nullptr);
    // Even with the file gone the second read answers from what was read.
    ASSERT_EQ(std::remove(FileOf(kCheckerUid).c_str()), 0);
    EXPECT_TRUE(ReadCachedOutput(checker, Folder(), results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[&checker].buffer, first);
    // These results are not handed to the system, so the test has to free the pixel buffers
    // itself.
    for (auto& entry : results)
        SubstanceSystem::OnFree(entry.second.buffer);
}

TEST_F(ProceduralCacheTest, ACacheWithoutRoomWritesNothing)
{
    // One file needs 104 bytes, so a limit of 100 refuses even the first.
    m_Cache.SetLimit(100);
    ProceduralMaterial& material = CachingMaterial();
    Generate(material);
    EXPECT_FALSE(RegularFileExists(FileOf(kCheckerUid)));
    EXPECT_FALSE(material.HasFlags(kProceduralCacheWritten));
    // Room is asked for file by file, and a refusal does not keep the next output from asking.
    EXPECT_EQ(m_Cache.reserved, (std::vector<uint64_t>{104, 104, 104}));
    EXPECT_FALSE(DirectoryExists(Folder()));
}

TEST_F(ProceduralCacheTest, BehaviourOneAndChangedInputsNeitherReadNorWrite)
{
    ProceduralMaterial& plain = CachingMaterial(1);
    Generate(plain);
    EXPECT_FALSE(RegularFileExists(FileOf(kCheckerUid)));
    ProceduralMaterial& changed = CachingMaterial(4);
    SubstanceValue tint;
    tint.scalar[0] = 0.5f;
    // The folder name is made from the hash alone and knows nothing of input values, so pixels
    // made with this tint would sit under the name of the unchanged material.
    changed.SetInputValue("tint", tint);
    EXPECT_TRUE(changed.HasFlags(kProceduralInputsChanged));
    Generate(changed);
    EXPECT_FALSE(RegularFileExists(FileOf(kCheckerUid)));
}

TEST_F(ProceduralCacheTest, AFileWhoseCountDisagreesWithItsRecordIsDroppedAndRendered)
{
    // Writes the three good files once. Each round below damages the checker's file, and the
    // render that follows restores it for the next round.
    Generate(CachingMaterial());
    struct Damage
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // In the file, byte 8 belongs to the width, byte 14 is the level count, bytes 16 to 19 are the
    // pixel byte count and pixels start at 20. The smaller count of 8 comes with a file cut to 28
    // bytes, so count and file length agree and just the comparison with the image's size can
    // reveal the damage.
    const Damage damages[] = {
        {"count larger than the chain", [](std::vector<uint8_t>& b) { const uint32_t n = 0x7FFFFFF0; std::memcpy(&b[16], &n, 4); }},
        {"count smaller than the chain", [](std::vector<uint8_t>& b) { const uint32_t n = 8; std::memcpy(&b[16], &n, 4); b.resize(28); }},
        {"width without pixels", [](std::vector<uint8_t>& b) { b[8] = 200; }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"record only", [](std::vector<uint8_t>& b) { b.resize(10); }},
        // Forty levels of a 4 x 4 image, with the count and pixels the capped chain of them gives.
        {"more mips than the size has", [](std::vector<uint8_t>& b) {
             b[14] = 40;
             // The count is computed for the same forty levels, and the file is resized to match
             // below. Count and length are then consistent, leaving the impossible level count as
             // the thing to reject.
             const uint32_t n = static_cast<uint32_t>(ComputeMipOffset(4, 4, RGBA32, 40));
             std::memcpy(&b[16], &n, 4);
             b.resize(20 + n, 0);
         }},
    };
    for (const Damage& damage : damages)
    {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFileToString(bytes, FileOf(kCheckerUid)));
        std::vector<uint8_t> file(bytes.begin(), bytes.end());
        damage.apply(file);
        ASSERT_TRUE(WriteBufferToNewFile(file.data(), file.size(), FileOf(kCheckerUid)));
        ProceduralMaterial& material = CachingMaterial();
        const uint64_t rendered = Rendered();
        Generate(material);
        // Exactly one render: the damaged file is a miss while the other two outputs are still
        // read from the cache.
        EXPECT_EQ(Rendered(), rendered + 1) << damage.what;
        EXPECT_EQ(material.GetOutputTextures()[0]->GetState(), ProceduralTexture::kGenerated) << damage.what;
        // The damaged file has been replaced by a complete one of 104 bytes.
        EXPECT_EQ(FileSizeOfPath(FileOf(kCheckerUid)), 20 + 21 * 4) << damage.what;
    }
}
TEST_F(ProceduralCacheTest, AnEntryThatIsNotARegularFileIsDroppedAndRenderedWithoutBlocking)
{
    // A kind of file system object to put under the output's name; make returns 0 on success, as
    // mkfifo and mkdir do.
    struct Stand
    {
        const char* what;
        std::function<int(const std::string&)> make;
    };
    // Opening a pipe for reading normally waits until a writer opens it, which is the hang looked
    // for here. A directory can be opened, but reading it as a file fails.
    const Stand stands[] = {
        {"pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600); }},
        {"directory", [](const std::string& path) { return mkdir(path.c_str(), 0700); }},
    };
    Generate(CachingMaterial());
    for (const Stand& stand : stands)
    {
        // This removes a regular file in both rounds, because the render of the first round has
        // put one back in place of the pipe.
        ASSERT_EQ(std::remove(FileOf(kCheckerUid).c_str()), 0) << stand.what;
        ASSERT_EQ(stand.make(FileOf(kCheckerUid)), 0) << stand.what;
        ProceduralMaterial& material = CachingMaterial();
        const uint64_t rendered = Rendered();
        // The generation worker reads the cache itself: a read stuck on the pipe keeps it awake.
        System().QueueGeneration(&material);
        // The wait is bounded, so a blocked read shows up as a failed expectation and not as a
        // test that hangs.
        const bool finished = TestSupport::WaitUntil([&] { return !System().IsWorkerAwake(); });
        EXPECT_TRUE(finished) << stand.what;
        if (!finished)
        {
            // Give a reader stuck on the pipe its end of file so the test can go on.
            const int writer = open(FileOf(kCheckerUid).c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        RunWorkerSteps(1);
        System().Update(false);
        EXPECT_EQ(Rendered(), rendered + 1) << stand.what;
        EXPECT_EQ(material.GetOutputTextures()[0]->GetState(), ProceduralTexture::kGenerated) << stand.what;
        EXPECT_TRUE(RegularFileExists(FileOf(kCheckerUid))) << stand.what;
        EXPECT_EQ(FileSizeOfPath(FileOf(kCheckerUid)), 20 + 21 * 4) << stand.what;
    }
}
TEST_F(ProceduralCacheTest, APipeLeftUnderAnOutputNameWithoutAnEntryIsNotWrittenThroughAndDoesNotBlock)
{
    // The folder exists but records nothing, so the read leaves its files alone and the write meets the pipe.
    ASSERT_EQ(m_Cache.GetFolderPath("77" + std::string(14, '0')), Folder());
    ASSERT_EQ(mkfifo(FileOf(kCheckerUid).c_str(), 0600), 0);
    ProceduralMaterial& material = CachingMaterial();
    System().QueueGeneration(&material);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return !System().IsWorkerAwake(); }));
    // The worker's step on a thread of its own, so that a write stuck on the pipe can be seen and let go.
    std::atomic<bool> stepped{false};
    std::thread step([&] {
        System().ProcessNextRequest();
        stepped = true;
    });
    const bool finished = TestSupport::WaitUntil([&] { return stepped.load(); });
    EXPECT_TRUE(finished);
    if (!finished)
    {
        // Give a writer stuck on the pipe a reader, kept open until the step is done so its writes land.
        const int reader = open(FileOf(kCheckerUid).c_str(), O_RDONLY | O_NONBLOCK);
        TestSupport::WaitUntil([&] { return stepped.load(); });
        if (reader >= 0)
            close(reader);
    }
    // The join comes before Update, so the step has finished with the system and with the captured
    // locals.
    step.join();
    System().Update(false);
    // Failing to store an output does not cost the material its result.
    EXPECT_EQ(material.GetOutputTextures()[0]->GetState(), ProceduralTexture::kGenerated);
    struct stat info;
    // lstat looks at the name itself without opening it, so the check cannot block on a pipe. A
    // nonzero result means that nothing is left under the name.
    EXPECT_NE(lstat(FileOf(kCheckerUid).c_str(), &info), 0) << "the pipe is dropped from the entry";
    EXPECT_EQ(FileSizeOfPath(FileOf(kTintedUid)), 20 + 21 * 4);
    std::vector<std::string> paths;
    ASSERT_TRUE(m_Cache.ReadEntryInfo(Folder(), paths));
    // Compared as sets because the order of the recorded paths does not matter. The checker is
    // absent, while the two outputs written normally are listed.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
              (std::set<std::string>{FileOf(kTintedUid), FileOf(kNoiseUid)}));
}

TEST_F(ProceduralCacheTest, AnOutputSwappedForAPipeWhileBeingReadIsAMissAndNeverBlocks)
{
    ProceduralMaterial& written = CachingMaterial();
    Generate(written);
    ProceduralTexture& texture = *written.GetOutputTextures()[0];
    const std::string path = FileOf(kCheckerUid);
    // The folder lies under the cache root so that hard links and renames stay within one file
    // system.
    const std::string race = m_CacheRoot.Path() + "/race";
    ASSERT_EQ(mkdir(race.c_str(), 0700), 0);
    std::string pristine;
    ASSERT_TRUE(ReadWholeFileToString(pristine, path));
    // A second name for the good file keeps its data alive while renames replace the first name.
    ASSERT_EQ(link(path.c_str(), (race + "/pristine").c_str()), 0);

    // Another process keeps putting a pipe under the name and the file back, while the worker reads.
    std::atomic<bool> done{false};
    // Plain integers suffice: the reader thread writes them and this thread looks at them after
    // the join.
    int served = 0, wrong = 0;
    std::thread reader([&] {
        for (int i = 0; i < 20000; ++i)
        {
            std::map<ProceduralTexture*, SubstanceTextureResult> results;
            // A miss is a valid answer when the pipe is met. What must not happen is a hit with
            // wrong pixels or a read that waits.
            if (!ReadCachedOutput(texture, Folder(), results))
                continue;
            ++served;
            const SubstanceTextureResult& result = results[&texture];
            // The pixels follow the 20 bytes of record and count, so 84 bytes are compared with
            // the copy taken before the race.
            if (std::memcmp(result.buffer, pristine.data() + 20, pristine.size() - 20) != 0)
                ++wrong;
            SubstanceSystem::OnFree(result.buffer);
        }
        done = true;
    });
    std::vector<std::string> pipes;
    bool swapped = true;
    for (int cycle = 0; cycle < 5000 && swapped && !done; ++cycle)
    {
        // Each pipe keeps a second name, so that a reader stuck on it can be let go.
        pipes.push_back(race + "/pipe" + std::to_string(cycle));
        // rename replaces the name in one step, so a reader finds either the pipe or the whole
        // file and no gap between them. Each rename also uses up "next", which frees that name for
        // the following link. The chain stops at the first call that fails.
        swapped = mkfifo(pipes.back().c_str(), 0600) == 0 &&
                  link(pipes.back().c_str(), (race + "/next").c_str()) == 0 &&
                  rename((race + "/next").c_str(), path.c_str()) == 0 &&
                  link((race + "/pristine").c_str(), (race + "/next").c_str()) == 0 &&
                  rename((race + "/next").c_str(), path.c_str()) == 0;
    }
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return done.load(); })) << "a read was left waiting on a pipe";
    // Reached with work to do only if the wait ran out. The pipes are opened again and again
    // because a reader freed from one may get stuck on another.
    while (!done)
    {
        for (const std::string& pipe : pipes)
        {
            const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader.join();
    // Without at least one hit, the count of wrong pixels would prove nothing.
    EXPECT_GT(served, 0);
    EXPECT_EQ(wrong, 0);
}
} // namespace
