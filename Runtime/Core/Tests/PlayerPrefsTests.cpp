// The player preferences over the platform's user-defaults store, and the
// yes/no preference flags built on them.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/PropertyFile.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities/PlayerPrefs.h"
#include "Runtime/Core/Utilities/PreferenceFlags.h"

namespace
{
// Points the application home at a fresh folder before the store is first used:
// the home and the store are taken once per process, so each case has its own.
class PlayerPrefsIsolatedTest : public ::testing::Test
{
protected:
    PlayerPrefsIsolatedTest() : m_Home("player-prefs") { setenv("ORVEL_HOME", m_Home.Path().c_str(), 1); }

    std::string PreferencesFolder() const { return m_Home.Path() + "/Library/Preferences"; }

    void WriteGlobalDomain(const PropertyDictionary& entries)
    {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(PreferencesFolder() + "/GlobalDomain.prefs", EncodePropertyDictionary(entries),
                                        error))
            << error;
    }

    TestSupport::TempDirectory m_Home;
};
} // namespace

TEST_F(PlayerPrefsIsolatedTest, ReadersAcceptOnlyTheirOwnKindOfValue)
{
    PlayerPrefs::SetInt("int", 3);
    PlayerPrefs::SetFloat("float", 2.5F);
    PlayerPrefs::SetString("string", "text");
    UserDefaults::Standard().SetValue("bool", PropertyValue::Bool(true));
    UserDefaults::Standard().SetValue("double", PropertyValue::Double(0.25));
    UserDefaults::Standard().SetValue("wide", PropertyValue::Integer(0x100000009LL));

    struct Case
    {
        const char* key;
        int32_t asInt;
        float asFloat;
        const char* asString;
    };
    // Defaults are 7, 1.5 and "default": any of them in a row means "refused".
    const Case cases[] = {
        {"int", 3, 1.5F, "default"},      {"float", 7, 2.5F, "default"},  {"string", 7, 1.5F, "text"},
        {"bool", 1, 1.5F, "default"},     {"double", 7, 0.25F, "default"}, {"wide", 9, 1.5F, "default"},
        {"missing", 7, 1.5F, "default"},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(PlayerPrefs::GetInt(entry.key, 7), entry.asInt) << entry.key;
        EXPECT_EQ(PlayerPrefs::GetFloat(entry.key, 1.5F), entry.asFloat) << entry.key;
        EXPECT_EQ(PlayerPrefs::GetString(entry.key, "default"), entry.asString) << entry.key;
    }
    EXPECT_EQ(PlayerPrefs::GetString("missing", ""), "");
}

TEST_F(PlayerPrefsIsolatedTest, AtSignsInKeysAreStoredAsUnderscores)
{
    EXPECT_EQ(PlayerPrefs::ConvertKey("a@b@@c"), "a_b__c");
    EXPECT_TRUE(PlayerPrefs::SetString("user@level", "castle"));
    EXPECT_EQ(PlayerPrefs::GetString("user_level", ""), "castle");
    EXPECT_TRUE(PlayerPrefs::HasKey("user@level"));
    EXPECT_TRUE(PlayerPrefs::HasKey("user_level"));
    EXPECT_TRUE(UserDefaults::Standard().ValueForKey("user_level").has_value());
    EXPECT_FALSE(UserDefaults::Standard().ValueForKey("user@level").has_value());

    // Both spellings name one entry.
    PlayerPrefs::SetInt("user_level", 4);
    EXPECT_EQ(PlayerPrefs::GetInt("user@level", 0), 4);
    PlayerPrefs::DeleteKey("user@level");
    EXPECT_FALSE(PlayerPrefs::HasKey("user_level"));
    PlayerPrefs::DeleteKey("never stored");
}

TEST_F(PlayerPrefsIsolatedTest, ValuesSurviveAProcessRestart)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        PlayerPrefs::SetInt("best", 9000);
        PlayerPrefs::SetFloat("volume", 0.75F);
        PlayerPrefs::SetString("name", "two\nlines");
        PlayerPrefs::Save();
        PlayerPrefs::SetInt("unsaved", 1);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // First use in this process: it reads what the other one saved.
    EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 9000);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.0F), 0.75F);
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "two\nlines");
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
}

