// The escaped text form of property dictionaries and the atomic file writer.
#include <fstream>
#include <gtest/gtest.h>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <dirent.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/Foundation/Tests/ScratchFolder.h"

using foundation_test::ScratchFolder;

namespace
{
PropertyDictionary RoundTrip(const PropertyDictionary& dictionary)
{
    PropertyDictionary back;
    size_t badLines = 99;
    EXPECT_TRUE(DecodePropertyDictionary(EncodePropertyDictionary(dictionary), back, badLines));
    EXPECT_EQ(badLines, 0u);
    return back;
}

std::string ReadFile(const std::string& path)
{
    std::string contents;
    bool missing = false;
    std::string error;
    EXPECT_TRUE(ReadWholeFile(path, contents, missing, error)) << error;
    return contents;
}

PropertyDictionary ReadDictionary(const std::string& path)
{
    PropertyDictionary dictionary;
    size_t badLines = 0;
    EXPECT_TRUE(DecodePropertyDictionary(ReadFile(path), dictionary, badLines)) << "bad lines: " << badLines;
    return dictionary;
}
} // namespace

TEST(PropertyFile, EveryKindOfValueComesBackExactly)
{
    const PropertyDictionary dictionary = {
        {"int", PropertyValue::Integer(-9223372036854775807LL - 1)},
        {"big", PropertyValue::Integer(9223372036854775807LL)},
        {"float", PropertyValue::Float(0.1F)},
        {"tiny", PropertyValue::Float(std::numeric_limits<float>::denorm_min())},
        {"double", PropertyValue::Double(-1.0 / 3.0)},
        {"infinite", PropertyValue::Double(std::numeric_limits<double>::infinity())},
        {"yes", PropertyValue::Bool(true)},
        {"no", PropertyValue::Bool(false)},
        {"empty", PropertyValue::String("")},
        {"", PropertyValue::String("value under the empty key")},
        {"utf8 \xC3\xA9 key", PropertyValue::String("caf\xC3\xA9 100% \t tab")},
        {"list", PropertyValue::StringList({"a b", "", "%20", "last"})},
        {"no items", PropertyValue::StringList({})},
    };
    EXPECT_EQ(RoundTrip(dictionary), dictionary);
}

// NaN has no value to compare; its sign, which the writer spells out as
// "-nan", must come back with it.
TEST(PropertyFile, TheSignOfANotANumberComesBack)
{
    const PropertyDictionary dictionary = {
        {"float", PropertyValue::Float(-std::numeric_limits<float>::quiet_NaN())},
        {"double", PropertyValue::Double(-std::numeric_limits<double>::quiet_NaN())},
        {"positive", PropertyValue::Double(std::numeric_limits<double>::quiet_NaN())},
    };
    const PropertyDictionary back = RoundTrip(dictionary);
    ASSERT_EQ(back.size(), dictionary.size());
    for (const auto& [key, value] : dictionary)
    {
        const PropertyValue& read = back.at(key);
        EXPECT_EQ(read.kind, value.kind) << key;
        EXPECT_TRUE(std::isnan(read.number)) << key;
        EXPECT_EQ(std::signbit(read.number), std::signbit(value.number)) << key;
    }
}

TEST(PropertyFile, NewlinesInKeysAndValuesCannotForgeEntries)
{
    // A value written by a script holding a line of the format itself.
    const std::string forged = "x\ns admin 1\nq level 99";
    const PropertyDictionary dictionary = {
        {"name", PropertyValue::String(forged)},
        {"key\nq injected 5", PropertyValue::Integer(1)},
        {std::string("nul\0byte", 8), PropertyValue::String(std::string("a\0b\r\n", 5))},
    };
    const std::string text = EncodePropertyDictionary(dictionary);
    // Header plus exactly one line per entry.
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, dictionary.size() + 1);

    const PropertyDictionary back = RoundTrip(dictionary);
    EXPECT_EQ(back, dictionary);
    EXPECT_EQ(back.count("admin"), 0u);
    EXPECT_EQ(back.count("injected"), 0u);
    EXPECT_EQ(back.count("level"), 0u);
}

