// The user-defaults store: its three domains, saving and reading back.
#include <gtest/gtest.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Tests/ScratchFolder.h"

using foundation_test::ScratchFolder;

namespace
{
void WriteGlobalDomain(const std::string& path, const PropertyDictionary& entries)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, EncodePropertyDictionary(entries), error)) << error;
}
} // namespace

TEST(UserDefaults, DomainsAreSearchedApplicationThenGlobalThenRegistered)
{
    ScratchFolder folder("user-defaults");
    WriteGlobalDomain(folder.File("global.prefs"),
                      {{"Shared", PropertyValue::String("global")}, {"GlobalOnly", PropertyValue::String("g")}});
    UserDefaults defaults(folder.File("app.prefs"), folder.File("global.prefs"));
    defaults.RegisterDefaults({{"Shared", PropertyValue::String("registered")},
                               {"RegisteredOnly", PropertyValue::Integer(4)}});

    EXPECT_EQ(defaults.ValueForKey("Shared"), PropertyValue::String("global"));
    defaults.SetString("Shared", "mine");
    EXPECT_EQ(defaults.ValueForKey("Shared"), PropertyValue::String("mine"));
    EXPECT_EQ(defaults.ValueForKey("RegisteredOnly"), PropertyValue::Integer(4));
    EXPECT_FALSE(defaults.ValueForKey("Nothing").has_value());

    // Removing takes away only the application's entry.
    defaults.RemoveValueForKey("Shared");
    EXPECT_EQ(defaults.ValueForKey("Shared"), PropertyValue::String("global"));
    defaults.RemoveValueForKey("GlobalOnly");
    EXPECT_EQ(defaults.ValueForKey("GlobalOnly"), PropertyValue::String("g"));

    const PropertyDictionary all = defaults.DictionaryRepresentation();
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(all.at("Shared"), PropertyValue::String("global"));
}

TEST(UserDefaults, ValuesSurviveAProcessRestart)
{
    ScratchFolder folder("user-defaults");
    const std::string file = folder.File("Preferences/app.prefs");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        UserDefaults defaults(file, std::string());
        defaults.SetInteger("score", 1234567890123LL);
        defaults.SetFloat("volume", 0.3F);
        defaults.SetString("name", "line one\nline two");
        defaults.SetString("dropped", "x");
        defaults.RemoveValueForKey("dropped");
        _exit(defaults.Synchronize() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    UserDefaults reopened(file, std::string());
    EXPECT_EQ(reopened.LoadError(), "");
    EXPECT_EQ(reopened.ValueForKey("score"), PropertyValue::Integer(1234567890123LL));
    EXPECT_EQ(reopened.ValueForKey("volume"), PropertyValue::Float(0.3F));
    EXPECT_EQ(reopened.ValueForKey("name"), PropertyValue::String("line one\nline two"));
    EXPECT_FALSE(reopened.ValueForKey("dropped").has_value());
    EXPECT_EQ(reopened.DictionaryRepresentation().size(), 3u);
}

TEST(UserDefaults, UnsavedChangesAreNotWritten)
{
    ScratchFolder folder("user-defaults");
    const std::string file = folder.File("app.prefs");
    {
        UserDefaults defaults(file, std::string());
        defaults.SetInteger("a", 1);
        ASSERT_TRUE(defaults.Synchronize());
        defaults.SetInteger("a", 2);
    }
    UserDefaults reopened(file, std::string());
    EXPECT_EQ(reopened.ValueForKey("a"), PropertyValue::Integer(1));
}

TEST(UserDefaults, OpeningRemovesTheTemporaryFileOfASaveKilledInAnEarlierRun)
{
    ScratchFolder folder("user-defaults");
    const std::string file = folder.File("app.prefs");
    {
        UserDefaults defaults(file, std::string());
        defaults.SetInteger("a", 1);
        ASSERT_TRUE(defaults.Synchronize());
    }
    // The pid of a process that has ended, as a killed save's would be.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string leftover = file + ".tmp-" + std::to_string(ended);
    std::ofstream(leftover) << "a half-written save";
    ASSERT_EQ(access(leftover.c_str(), F_OK), 0);

    UserDefaults reopened(file, std::string());
    EXPECT_NE(access(leftover.c_str(), F_OK), 0) << "the leftover is still there";
    EXPECT_EQ(reopened.ValueForKey("a"), PropertyValue::Integer(1));
}

TEST(UserDefaults, FailedSaveIsReportedAndRetried)
{
    ScratchFolder folder("user-defaults");
    const std::string blocked = folder.File("blocked");
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    // The file's place is taken by a folder holding a file: rename fails.
    ASSERT_EQ(mkdir((blocked + "/app.prefs").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((blocked + "/app.prefs/inside").c_str(), 0700), 0);
    UserDefaults defaults(blocked + "/app.prefs", std::string());
    defaults.SetInteger("a", 1);
    EXPECT_FALSE(defaults.Synchronize());
    EXPECT_FALSE(defaults.LastError().empty());

    ASSERT_EQ(rmdir((blocked + "/app.prefs/inside").c_str()), 0);
    ASSERT_EQ(rmdir((blocked + "/app.prefs").c_str()), 0);
    EXPECT_TRUE(defaults.Synchronize()) << defaults.LastError();
    EXPECT_EQ(defaults.LastError(), "");
    UserDefaults reopened(blocked + "/app.prefs", std::string());
    EXPECT_EQ(reopened.ValueForKey("a"), PropertyValue::Integer(1));
}

TEST(UserDefaults, DamagedFileKeepsItsReadableEntriesAndReportsTheRest)
{
    ScratchFolder folder("user-defaults");
    const std::string file = folder.File("app.prefs");
    FILE* out = fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fputs("orvel-properties 1\nq kept 5\nq broken x\n", out);
    fclose(out);
    UserDefaults defaults(file, std::string());
    EXPECT_NE(defaults.LoadError().find("1 unreadable"), std::string::npos) << defaults.LoadError();
    EXPECT_NE(defaults.LoadError().find("kept as '" + file + ".damaged'"), std::string::npos) << defaults.LoadError();
    EXPECT_EQ(defaults.ValueForKey("kept"), PropertyValue::Integer(5));

    // A save writes what could be read; the damaged file stays beside it as it was.
    defaults.SetInteger("added", 6);
    ASSERT_TRUE(defaults.Synchronize()) << defaults.LastError();
    std::string keptText;
    bool missing = false;
    std::string error;
    ASSERT_TRUE(ReadWholeFile(file + ".damaged", keptText, missing, error)) << error;
    EXPECT_EQ(keptText, "orvel-properties 1\nq kept 5\nq broken x\n");
    UserDefaults reopened(file, std::string());
    EXPECT_EQ(reopened.LoadError(), "");
    EXPECT_EQ(reopened.ValueForKey("kept"), PropertyValue::Integer(5));
    EXPECT_EQ(reopened.ValueForKey("added"), PropertyValue::Integer(6));
}

// Each damage keeps its own copy: a later one does not replace the copy of
// an earlier one, and the same damage seen again at the next start (no save
// in between) makes no second copy.
TEST(UserDefaults, EachDamagedFileKeepsItsOwnCopy)
{
    ScratchFolder folder("user-defaults");
    const std::string file = folder.File("app.prefs");
    const auto write = [&file](const char* text) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(file, text, error)) << error;
    };
    const auto read = [](const std::string& path) {
        std::string text;
        bool missing = false;
        std::string error;
        return ReadWholeFile(path, text, missing, error) ? text : "(none: " + error + ")";
    };
    const char* const firstDamage = "orvel-properties 1\nq first 1\nq broken x\n";
    const char* const secondDamage = "orvel-properties 1\nq second 2\nbroken again\n";
    struct Step
    {
        const char* fileText; // null: the file as the step before left it
        bool save;
        const char* keptAs;
    };
    const Step steps[] = {
        {firstDamage, true, ".damaged"},
        {secondDamage, false, ".damaged-2"},
        {nullptr, true, ".damaged-2"},
        {firstDamage, false, ".damaged"},
    };
    for (const Step& step : steps)
    {
        if (step.fileText != nullptr)
            write(step.fileText);
        UserDefaults defaults(file, std::string());
        EXPECT_NE(defaults.LoadError().find("kept as '" + file + step.keptAs + "'"), std::string::npos) << defaults.LoadError();
        if (step.save)
        {
            defaults.SetInteger("saved", 1);
            ASSERT_TRUE(defaults.Synchronize()) << defaults.LastError();
        }
    }
    EXPECT_EQ(read(file + ".damaged"), firstDamage);
    EXPECT_EQ(read(file + ".damaged-2"), secondDamage);
    EXPECT_NE(access((file + ".damaged-3").c_str(), F_OK), 0);
}

