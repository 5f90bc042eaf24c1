/*
 * Checks the engine's file layer against a real file system: path resolution, opening with
 * retries, positioned reads and writes, and the helpers that treat a file as a whole. Each test
 * gets its own temporary folder and a log capture, so it can assert both the result and which
 * errors were logged. Waiting is tested by swapping the sleep for a recorder. Cases that could
 * hang or exhaust memory run in a forked child, whose exit code carries the verdict back.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/Files/Directory.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RecordingSleeper.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Uses the steady clock, which does not jump when the system time is adjusted.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh temporary folder per test and a log that records errors.
class FileTest : public ::testing::Test
{
protected:
    // An empty path means there is no temporary folder; the fatal check then skips the test body.
    void SetUp() override { ASSERT_FALSE(m_Temp.Path().empty()); }
    // The base directory outlives a test, so it is reset here or later tests would resolve
    // relative paths against it.
    void TearDown() override { ClearBaseDirectory(); }
    std::string PathOf(const char* name) const { return m_Temp.File(name); }
    std::vector<std::string> LoggedErrors() const { return m_Log.Errors(); }
    // Returns the path even if writing failed; the failed expectation marks the test but does not
    // stop it.
    std::string MakeFile(const char* name, const std::string& content) const
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(WriteBufferToNewFile(content.data(), content.size(), path));
        return path;
    }

    // Declared before the log capture, so it is constructed before it and destroyed after it.
    TestSupport::TempDirectory m_Temp{"orvel-file"};
    TestSupport::LogCapture m_Log;
};

TEST_F(FileTest, MakeAbsolutePathJoinsRelativePathsToTheBaseDirectory)
{
    // Without a base directory a relative path stays as it is, and so does an empty one.
    EXPECT_EQ(MakeAbsolutePath("sub/x"), "sub/x");
    EXPECT_EQ(MakeAbsolutePath(""), "");
    SetBaseDirectory("/data");
    // An empty path stands for the base directory itself, with no slash added.
    EXPECT_EQ(MakeAbsolutePath(""), "/data");
    EXPECT_EQ(MakeAbsolutePath("/var/x"), "/var/x");
    EXPECT_EQ(MakeAbsolutePath("sub/x"), "/data/sub/x");
    // A base that already ends in a slash must not produce a double one.
    SetBaseDirectory("/data/");
    EXPECT_EQ(MakeAbsolutePath("sub/x"), "/data/sub/x");
    ClearBaseDirectory();
    EXPECT_EQ(GetBaseDirectory(), "");
    EXPECT_EQ(MakeAbsolutePath("sub/x"), "sub/x");
}

// The engine's shutdown is its process-exit path: it runs once per process.
class FileEngineShutdownIsolatedTest : public FileTest
{
};

TEST_F(FileEngineShutdownIsolatedTest, EngineShutdownClearsTheBaseDirectory)
{
    // The runtime has to be up before its cleanup can run. The check in between proves that the
    // base was set, so the empty result afterwards comes from the cleanup.
    RuntimeInitialize();
    SetBaseDirectory(m_Temp.Path());
    EXPECT_EQ(MakeAbsolutePath("x"), PathOf("x"));
    RuntimeCleanupAtExit();
    EXPECT_EQ(GetBaseDirectory(), "");
    EXPECT_EQ(MakeAbsolutePath("x"), "x");
}

TEST_F(FileTest, RelativePathsOfEveryCallUseTheBaseDirectory)
{
    SetBaseDirectory(m_Temp.Path());
    ASSERT_TRUE(WriteBufferToNewFile("hello", 5, "rel.txt"));
    EXPECT_TRUE(RegularFileExists(PathOf("rel.txt")));
    EXPECT_TRUE(RegularFileExists("rel.txt"));
    EXPECT_EQ(FileSizeOfPath("rel.txt"), 5);
    std::string content;
    EXPECT_TRUE(ReadWholeFileToString(content, "rel.txt"));
    EXPECT_EQ(content, "hello");
    File file;
    ASSERT_TRUE(file.Open("rel.txt", kFileRead, kFileFlagNone));
    // The object keeps the path as the caller gave it, not the resolved one, and forgets it on
    // closing.
    EXPECT_EQ(file.GetPath(), "rel.txt");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetPath(), "");
}

TEST_F(FileTest, FailedOpenIsLoggedUnlessSilent)
{
    const std::string missing = PathOf("missing");
    File file;
    EXPECT_FALSE(file.Open(missing, kFileRead, kFileFlagNone));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{"Failed to open file at path: " + missing});

    EXPECT_FALSE(file.Open(missing, kFileRead, kFileFlagSilent));
    // Still one entry, the one from the first open: the silent attempt added none.
    EXPECT_EQ(LoggedErrors().size(), 1u);
}

TEST_F(FileTest, RetriedOpenMakesFiveAttemptsAFifthOfASecondApart)
{
    const std::string missing = PathOf("missing");
    struct Case
    {
        int flags;
        size_t errors;
    };
    for (const Case& c : {Case{kFileFlagRetry, 1}, Case{kFileFlagRetry | kFileFlagSilent, 0}})
    {
        m_Log.Clear();
        // Takes the place of the real sleep while it exists. A new one for each case starts with
        // an empty list of requests.
        TestSupport::RecordingSleeper sleeper;
        File file;
        EXPECT_FALSE(file.Open(missing, kFileRead, c.flags));
        // Four sleeps of 0.2 seconds between the five attempts, and no fifth.
        const std::vector<timespec> sleeps = sleeper.Requests();
        ASSERT_EQ(sleeps.size(), 4u);
        for (const timespec& sleep : sleeps)
        {
            EXPECT_EQ(sleep.tv_sec, 0);
            EXPECT_EQ(sleep.tv_nsec, 200000000);
        }
        // The error comes once after the last attempt, not once per attempt, and not at all with
        // the silent flag.
        EXPECT_EQ(LoggedErrors().size(), c.errors);
    }
}

TEST_F(FileTest, AnOpenWithoutRetryNeverSleeps)
{
    TestSupport::RecordingSleeper sleeper;
    File file;
    EXPECT_FALSE(file.Open(PathOf("missing"), kFileRead, kFileFlagSilent));
    EXPECT_TRUE(sleeper.Requests().empty());
}

TEST_F(FileTest, RetriedOpenSucceedsWhenTheFileAppearsInTime)
{
    // The file shows up during the second wait, as if written meanwhile.
    const std::string late = PathOf("late");
    TestSupport::RecordingSleeper sleeper([&](int sleepIndex) {
        // Indices start at 0, so this is the second wait. Attempts one and two fail, the third
        // finds the file, and two sleeps are recorded.
        if (sleepIndex == 1)
        {
            EXPECT_TRUE(WriteBufferToNewFile("", 0, late));
        }
    });
    File file;
    EXPECT_TRUE(file.Open(late, kFileRead, kFileFlagRetry));
    EXPECT_EQ(sleeper.Requests().size(), 2u);
    EXPECT_TRUE(file.Close());
    // Failed attempts before a successful one leave no trace in the log.
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(FileTest, RetriedOpenWaitsWithTheRealSleepByDefault)
{
    // Without a stand-in the four waits are real: at least 0.8 seconds pass.
    const auto start = std::chrono::steady_clock::now();
    File file;
    EXPECT_FALSE(file.Open(PathOf("missing"), kFileRead, kFileFlagRetry | kFileFlagSilent));
    // Four waits of 0.2 seconds make 0.8; the bound is slightly lower to allow for clock rounding.
    EXPECT_GE(SecondsSince(start), 0.79);
}

TEST_F(FileTest, AppendModeStartsAtTheEnd)
{
    const std::string path = MakeFile("hundred", std::string(100, 'a'));
    File file;
    ASSERT_TRUE(file.Open(path, kFileAppend, kFileFlagNone));
    // The tracked position starts at the file's size and not at 0, so it agrees with where
    // appended bytes land.
    EXPECT_EQ(file.GetPosition(), 100);
    EXPECT_TRUE(file.Write("bc", 2));
    EXPECT_EQ(file.GetPosition(), 102);
    EXPECT_TRUE(file.Close());
    std::string content;
    ASSERT_TRUE(ReadWholeFileToString(content, path));
    EXPECT_EQ(content, std::string(100, 'a') + "bc");
}

TEST_F(FileTest, ShortReadAtTheEndAdvancesByWhatWasRead)
{
    const std::string path = MakeFile("hundred", std::string(100, 'x'));
    File file;
    ASSERT_TRUE(file.Open(path, kFileRead, kFileFlagNone));
    char buffer[100];
    // From offset 60 of 100 bytes just 40 are left, so 40 is returned and the position becomes 60
    // + 40 = 100.
    EXPECT_EQ(file.ReadAt(60, buffer, 100), 40u);
    EXPECT_EQ(file.GetPosition(), 100);
    EXPECT_EQ(file.Read(buffer, 10), 0u);
    EXPECT_EQ(file.GetPosition(), 100);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, PositionedCallsSeekOnlyWhenTheOffsetDiffers)
{
    const std::string path = MakeFile("digits", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(path, kFileRead, kFileFlagNone));
    // One byte more than is read, and zeroed, so that two characters always form a terminated
    // string.
    char buffer[3] = {};
    ASSERT_EQ(file.ReadAt(0, buffer, 2), 2u);
    EXPECT_STREQ(buffer, "01");

    // Move the stream behind the object's back: a read at the tracked
    // position does not seek, so it reads where the stream is.
    ASSERT_EQ(fseeko(file.GetHandle(), 5, SEEK_SET), 0);
    // The tracked position is 2 and so is the offset, so no seek happens and the bytes come from
    // 5, where the stream was moved.
    ASSERT_EQ(file.ReadAt(2, buffer, 2), 2u);
    EXPECT_STREQ(buffer, "56");

    // After a failure the position is unknown and the next call seeks.
    EXPECT_EQ(file.ReadAt(-1, buffer, 2), 0u);
    EXPECT_EQ(file.GetPosition(), -1);
    ASSERT_EQ(fseeko(file.GetHandle(), 5, SEEK_SET), 0);
    // The tracked position is -1 after the failure, so offset 4 differs, the seek happens and the
    // stray move to 5 has no effect.
    ASSERT_EQ(file.ReadAt(4, buffer, 2), 2u);
    EXPECT_STREQ(buffer, "45");
    EXPECT_EQ(file.GetPosition(), 6);
    EXPECT_TRUE(file.Close());
}

// A bad offset fails however often it is repeated: it never reads or
// writes where the stream happens to be.
TEST_F(FileTest, NegativeOffsetsFailEvenAfterAFailure)
{
    const std::string path = MakeFile("digits", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(path, kFileReadWrite, kFileFlagNone));
    char buffer[3] = {};
    // The second round matters most: the tracked position is then -1, equal to the requested
    // offset, and a bare comparison would skip the seek and use the stream as it stands.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(file.ReadAt(-1, buffer, 2), 0u);
        EXPECT_EQ(file.GetPosition(), -1);
        EXPECT_FALSE(file.WriteAt(-1, "AB", 2));
        EXPECT_EQ(file.GetPosition(), -1);
    }
    // No failed read may have touched the buffer.
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(file.Close());
    std::string content;
    ASSERT_TRUE(ReadWholeFileToString(content, path));
    EXPECT_EQ(content, "0123456789");
}

TEST_F(FileTest, ReadingAndWritingMayAlternate)
{
    const std::string path = MakeFile("digits", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(path, kFileReadWrite, kFileFlagNone));
    char buffer[3] = {};
    EXPECT_TRUE(file.WriteAt(0, "AB", 2));
    // The offset equals the tracked position, yet C streams need a flush or reposition between
    // writing and reading. Skipping the seek on equal offsets must therefore not apply when the
    // direction changes.
    ASSERT_EQ(file.ReadAt(2, buffer, 2), 2u);
    EXPECT_STREQ(buffer, "23");
    EXPECT_TRUE(file.WriteAt(4, "CD", 2));
    EXPECT_TRUE(file.Write("E", 1));
    // The writes at 4 and 6 leave the position at 7, so this read gives "78" and the digits 2, 3
    // and 7 to 9 survive in the file.
    ASSERT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_STREQ(buffer, "78");
    EXPECT_TRUE(file.Close());
    std::string content;
    ASSERT_TRUE(ReadWholeFileToString(content, path));
    EXPECT_EQ(content, "AB23CDE789");
}

TEST_F(FileTest, CallsOnAClosedFileAreLogged)
{
    File file;
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.ReadAt(0, buffer, 4), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    // Closing a file that is not open counts as success and logs nothing, so four errors remain,
    // in the order of the calls.
    EXPECT_TRUE(file.Close());
    const std::vector<std::string> expected = {
        "Reading failed because the file was not opened", "Reading failed because the file was not opened",
        "Writing failed because the file was not opened", "Writing failed because the file was not opened"};
    EXPECT_EQ(LoggedErrors(), expected);
}

TEST_F(FileTest, WritingToAReadOnlyStreamFails)
{
    const std::string path = MakeFile("digits", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(path, kFileRead, kFileFlagNone));
    EXPECT_FALSE(file.WriteAt(3, "x", 1));
    // A failed write leaves the position unknown, just as a failed read does.
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_TRUE(file.Close());
}

// Data that cannot reach the disk must never be reported as written.
TEST_F(FileTest, CloseReportsDataThatCouldNotBeWritten)
{
    File file;
    // This Linux device accepts an open but fails each write that reaches it with "no space left".
    ASSERT_TRUE(file.Open("/dev/full", kFileWrite, kFileFlagNone));
    EXPECT_TRUE(file.Write("buffered", 8));  // still in the stream's buffer
    // Closing flushes the buffer, and this is where the failure first shows. The file counts as
    // closed all the same.
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(LoggedErrors(), std::vector<std::string>{"Closing file /dev/full"});

    // The helper has to take the result of closing into account, since four bytes would fit into
    // the buffer without an error.
    EXPECT_FALSE(WriteBufferToNewFile("data", 4, "/dev/full"));
    EXPECT_TRUE(WriteBufferToNewFile("data", 4, PathOf("ok")));
}

TEST_F(FileTest, PositionsBeyondFourGigabytes)
{
    const int64_t size = 5LL << 30;
    // Beyond 2^32, so an offset cut to 32 bits would land near 0.5 GiB. It is below the file's
    // size, so the write does not extend the file.
    const int64_t offset = (9LL << 29) + 7;  // 4.5 GiB and a bit
    const std::string path = MakeFile("sparse", "");
    // Sets the length without writing data, so the 5 GiB are a hole that takes next to no disk
    // space.
    ASSERT_EQ(truncate(path.c_str(), size), 0) << std::strerror(errno);
    EXPECT_EQ(FileSizeOfPath(path), size);

    File file;
    ASSERT_TRUE(file.Open(path, kFileReadWrite, kFileFlagNone));
    EXPECT_TRUE(file.WriteAt(offset, "xyz", 3));
    EXPECT_EQ(file.GetPosition(), offset + 3);
    char buffer[4] = {};
    EXPECT_EQ(file.ReadAt(offset, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(file.GetPosition(), offset + 3);
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.Open(path, kFileAppend, kFileFlagNone));
    EXPECT_EQ(file.GetPosition(), size);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, OpeningAgainClosesTheFirstFile)
{
    const std::string a = MakeFile("a", "first");
    const std::string b = MakeFile("b", "second");
    File file;
    ASSERT_TRUE(file.Open(a, kFileRead, kFileFlagNone));
    char buffer[8] = {};
    // Moves the position to 3, so that the 0 expected after the second open shows a reset.
    file.Read(buffer, 3);
    ASSERT_TRUE(file.Open(b, kFileRead, kFileFlagNone));
    EXPECT_EQ(file.GetPosition(), 0);
    EXPECT_EQ(file.GetPath(), b);
    EXPECT_EQ(file.Read(buffer, 6), 6u);
    // Six characters fill the first six of eight zeroed bytes, which leaves a terminator behind
    // them.
    EXPECT_STREQ(buffer, "second");
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, OnlyTheFourAccessModesAreAccepted)
{
    const std::string path = MakeFile("a", "x");
    // The values just below and just above the valid range; each is refused with a null stream and
    // one logged error.
    for (int mode : {-1, 4})
        EXPECT_EQ(OpenStdioFile(path, mode), nullptr) << mode;
    EXPECT_EQ(LoggedErrors().size(), 2u);
    File file;
    EXPECT_FALSE(file.Open(path, 7, kFileFlagSilent));
    for (int mode : {kFileRead, kFileWrite, kFileReadWrite, kFileAppend})
    {
        FILE* stream = OpenStdioFile(path, mode);
        EXPECT_NE(stream, nullptr) << mode;
        // The returned stream belongs to the caller, who has to close it.
        if (stream != nullptr)
            std::fclose(stream);
    }
}

// A directory opens for reading but holds no bytes: the whole-file helpers
// treat it like a file that cannot be opened.
TEST_F(FileTest, WholeFileHelpersRefuseDirectories)
{
    const std::string directory = PathOf("folder");
    ASSERT_TRUE(MakeDirectory(directory));

    EXPECT_EQ(FileSizeOfPath(directory), 0);
    char prefix[5] = "keep";
    EXPECT_FALSE(ReadFilePrefix(directory, prefix, 4));
    EXPECT_STREQ(prefix, "keep");
    std::string content = "keep";
    EXPECT_FALSE(ReadWholeFileToString(content, directory));
    EXPECT_EQ(content, "keep");
    // Directories are refused quietly, unlike the special files tested below, which log an error
    // for each call.
    EXPECT_TRUE(LoggedErrors().empty());
}

// Runs `check` in a child killed after a few seconds: its exit code, or -1
// when it did not finish (or crashed).
template<class Check>
int ExitCodeInChild(Check check)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // If the check hangs, the alarm signal ends the child; that is not a normal exit, so the
        // parent returns -1 and does not wait forever.
        alarm(10);
        // Leaves without running destructors or exit handlers, so the child does not tear down the
        // fixture or flush stream buffers it inherited from the parent.
        _exit(check());
    }
    int status = 0;
    // The status is meaningful after a successful fork and wait, and the exit code after a normal
    // exit, so the tests run in this order.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A pipe without a writer would block the open forever and a device never
// ends: neither is a file to read whole, and each is refused with an error.
TEST_F(FileTest, WholeFileHelpersRefuseSpecialFiles)
{
    const std::string fifo = PathOf("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")})
    {
        SCOPED_TRACE(path);
        // Expectations that fail in the child would not reach the parent's results, so all
        // findings are folded into one exit code.
        const int refused = ExitCodeInChild([&] {
            TestSupport::LogCapture log;
            char prefix[5] = "keep";
            std::string content = "keep";
            // The chain stops at the first helper that accepts the path. Three logged errors
            // therefore also show that all three were called and refused.
            const bool allRefused = FileSizeOfPath(path) == 0 && !ReadFilePrefix(path, prefix, 4) &&
                                    !ReadWholeFileToString(content, path);
            const bool untouched = std::string(prefix) == "keep" && content == "keep";
            const std::vector<std::string> errors = log.Errors();
            const bool logged = errors.size() == 3 && errors[0].find(path) != std::string::npos;
            return allRefused && untouched && logged ? 0 : 1;
        });
        EXPECT_EQ(refused, 0) << "1: not refused or not logged, -1: hung or crashed";
    }
}

// True when a block of `bytes` is granted (memory overcommitted without
// limit): a file that large could then be read, page by page, until killed.
bool MachineLendsMemoryItDoesNotHave(size_t bytes)
{
    void* block = std::malloc(bytes);
    std::free(block);
    return block != nullptr;
}

// A file larger than the memory that can be had fails with an error and
// leaves the string as it was.
TEST_F(FileTest, ReadingAFileTooLargeForMemoryFails)
{
    // 2^42 bytes are 4 TiB. Where such a block is granted, the read could not be expected to fail,
    // so the test is skipped.
    if (MachineLendsMemoryItDoesNotHave(size_t(1) << 42))
        GTEST_SKIP() << "this machine grants a 4 TB block: the reader would have it";
    const std::string huge = MakeFile("huge", "");
    ASSERT_EQ(truncate(huge.c_str(), int64_t(1) << 42), 0);  // sparse: takes no disk space
    // The size is reported without reading the content, so even this file is answered at once.
    EXPECT_EQ(FileSizeOfPath(huge), int64_t(1) << 42);
    const int result = ExitCodeInChild([&] {
        TestSupport::LogCapture log;
        std::string content = "keep";
        const bool failed = !ReadWholeFileToString(content, huge);
        // Success needs all three: the read failed, the string kept its old text and something was
        // logged.
        return failed && content == "keep" && !log.Errors().empty() ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "1: read or not logged, -1: hung or crashed";
}

TEST_F(FileTest, WholeFileHelpers)
{
    const std::string path = MakeFile("ten", "0123456789");
    const std::string empty = MakeFile("empty", "");
    const std::string missing = PathOf("missing");

    EXPECT_EQ(FileSizeOfPath(path), 10);
    EXPECT_EQ(FileSizeOfPath(empty), 0);
    // A missing file and an empty one both give 0, so the size alone cannot tell them apart.
    EXPECT_EQ(FileSizeOfPath(missing), 0);

    char prefix[11] = "untouched!";
    // Asking for 11 bytes of a 10-byte file fails as a whole; no partial prefix is written to the
    // buffer.
    EXPECT_FALSE(ReadFilePrefix(path, prefix, 11));
    EXPECT_STREQ(prefix, "untouched!");
    EXPECT_TRUE(ReadFilePrefix(path, prefix, 10));
    EXPECT_EQ(std::string(prefix, 10), "0123456789");
    EXPECT_FALSE(ReadFilePrefix(missing, prefix, 1));

    std::string content = "keep";
    EXPECT_FALSE(ReadWholeFileToString(content, missing));
    EXPECT_EQ(content, "keep");
    // An empty file is a successful read that empties the string, whereas the missing file above
    // left it alone.
    EXPECT_TRUE(ReadWholeFileToString(content, empty));
    EXPECT_EQ(content, "");
    EXPECT_TRUE(ReadWholeFileToString(content, path));
    EXPECT_EQ(content, "0123456789");

    // A new file truncates an old one.
    ASSERT_TRUE(WriteBufferToNewFile("ab", 2, path));
    EXPECT_EQ(FileSizeOfPath(path), 2);
    // None of the refusals above is logged: a missing or too short file is reported by the return
    // value.
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(FileTest, ExistenceTestsTellFilesFromDirectories)
{
    const std::string file = MakeFile("f", "x");
    EXPECT_TRUE(RegularFileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_TRUE(DirectoryExists(m_Temp.Path()));
    // The two tests exclude each other: an existing directory is not a regular file, and a missing
    // path is neither.
    EXPECT_FALSE(RegularFileExists(m_Temp.Path()));
    EXPECT_FALSE(RegularFileExists(PathOf("missing")));
    EXPECT_FALSE(DirectoryExists(PathOf("missing")));
}
} // namespace