TEST(PropertyFile, DamagedLinesAreSkippedAndCounted)
{
    struct Case
    {
        const char* line;
    };
    const Case damaged[] = {
        {"q number notanumber"}, {"q number 1 2"},   {"c flag 2"},      {"f ratio 1.5p"},
        {"s text a%2"},          {"s text a%ZZ"},     {"a list 3 one"},  {"z key value"},
        {"s"},                   {"qq key 1"},        {"a list -1"},     {"s key raw\x01text"},
    };
    for (const Case& entry : damaged)
    {
        const std::string text = std::string("orvel-properties 1\ns good 1\n") + entry.line + "\nq after 7\n";
        PropertyDictionary dictionary;
        size_t badLines = 0;
        EXPECT_FALSE(DecodePropertyDictionary(text, dictionary, badLines)) << entry.line;
        EXPECT_EQ(badLines, 1u) << entry.line;
        EXPECT_EQ(dictionary.size(), 2u) << entry.line;
        EXPECT_EQ(dictionary["after"], PropertyValue::Integer(7)) << entry.line;
    }
}

TEST(PropertyFile, WrongHeaderOrUnterminatedTailIsRefused)
{
    PropertyDictionary dictionary;
    size_t badLines = 0;
    EXPECT_FALSE(DecodePropertyDictionary("some other file\ns a b\n", dictionary, badLines));
    EXPECT_TRUE(dictionary.empty());
    EXPECT_FALSE(DecodePropertyDictionary("", dictionary, badLines));

    // A line cut short (no line end) is not taken, even when it parses.
    EXPECT_FALSE(DecodePropertyDictionary("orvel-properties 1\nq whole 1\nq cut 12", dictionary, badLines));
    EXPECT_EQ(badLines, 1u);
    EXPECT_EQ(dictionary.count("whole"), 1u);
    EXPECT_EQ(dictionary.count("cut"), 0u);
}

// Runs one ReadWholeFile in a child killed after a few seconds: 0 when it
// failed with an error naming the path and left the contents empty, 1 when it
// did not, -1 when it hung or crashed.
int RefusedInChild(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0)
    {
        alarm(10);
        std::string contents = "old";
        bool missing = true;
        std::string error;
        const bool read = ReadWholeFile(path, contents, missing, error);
        _exit(!read && !missing && contents.empty() && error.find(path) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A pipe without a writer blocks the open, a device never ends, a directory
// holds no bytes, and a file larger than the memory cannot be held: each is
// refused with an error instead of hanging or exhausting the memory.
TEST(PropertyFile, WholeReadsRefuseWhatIsNoReadableFile)
{
    ScratchFolder folder("orvel-property-file");
    ASSERT_FALSE(folder.Path().empty());
    const std::string fifo = folder.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::vector<std::string> paths = {fifo, "/dev/zero", folder.Path()};
    // Only where a 4 TB block is refused: a machine that grants it would let
    // the read go on, page by page, until killed.
    void* block = std::malloc(size_t(1) << 42);
    std::free(block);
    if (block == nullptr)
    {
        const std::string huge = folder.File("huge");
        std::ofstream(huge).close();
        ASSERT_EQ(truncate(huge.c_str(), int64_t(1) << 42), 0);  // sparse: takes no disk space
        paths.push_back(huge);
    }
    for (const std::string& path : paths)
        EXPECT_EQ(RefusedInChild(path), 0) << path << " (1: not refused, -1: hung or crashed)";
}

TEST(AtomicWrite, ReplacesTheFileAndCreatesFolders)
{
    ScratchFolder folder("atomic-write");
    const std::string path = folder.File("deep/er/prefs.txt");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "first\n", error)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, "second\n", error)) << error;
    EXPECT_EQ(ReadFile(path), "second\n");
    // No temporary file is left beside it.
    EXPECT_NE(access((path + ".tmp-" + std::to_string(getpid())).c_str(), F_OK), 0);
}