TEST_F(PlayerPrefsIsolatedTest, DeleteAllEmptiesTheGamesKeysWhileGlobalKeysStayVisible)
{
    WriteGlobalDomain({{"SystemLanguage", PropertyValue::String("en")}});
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetString("b", "x");
    PlayerPrefs::SetString("SystemLanguage", "game's own");
    // A global key holding a string reads although the game never wrote it.
    PlayerPrefs::DeleteKey("SystemLanguage");
    EXPECT_EQ(PlayerPrefs::GetString("SystemLanguage", ""), "en");

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_TRUE(PlayerPrefs::HasKey("SystemLanguage"));
    EXPECT_EQ(PlayerPrefs::GetString("SystemLanguage", ""), "en");

    // And it stays so on disk.
    PlayerPrefs::Save();
    UserDefaults reread(UserDefaults::Standard().ApplicationFile(), std::string());
    EXPECT_TRUE(reread.DictionaryRepresentation().empty());
}

TEST_F(PlayerPrefsIsolatedTest, FailedSaveIsLogged)
{
    // A file where the preferences folder should be.
    ASSERT_EQ(mkdir((m_Home.Path() + "/Library").c_str(), 0700), 0);
    FILE* blocker = fopen(PreferencesFolder().c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    fclose(blocker);

    TestSupport::LogCapture log;
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::Save();
    EXPECT_EQ(log.CountErrorsStartingWith("PlayerPrefs could not be saved: "), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt("a", 0), 1);
}

TEST_F(PlayerPrefsIsolatedTest, DamagedSavedPreferencesAreReportedOnceAndTheRestIsKept)
{
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(PreferencesFolder() + "/" + MainBundleIdentifier() + ".prefs",
                                    "orvel-properties 1\nq kept 5\nq broken x\n", error));
    TestSupport::LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("kept", 0), 5);
    EXPECT_FALSE(PlayerPrefs::HasKey("broken"));
    EXPECT_EQ(log.CountErrorsStartingWith("PlayerPrefs: the saved preferences could not be read completely: "), 1u);
}

// A damaged preferences file whose copy cannot be made (here: the process
// may write no file as large as it) is not written over by a save, which
// fails with one error; the save after the copy could be made goes through.
TEST_F(PlayerPrefsIsolatedTest, ADamagedFileIsNotWrittenOverUntilItsCopyIsKept)
{
    std::string damaged = "orvel-properties 1\nq kept 5\nq broken x\n";
    while (damaged.size() < 16384)
        damaged += "s padding." + std::to_string(damaged.size()) + " xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
    const std::string file = PreferencesFolder() + "/" + MainBundleIdentifier() + ".prefs";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file, damaged, error)) << error;

    rlimit original = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    small.rlim_cur = 4096;
    // A write past the limit fails with EFBIG instead of ending the process.
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TestSupport::LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("kept", 0), 5);
    PlayerPrefs::SetInt("added", 6);
    PlayerPrefs::Save();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(log.CountErrorsStartingWith("PlayerPrefs: the saved preferences could not be read completely: "), 1u);
    EXPECT_EQ(log.CountErrorsStartingWith("PlayerPrefs could not be saved: '" + file + "' was damaged and could not be kept"),
              1u);
    std::string onDisk;
    bool missing = false;
    ASSERT_TRUE(ReadWholeFile(file, onDisk, missing, error)) << error;
    EXPECT_EQ(onDisk, damaged);

    PlayerPrefs::Save();
    ASSERT_TRUE(ReadWholeFile(file + ".damaged", onDisk, missing, error)) << error;
    EXPECT_EQ(onDisk, damaged);
    UserDefaults reread(file, std::string());
    EXPECT_EQ(reread.LoadError(), "");
    EXPECT_EQ(reread.ValueForKey("added"), PropertyValue::Integer(6));
    EXPECT_EQ(reread.ValueForKey("kept"), PropertyValue::Integer(5));
}

TEST_F(PlayerPrefsIsolatedTest, PreferenceFlagsAreExactYesAndNo)
{
    struct Case
    {
        const char* stored; // null: nothing stored
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, true, true}, {nullptr, false, false}, {"yes", false, true}, {"no", true, false},
        {"Yes", true, true},   {"Yes", false, false},   {"YES", false, false}, {"", true, true},
        {"no ", true, true},
    };
    for (const Case& entry : cases)
    {
        PlayerPrefs::DeleteKey("flag");
        if (entry.stored != nullptr)
            WritePreferenceString("flag", entry.stored);
        EXPECT_EQ(ReadPreferenceFlag("flag", entry.defaultValue), entry.expected)
            << (entry.stored ? entry.stored : "(none)") << " default " << entry.defaultValue;
    }

    WritePreferenceFlag("done", true);
    EXPECT_EQ(PlayerPrefs::GetString("done", ""), "yes");
    WritePreferenceFlag("done", false);
    EXPECT_EQ(ReadPreferenceString("done"), "no");
    // A number under the key is no flag.
    PlayerPrefs::SetInt("number", 1);
    EXPECT_TRUE(ReadPreferenceFlag("number", true));
    EXPECT_EQ(ReadPreferenceString("number"), "");
}
