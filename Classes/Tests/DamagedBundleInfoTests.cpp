// A bundle whose information file is damaged: the player's start-up says
// what is wrong with it, once for each thing, then plays on with what could
// be read.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/Foundation/PropertyFile.h"

using shell_test::HeadlessPlayerTest;

namespace
{
// One process per case: the bundle's information is read once per process.
class DamagedBundleInfoIsolatedTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        // Before anything reads the bundle folder and its information.
        setenv("ORVEL_BUNDLE", m_Bundle.Path().c_str(), 1);
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(m_Bundle.File("Info.prefs"), DamagedInfo(), error)) << error;
        HeadlessPlayerTest::SetUp();
    }
    void TearDown() override
    {
        HeadlessPlayerTest::TearDown();
        unsetenv("ORVEL_BUNDLE");
    }

    virtual std::string DamagedInfo() const = 0;

    // Launches the player and checks that its start-up said exactly these
    // problems, each once, and that the first scene then played.
    void ExpectLaunchSays(const std::vector<std::string>& problems)
    {
        std::vector<std::string> said;
        {
            const TestSupport::LogCapture launching;
            StartWithoutGraphics();
            const std::string start = "The bundle '" + m_Bundle.Path() + "' has damaged information: ";
            for (const TestSupport::PrintedText& printed : launching.Console())
                if (printed.text.rfind(start, 0) == 0)
                    said.push_back(printed.text.substr(start.size()));
        }
        std::vector<std::string> expected;
        for (const std::string& problem : problems)
            expected.push_back(problem + "\n");
        EXPECT_EQ(said, expected);

        const TestSupport::LogCapture playing;
        StartGraphics();
        const uint64_t presents = m_Controller->Presents();
        OrvelFrameStep();
        EXPECT_EQ(m_Controller->Presents(), presents + 1) << "the player plays on";
    }
};

class InfoOfAnotherKindIsolatedTest : public DamagedBundleInfoIsolatedTest
{
protected:
    std::string DamagedInfo() const override { return std::string("\x8f\x02random bytes\n\x01", 16); }
};

class InfoWithDamagedEntriesIsolatedTest : public DamagedBundleInfoIsolatedTest
{
protected:
    // A list whose count is far past its items, beside an identifier that
    // would climb out of the preferences folder.
    std::string DamagedInfo() const override
    {
        const std::string contents = EncodePropertyDictionary({{"BundleIdentifier", PropertyValue::String("../../../etc")},
                                                               {"UIStatusBarHidden", PropertyValue::Integer(1)}});
        const size_t header = contents.find('\n') + 1;
        return contents.substr(0, header) + "a Orientations 4000000000 Portrait\n" + contents.substr(header);
    }
};
} // namespace

TEST_F(InfoOfAnotherKindIsolatedTest, TheStartUpNamesTheFileAndPlaysOn)
{
    ExpectLaunchSays({"'" + m_Bundle.File("Info.prefs") + "' is not a preferences file"});
}

TEST_F(InfoWithDamagedEntriesIsolatedTest, TheStartUpNamesEachProblemOnceAndPlaysOn)
{
    ExpectLaunchSays({"'" + m_Bundle.File("Info.prefs") + "' has 1 unreadable entries",
                      std::string("its BundleIdentifier '../../../etc' could name a file outside the preferences "
                                  "folder; '") +
                          program_invocation_short_name + "' is used instead"});
}