TEST(AtomicWrite, FailureIsReportedAndLeavesTheOldFile)
{
    ScratchFolder folder("atomic-write");
    const std::string path = folder.File("prefs.txt");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "old\n", error));
    // A folder where the file's parent should be makes the write fail.
    EXPECT_FALSE(WriteFileAtomically(folder.File("prefs.txt/inner"), "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFile(path), "old\n");
}

// The system reads a path up to its first NUL: "prefs\0x" would name
// "prefs", and the writer's temporary file "prefs\0x.tmp-<pid>" that very
// file, truncated in place. Such a path is refused and no file is touched.
TEST(AtomicWrite, APathHoldingANulIsRefusedAndTouchesNoFile)
{
    ScratchFolder folder("atomic-write");
    const std::string shortened = folder.File("prefs");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(shortened, "kept\n", error)) << error;
    const std::string paths[] = {shortened + std::string("\0x", 2), folder.File(std::string("\0", 1)),
                                 folder.File(std::string("prefs\0/../../elsewhere", 22))};
    for (const std::string& path : paths)
    {
        EXPECT_FALSE(WriteFileAtomically(path, "new\n", error));
        EXPECT_NE(error.find("NUL"), std::string::npos) << error;
        std::string contents;
        bool missing = true;
        EXPECT_FALSE(ReadWholeFile(path, contents, missing, error));
        EXPECT_FALSE(missing);
        EXPECT_NE(error.find("NUL"), std::string::npos) << error;
        EXPECT_TRUE(contents.empty());
    }
    EXPECT_EQ(ReadFile(shortened), "kept\n");
}

// A path naming a folder ("<folder>/") has no file to replace; its save
// must not treat "<folder>/.tmp-<pid>" files as its own leftovers and delete
// them.
TEST(AtomicWrite, APathNamingAFolderIsRefusedAndDeletesNothingInIt)
{
    ScratchFolder folder("atomic-write");
    // A name of the writer's form, with a process id no process has.
    const std::string unrelated = folder.File(".tmp-2147483647");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(unrelated, "someone's file\n", error)) << error;
    EXPECT_FALSE(WriteFileAtomically(folder.Path() + "/", "x", error));
    EXPECT_NE(error.find("names no file"), std::string::npos) << error;
    RemoveLeftoverTemporaries(folder.Path() + "/");
    EXPECT_EQ(ReadFile(unrelated), "someone's file\n");
    EXPECT_FALSE(WriteFileAtomically("", "x", error));
    EXPECT_NE(error.find("names no file"), std::string::npos) << error;
}

// Two threads saving one file (two stores of one preferences file, photos of
// one player) shared the temporary file's name: one's save failed, or its
// clean-up deleted the other's temporary file, or a truncated one was renamed
// into place. Every save succeeds and readers only ever see a whole file.
TEST(AtomicWrite, ThreadsSavingOneFileAtOnceEachSucceedAndNeverTearIt)
{
    ScratchFolder folder("atomic-write");
    const std::string path = folder.File("shared.prefs");
    constexpr size_t kSize = 128 * 1024;
    constexpr int kSaves = 60;
    std::atomic<int> failedSaves{0};
    std::atomic<int> tornReads{0};
    std::string firstError;
    std::mutex errorLock;
    const auto saver = [&](char fill) {
        const std::string contents(kSize, fill);
        for (int i = 0; i < kSaves; ++i)
        {
            std::string error;
            if (!WriteFileAtomically(path, contents, error))
            {
                ++failedSaves;
                std::lock_guard<std::mutex> lock(errorLock);
                if (firstError.empty())
                    firstError = error;
            }
            RemoveLeftoverTemporaries(path);
            std::string read;
            bool missing = false;
            if (ReadWholeFile(path, read, missing, error) &&
                (read.size() != kSize || read.find_first_not_of(read[0]) != std::string::npos))
                ++tornReads;
        }
    };
    std::thread first(saver, 'a');
    std::thread second(saver, 'b');
    first.join();
    second.join();
    EXPECT_EQ(failedSaves.load(), 0) << firstError;
    EXPECT_EQ(tornReads.load(), 0);
    EXPECT_NE(access((path + ".tmp-" + std::to_string(getpid())).c_str(), F_OK), 0) << "a temporary file was left";
}