// A file that exists but cannot be read holds entries the store never saw:
// a save must not replace it with the new ones. Run as an unprivileged user
// (in a child when the tests run as root), for whom a file without read
// permission cannot be read.
TEST(UserDefaults, AFileThatCouldNotBeReadIsNotWrittenOver)
{
    ScratchFolder folder("user-defaults");
    const std::string file = folder.File("app.prefs");
    FILE* out = fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    fputs("orvel-properties 1\nq kept 5\n", out);
    fclose(out);
    const uid_t nobody = 65534;
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);
    // The folder stays writable to the child: a save could replace the file.
    if (geteuid() == 0)
    {
        ASSERT_EQ(chown(folder.Path().c_str(), nobody, nobody), 0);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(10);
        UserDefaults defaults(file, std::string());
        if (defaults.LoadError().empty())
            _exit(12);
        defaults.SetInteger("added", 6);
        if (defaults.Synchronize() || defaults.LastError().find("is not written over") == std::string::npos)
            _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no user switch, 12 the file read, 13 the file written over";
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    UserDefaults reopened(file, std::string());
    EXPECT_EQ(reopened.ValueForKey("kept"), PropertyValue::Integer(5));
    EXPECT_FALSE(reopened.ValueForKey("added").has_value());
}

TEST(UserDefaults, StandardStoreLivesUnderTheApplicationHome)
{
    ScratchFolder folder("user-defaults");
    ASSERT_EQ(setenv("ORVEL_HOME", folder.Path().c_str(), 1), 0);
    UserDefaults& standard = UserDefaults::Standard();
    EXPECT_EQ(standard.ApplicationFile().rfind(folder.Path() + "/Library/Preferences/", 0), 0u)
        << standard.ApplicationFile();
    standard.SetString("k", "v");
    ASSERT_TRUE(standard.Synchronize()) << standard.LastError();
    EXPECT_EQ(access(standard.ApplicationFile().c_str(), R_OK), 0);
}
