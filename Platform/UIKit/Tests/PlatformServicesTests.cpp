// Reachability, the idle timer and opening URLs.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include "Platform/UIKit/IdleTimer.h"
#include "Platform/UIKit/OpenURL.h"
#include "Platform/UIKit/TestSupport/ReachabilityTestControls.h"
#include "Platform/System/TestSupport/RefusedThreadStarts.h"

// Checks reachability flags, the idle timer switch and the handing of URLs to an external opener
// program. All three keep state for the whole process, so the tests put back what they change. The
// opener tests write a small shell script into a fresh temporary folder, install it through
// OpenerScope and learn that it ran from the file it leaves. They poll for that file because the
// opener runs as a separate process.
TEST(Reachability, ConfiguredFlagsAndUnreadableFlags)
{
    uint32_t flags = 0;
    SetReachabilityFlagsForTesting(kReachabilityReachable | kReachabilityIsWWAN);
    ASSERT_TRUE(GetDefaultRouteReachabilityFlags(flags));
    EXPECT_EQ(flags, kReachabilityReachable | kReachabilityIsWWAN);

    SetReachabilityUnavailableForTesting();
    EXPECT_FALSE(GetDefaultRouteReachabilityFlags(flags));

    // Besides preparing the last check, this keeps the unavailable source from staying installed
    // for later tests.
    ResetReachabilityToMachine();
    // Every bit starts set, so a call that returned true without writing the flags would fail the
    // mask check below. Whether the reachable bit is set depends on the machine, so that bit is
    // left out of the check.
    flags = 0xFFFFFFFF;
    ASSERT_TRUE(GetDefaultRouteReachabilityFlags(flags));
    // The machine never claims a carrier network or a required connection.
    EXPECT_EQ(flags & ~static_cast<uint32_t>(kReachabilityReachable), 0u);
}

TEST(IdleTimer, StartsEnabledAndFollowsTheProperty)
{
    // Holds only while nothing earlier in the process has disabled the timer; the test ends with
    // it enabled again, so it can be repeated.
    EXPECT_FALSE(IsIdleTimerDisabled());
    SetIdleTimerDisabled(true);
    EXPECT_TRUE(IsIdleTimerDisabled());
    SetIdleTimerDisabled(false);
    EXPECT_FALSE(IsIdleTimerDisabled());
}

namespace
{
// The opener is the process's: each test that sets it puts the one before back.
class OpenerScope
{
public:
    // The member is initialised before the body runs, so it holds the previous program and not the
    // new one.
    explicit OpenerScope(const std::string& program) : m_Before(GetURLOpenerProgram()) { SetURLOpenerProgram(program); }
    ~OpenerScope() { SetURLOpenerProgram(m_Before); }
    // A copy would restore the opener a second time, when its own life ends.
    OpenerScope(const OpenerScope&) = delete;
    OpenerScope& operator=(const OpenerScope&) = delete;

private:
    std::string m_Before;
};

// The URLs recorded since `from` (the record is the process's, kept from earlier tests).
std::vector<std::string> RequestedSince(size_t from)
{
    const std::vector<std::string> all = GetRequestedURLs();
    // With five URLs recorded and `from` at 3, the last two are returned. A `from` beyond the end
    // is clamped and gives an empty list instead of an iterator past it.
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}
} // namespace

TEST(OpenURL, WithoutAnOpenerURLsAreOnlyRecorded)
{
    const OpenerScope none("");
    const size_t before = GetRequestedURLs().size();
    // The answer is false, yet the URL is still recorded, as is the mailto one.
    EXPECT_FALSE(OpenURLWithSystem("https://example.com/a"));
    EXPECT_FALSE(OpenURLWithSystem("mailto:someone@example.com"));
    const std::vector<std::string> expected = {"https://example.com/a", "mailto:someone@example.com"};
    EXPECT_EQ(RequestedSince(before), expected);
}

TEST(OpenURL, SchemeCheck)
{
    // The scheme matches in either case, needs both slashes and must start at the first character.
    const struct
    {
        const char* url;
        bool web;
    } cases[] = {
        {"http://a", true},       {"HTTPS://a", true},   {"https:/a", false},      {"file:///etc/passwd", false},
        {"javascript:x", false},  {"", false},           {" http://a", false},     {"ftp://a", false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(IsWebURL(entry.url), entry.web) << entry.url;
}

namespace
{
// A file that cannot be opened reads as an empty string, so it shows up as a mismatch in the
// comparison.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks up to 500 times, 10 ms apart, so it gives up after about five seconds. It sees only that
// the file exists, not that its writer has finished.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 500; ++i)
    {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

namespace
{
} // namespace

TEST(OpenURL, URLReachesTheOpenerAsOneArgumentWithoutAShell)
{
    char folder[] = "/tmp/open-url-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string opener = dir + "/opener";
    const std::string record = dir + "/arguments";
    {
        // The stream closes with this block: a script still open for writing may be refused when
        // it is executed.
        std::ofstream script(opener);
        // Writes the argument count and then each argument, all followed by a bar, so one URL
        // gives "1|url|". The rename at the end means WaitForFile cannot find a half-written
        // record.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record << ".part'\nmv '" << record << ".part' '"
               << record << "'\n";
    }
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    OpenerScope scope(opener);

    // A shell would run the substitutions and create "pwned", and word splitting at the spaces
    // would raise the count above 1.
    const std::string url = "https://example.com/?q=$(touch " + dir + "/pwned);x=`id` a'b";
    ASSERT_TRUE(OpenURLWithSystem(url));
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadAll(record), "1|" + url + "|");
    EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);

    // Other schemes and URLs with control bytes never reach the opener.
    std::remove(record.c_str());
    EXPECT_FALSE(OpenURLWithSystem("file:///etc/passwd"));
    EXPECT_FALSE(OpenURLWithSystem("https://example.com/\n--help"));
    // A relative opener is refused.
    SetURLOpenerProgram("opener");
    EXPECT_FALSE(OpenURLWithSystem("https://example.com/"));
    // An opener started by mistake would need a moment to leave its record, so absence is checked
    // only after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(record.c_str(), F_OK), 0);

    std::remove(opener.c_str());
    rmdir(folder);
}

TEST(OpenURL, WithoutAThreadToReapTheOpenerTheURLIsNotOpenedAndTheFailureLogged)
{
    char folder[] = "/tmp/open-url-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string opener = dir + "/opener";
    const std::string record = dir + "/ran";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\ntouch '" << record << "'\n";
    }
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    OpenerScope scope(opener);

    const std::string url = "https://example.com/refused";
    // Starts as true so that the false expected below can only come from the call.
    bool opened = true;
    std::string log;
    {
        // Threads are refused only inside this block; the second attempt further down needs them
        // again.
        const RefusedThreadStarts refused;
        ASSERT_TRUE(refused.Refuses()) << "the system still starts threads";
        testing::internal::CaptureStderr();
        opened = OpenURLWithSystem(url);
        log = testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(opened);
    EXPECT_NE(log.find("Could not open the URL \"" + url + "\""), std::string::npos) << log;
    // No opener was started that nobody would wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(access(record.c_str(), F_OK), 0);

    // With threads there again the same URL reaches the opener.
    ASSERT_TRUE(OpenURLWithSystem(url));
    EXPECT_TRUE(WaitForFile(record));

    // The files go first because rmdir removes only an empty folder.
    std::remove(record.c_str());
    std::remove(opener.c_str());
    rmdir(folder);
}