namespace
{
// Dies in the middle of the write, as a crash or a kill would.
void DieMidWrite(size_t bytesWritten)
{
    if (bytesWritten >= 64 * 1024)
        _exit(3);
}

PropertyDictionary LargeDictionary(const std::string& marker, size_t entries)
{
    PropertyDictionary dictionary;
    for (size_t i = 0; i < entries; ++i)
        dictionary["key" + std::to_string(i)] = PropertyValue::String(marker + std::string(200, 'v'));
    return dictionary;
}
// A process that starts saving a large dictionary to `path` and dies in the
// middle; its pid once it has ended, or 0 when it did not die mid-save.
pid_t WriterDyingMidSave(const std::string& path)
{
    const pid_t child = fork();
    if (child < 0)
        return 0;
    if (child == 0)
    {
        SetAtomicWriteProgressHook(&DieMidWrite);
        std::string childError;
        WriteFileAtomically(path, EncodePropertyDictionary(LargeDictionary("new", 5000)), childError);
        _exit(0); // not reached: the hook ends the process first
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 3)
        return 0;
    return child;
}
} // namespace

namespace
{
constexpr int kPlantedLinkFolderStayedListable = 10;

// Lets this process be kept out of folders by their modes as any user is
// (a root process passes them otherwise).
void ObeyFolderModesForPlantedLinkTest()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header, data);
}

// In a process of its own: plants a link to `victim` at the name the save of
// `path` gives its temporary file, leaves the folder with `folderMode`, and
// saves. Exits 0 when the save succeeded, 1 when it failed with an error,
// 2 when it failed without one.
int SaveOverAPlantedLink(const std::string& path, const std::string& victim, mode_t folderMode)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        ObeyFolderModesForPlantedLinkTest();
        const std::string folder = path.substr(0, path.rfind('/'));
        const std::string temporary = path + ".tmp-" + std::to_string(getpid());
        if (symlink(victim.c_str(), temporary.c_str()) != 0 || chmod(folder.c_str(), folderMode) != 0)
            _exit(3);
        if ((folderMode & S_IRUSR) == 0)
        {
            if (DIR* listing = opendir(folder.c_str()))
            {
                closedir(listing);
                _exit(kPlantedLinkFolderStayedListable);
            }
        }
        std::string error;
        const bool saved = WriteFileAtomically(path, "saved\n", error);
        _exit(saved ? 0 : error.empty() ? 2 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

// A link someone planted at the temporary file's name is never followed: the
// file it points at keeps its bytes and the save lands where it was asked.
// Also in a folder the clean-up of leftovers cannot list.
TEST(AtomicWrite, ALinkPlantedAtTheTemporaryNameIsNeverWrittenThrough)
{
    ScratchFolder folder("atomic-write");
    const std::string victim = folder.File("elsewhere.txt");
    const struct
    {
        const char* what;
        mode_t folderMode;
    } cases[] = {
        {"listable folder", 0700},
        {"folder that cannot be listed", 0300},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.what);
        const std::string saves = folder.File(std::string("saves-") + std::to_string(each.folderMode));
        const std::string path = saves + "/prefs.txt";
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(path, "old\n", error)) << error;
        std::ofstream(victim, std::ios::trunc) << "untouched\n";
        const int outcome = SaveOverAPlantedLink(path, victim, each.folderMode);
        chmod(saves.c_str(), 0700);
        if (outcome == kPlantedLinkFolderStayedListable)
        {
            GTEST_SKIP() << "this process cannot be kept out of a folder by its mode";
        }
        EXPECT_EQ(outcome, 0);
        EXPECT_EQ(ReadFile(victim), "untouched\n");
        struct stat info;
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the saved file is a link";
        EXPECT_EQ(ReadFile(path), "saved\n");
    }
}

TEST(AtomicWrite, WriterDyingMidSaveLeavesThePreviousFileReadable)
{
    ScratchFolder folder("atomic-write");
    const std::string path = folder.File("prefs.txt");
    const PropertyDictionary before = LargeDictionary("old", 10);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, EncodePropertyDictionary(before), error));

    const pid_t child = WriterDyingMidSave(path);
    ASSERT_GT(child, 0) << "the writer did not stop mid-save";
    EXPECT_EQ(ReadDictionary(path), before);
}

TEST(AtomicWrite, TheNextWriteRemovesWhatAKilledWriterLeftButNotALiveWritersFile)
{
    ScratchFolder folder("atomic-write");
    const std::string path = folder.File("prefs.txt");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "old\n", error));
    const pid_t child = WriterDyingMidSave(path);
    ASSERT_GT(child, 0) << "the writer did not stop mid-save";
    const std::string killed = path + ".tmp-" + std::to_string(child);
    ASSERT_EQ(access(killed.c_str(), F_OK), 0) << "the killed writer left no temporary file";
    // The parent of this test runs: its temporary file is a save in progress.
    const std::string live = path + ".tmp-" + std::to_string(getppid());
    std::ofstream(live) << "in progress";
    const std::string other = folder.File("other.txt.tmp-") + std::to_string(child);
    std::ofstream(other) << "another file's";

    ASSERT_TRUE(WriteFileAtomically(path, "new\n", error)) << error;
    EXPECT_NE(access(killed.c_str(), F_OK), 0);
    EXPECT_EQ(access(live.c_str(), F_OK), 0);
    EXPECT_EQ(access(other.c_str(), F_OK), 0);
    EXPECT_EQ(ReadFile(path), "new\n");
}

TEST(AtomicWrite, KilledWriterNeverLeavesATornFile)
{
    ScratchFolder folder("atomic-write");
    const std::string path = folder.File("prefs.txt");
    const PropertyDictionary first = LargeDictionary("one", 3000);
    const PropertyDictionary second = LargeDictionary("two", 3000);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, EncodePropertyDictionary(first), error));

    for (int round = 0; round < 5; ++round)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const std::string a = EncodePropertyDictionary(first);
            const std::string b = EncodePropertyDictionary(second);
            for (int i = 0;; ++i)
            {
                std::string childError;
                WriteFileAtomically(path, i % 2 == 0 ? b : a, childError);
            }
        }
        usleep(static_cast<useconds_t>(20000 + round * 7000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const PropertyDictionary now = ReadDictionary(path);
        EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " entries";
    }
}

namespace
{
// The names in `folder` other than `finalName`.
std::vector<std::string> LeftoversBesideForLongNameTest(const std::string& folder, const std::string& finalName)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(listing))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != finalName)
                names.push_back(name);
        }
        closedir(listing);
    }
    return names;
}
} // namespace

// A name too long to take ".tmp-<pid>" within the folder's name limit still
// saves atomically (its temporary is named shorter), and what a killed writer
// of it left is found and removed; names that fit keep "<name>.tmp-<pid>".
TEST(AtomicWrite, NamesOfEveryLengthSaveAndTheirLeftoversAreRemoved)
{
    const struct
    {
        std::string name;
        bool keepsFullTemporaryName;
    } cases[] = {
        {"prefs.txt", true},
        {std::string(236, 'p') + ".txt", true},
        {std::string(246, 'p') + ".png", false},
        {std::string(251, 'q'), false},
        {std::string(244, 'p') + "\xc3\xa9" + ".png", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.name.size()) + "-byte name");
        ScratchFolder folder("atomic-write-long");
        const std::string path = folder.File(c.name);
        const std::string directory = path.substr(0, path.rfind('/'));
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(path, "old\n", error)) << error;
        EXPECT_EQ(ReadFile(path), "old\n");
        EXPECT_TRUE(LeftoversBesideForLongNameTest(directory, c.name).empty());

        const pid_t child = WriterDyingMidSave(path);
        ASSERT_GT(child, 0) << "the writer did not stop mid-save";
        const std::vector<std::string> left = LeftoversBesideForLongNameTest(directory, c.name);
        ASSERT_EQ(left.size(), 1u) << "the killed writer left no temporary file";
        const std::string ending = ".tmp-" + std::to_string(child);
        if (c.keepsFullTemporaryName)
        {
            EXPECT_EQ(left[0], c.name + ending);
        }
        else
        {
            EXPECT_LE(left[0].size(), 255u);
            ASSERT_GT(left[0].size(), ending.size());
            EXPECT_EQ(left[0].substr(left[0].size() - ending.size()), ending);
            EXPECT_EQ(left[0].compare(0, 32, c.name, 0, 32), 0) << left[0];
        }
        EXPECT_EQ(ReadFile(path), "old\n");

        ASSERT_TRUE(WriteFileAtomically(path, "new\n", error)) << error;
        EXPECT_EQ(ReadFile(path), "new\n");
        EXPECT_TRUE(LeftoversBesideForLongNameTest(directory, c.name).empty());
    }
}
