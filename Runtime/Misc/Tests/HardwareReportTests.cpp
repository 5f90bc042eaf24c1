// The hardware statistics report: when it is made, and what it holds as the
// shell is asked to post it.
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/Digest.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/TestSupport/FakeGraphicsCaps.h"
#include "Runtime/Misc/HardwareReport.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Tests/SettingsStreams.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Streaming/BuildSettings.h"

using settings_test::PlayerSettingsStream;

namespace
{
// The hash expected in PostsEveryFieldInOrderOnce starts with this same constant, so the
// configured salt and the expected one cannot drift apart.
const char kSalt[] = "0123456789abcdefghijklmnopqr"; // 28 bytes

// Takes the post the report asks the shell to make.
class RecordingShell : public WWWShellBackend
{
public:
    // Registers itself for as long as it lives. The destructor sets the backend to null instead of
    // putting back an earlier one, so only one instance may exist at a time.
    RecordingShell() { SetWWWShellBackend(this); }
    ~RecordingShell() { SetWWWShellBackend(nullptr); }

    // The handle is just this object's own address, which gives callers a non-null value. A GET is
    // not counted, so posts reflects StartPost alone.
    WWWConnectionHandle StartGet(iPhoneWWW*, const WWWHeaderDictionary&, const char*) override { return this; }
    WWWConnectionHandle StartPost(iPhoneWWW*, const WWWHeaderDictionary& h, const char* u, const uint8_t* b,
                                  int32_t length) override
    {
        ++posts;
        // Read inside the call, so it catches the preference as it stood when the request began. A
        // flag written only after StartPost returned would leave this false.
        flagAtPost = ReadPreferenceFlag("StatsDone", false);
        headers = h;
        url = u;
        // The bytes come with an explicit length and are copied, so tests can still examine the
        // body after the report has been released.
        body.assign(reinterpret_cast<const char*>(b), length);
        return this;
    }
    void Release(WWWConnectionHandle) override { ++released; }
    const uint8_t* DataBytes(WWWConnectionHandle) override { return nullptr; }
    int32_t DataLength(WWWConnectionHandle) override { return 0; }
    const char* URL(WWWConnectionHandle) override { return url.c_str(); }
    void Abort(WWWConnectionHandle) override {}

    int posts = 0;
    int released = 0;
    bool flagAtPost = false;
    WWWHeaderDictionary headers;
    std::string url;
    std::string body;
};

// Bundle keys and the command line as a test sets them, restored after.
class ReportConfiguration
{
public:
    ReportConfiguration(const char* endpoint, const char* salt)
    {
        Set(kHardwareReportEndpointKey, endpoint);
        Set(kHardwareReportSaltKey, salt);
    }
    // Erases both keys whatever they held before, including values a test changed through Set. Two
    // overlapping instances would disturb each other: the first to end removes the keys the other
    // still needs.
    ~ReportConfiguration()
    {
        MainBundleInfo().erase(kHardwareReportEndpointKey);
        MainBundleInfo().erase(kHardwareReportSaltKey);
    }
    // Static, so a table case can change or remove one key while an instance is alive; that
    // instance's destructor still cleans up. A null value removes the key, which is how a missing
    // setting is arranged.
    static void Set(const char* key, const char* value)
    {
        if (value == nullptr)
            MainBundleInfo().erase(key);
        else
            MainBundleInfo()[key] = PropertyValue::String(value);
    }
};

// Splits the body at '&' and each piece at its first '=', keeping order and duplicates and leaving
// the escapes in place. A piece without '=' yields its whole text as both name and value, because
// npos + 1 wraps to 0. An empty body or a trailing '&' yields a pair of empty strings.
std::vector<std::pair<std::string, std::string>> Fields(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t position = 0;
    while (position <= body.size())
    {
        size_t end = body.find('&', position);
        if (end == std::string::npos)
            end = body.size();
        const std::string field = body.substr(position, end - position);
        const size_t equals = field.find('=');
        fields.emplace_back(field.substr(0, equals), field.substr(equals + 1));
        position = end + 1;
    }
    return fields;
}

std::string Md5Hex(const std::string& bytes)
{
    return MD5HexDigest(bytes.data(), bytes.size());
}

// Each value exercises one rule: a space and a slash to escape, an ampersand that would split a
// field, a version text that ends with the driver text, and a fractional memory size.
GraphicsCapabilities SampleCaps()
{
    GraphicsCapabilities caps;
    caps.rendererString = "Tile GPU a/b";
    caps.vendorString = "Vendor & Sons";
    caps.fullVersionString = "OpenGL ES 3.0 Driver-7.1";
    caps.driverVersionString = "Driver-7.1";
    caps.videoMemoryMB = 256.7F;
    return caps;
}
} // namespace

class HardwareReportTest : public settings_test::SettingsFixture
{
protected:
    // The base fixture comes first because the managers are made on top of it. The screen size set
    // here is what the "screen" field is checked against, and the plain argument list replaces any
    // left by an earlier test.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        m_Settings = player_test::MakeManager<PlayerSettings>(kPlayerSettingsSlot);
        ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream({}, {{"iPhoneBundleIdentifier", "com.example.game"}})));
        CreateScreenManager();
        SetIOSSurfaceSizeAndOrientation(640, 1136, kScreenOrientationPortrait);
        GetIOSScreenState().screenWidth = 640;
        GetIOSScreenState().screenHeight = 1136;
        static const char* const kArguments[] = {"player"};
        StoreProcessArguments(1, kArguments);
    }
    // The report is released while m_Shell is still the registered backend, since members are
    // destroyed only after TearDown. The base fixture goes last.
    void TearDown() override
    {
        ReleaseHardwareReport(m_Report);
        DestroyScreenManager();
        DeleteObject(m_Settings);
        // What the shell kept goes back before the engine's allocators do.
        WWWHeaderDictionary().swap(m_Shell.headers);
        // Swapping with a temporary gives up the buffer at the end of the statement, whereas
        // clear() may keep the capacity.
        std::string().swap(m_Shell.url);
        std::string().swap(m_Shell.body);
        SettingsFixture::TearDown();
    }

public:
    // Open to the table of cases.
    PlayerSettings* m_Settings = nullptr;
    // Passed by reference to SendHardwareReport, which sets it when a request is made. It stays
    // null when nothing is sent, and TearDown releases it.
    WWW* m_Report = nullptr;
    RecordingShell m_Shell;
};

TEST_F(HardwareReportTest, PostsEveryFieldInOrderOnce)
{
    const FakeGraphicsCaps caps(SampleCaps());
    const ReportConfiguration configuration("https://stats.example.com/v1", kSalt);
    SendHardwareReport(m_Report);
    ASSERT_NE(m_Report, nullptr);
    ASSERT_EQ(m_Shell.posts, 1);
    // The endpoint was given without a final slash, so one has to be put in before the script
    // name.
    EXPECT_EQ(m_Shell.url, "https://stats.example.com/v1/HWStats.cgi");
    EXPECT_EQ(m_Shell.headers, (WWWHeaderDictionary{{"Content-Type", "application/x-www-form-urlencoded"},
                                                     {"X-Orvel-Version", kEngineVersionString}}));
    EXPECT_EQ(m_Shell.body.compare(0, 3, "os="), 0);
    // Set before the request was started.
    EXPECT_TRUE(m_Shell.flagAtPost);

    const auto fields = Fields(m_Shell.body);
    std::vector<std::string> keys;
    std::map<std::string, std::string> values;
    for (const auto& field : fields)
    {
        keys.push_back(field.first);
        values[field.first] = field.second;
    }
    // Comparing the ordered list also catches a repeated name, which the map would hide by keeping
    // only the last value.
    EXPECT_EQ(keys, (std::vector<std::string>{"os", "cpu", "gfxname", "gfxvendor", "gfxversion", "gfxdriver",
                                              "cpucount", "ram", "vram", "screen", "platform", "flags", "hash",
                                              "appId", "uuid", "model", "orvel", "build"}));
    EXPECT_EQ(values["screen"], "640+x+1136");
    EXPECT_EQ(values["vram"], "256");
    EXPECT_EQ(values["flags"], "-1073739584");
    EXPECT_EQ(values["gfxname"], "Tile+GPU+a%2fb");
    EXPECT_EQ(values["gfxvendor"], "Vendor+%26+Sons");
    EXPECT_EQ(values["gfxversion"], "OpenGL+ES+3.0");
    EXPECT_EQ(values["gfxdriver"], "Driver-7.1");
    EXPECT_EQ(values["platform"], "8");
    EXPECT_EQ(values["appId"], "com.example.game");
    EXPECT_EQ(values["orvel"], kEngineVersionString);
    EXPECT_EQ(values["build"], "0.0.0");
    EXPECT_EQ(values["os"], FormEscape(GetOperatingSystemText()));
    // The hash covers the raw texts, not the escaped ones.
    EXPECT_EQ(values["hash"], Md5Hex(std::string(kSalt) + GetVendorIdentifier() + GetOperatingSystemText() +
                                     GetProcessorText() + "Tile GPU a/b" + "Vendor & Sons" + "OpenGL ES 3.0"));

    // Made once: the next start finds the flag.
    WWW* second = nullptr;
    SendHardwareReport(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(m_Shell.posts, 1);
}

TEST_F(HardwareReportTest, GameVersionFromTheDataIsEscaped)
{
    BuildSettings* build = player_test::MakeManager<BuildSettings>(kBuildSettingsSlot);
    ASSERT_NE(build, nullptr);
    settings_test::StreamBuilder stream;
    // The calls must follow the order in which BuildSettings reads its data, alignment included;
    // the version text comes after the four flags.
    stream.Int(0).Align().Bool(false).Bool(false).Bool(false).Bool(false).Align();
    stream.String("1.2&hash=forged").String("").Int(0);
    ASSERT_TRUE(ReadObject(*build, stream.Bytes()));
    const FakeGraphicsCaps caps(SampleCaps());
    const ReportConfiguration configuration("https://stats.example.com/", kSalt);
    SendHardwareReport(m_Report);
    const std::string body = m_Shell.body;
    // rfind locates the last separator. Had the version's own '&' gone out unescaped, this would
    // find "&hash=forged" instead, and the field count below would be 19.
    EXPECT_EQ(body.substr(body.rfind('&')), "&build=1.2%26hash%3dforged");
    EXPECT_EQ(Fields(body).size(), 18u);
    // The slot is emptied before the object is deleted, so the context never holds a pointer to
    // freed memory.
    SetManagerInContext(kBuildSettingsSlot, nullptr);
    DeleteObject(build);
}

TEST_F(HardwareReportTest, FlagsFollowTheRenderTextureFormats)
{
    // The first format adds 16777216 (bit 24) and the second 33554432 (bit 25) to the base value.
    // With both, -1073739584 + 50331648 = -1023407936.
    const struct
    {
        bool format1;
        bool format3;
        int32_t flags;
    } cases[] = {
        {false, false, -1073739584},
        {true, false, -1056962368},
        {false, true, -1040185152},
        {true, true, -1023407936},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(HardwareReportFlags(entry.format1, entry.format3), entry.flags);

    // Checks the path from the capabilities to the posted field: setting this one capability must
    // give the value of the {true, false} row.
    GraphicsCapabilities sample = SampleCaps();
    sample.renderTextureFormat1NoColor = true;
    const FakeGraphicsCaps caps(sample);
    const ReportConfiguration configuration("https://stats.example.com/", kSalt);
    SendHardwareReport(m_Report);
    EXPECT_NE(m_Shell.body.find("&flags=-1056962368&"), std::string::npos) << m_Shell.body;
}

TEST_F(HardwareReportTest, VideoMemoryIsTruncatedAndHeldWithinTheIntegerRange)
{
    // Truncation goes toward zero, so -3.5 gives -3 and not -4. Converting NaN or an out-of-range
    // float to an integer is undefined in C++, so those inputs need explicit results: 0 for NaN
    // and the nearest 64-bit limit for the rest.
    const struct
    {
        float megabytes;
        const char* text;
    } cases[] = {
        {256.7F, "256"},
        {-3.5F, "-3"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "9223372036854775807"},
        {1e30F, "9223372036854775807"},
        {-std::numeric_limits<float>::infinity(), "-9223372036854775808"},
    };
    for (const auto& entry : cases)
    {
        GraphicsCapabilities sample = SampleCaps();
        sample.videoMemoryMB = entry.megabytes;
        const FakeGraphicsCaps caps(sample);
        const ReportConfiguration configuration("https://stats.example.com/", kSalt);
        // The previous pass sent a report and so set the flag; unless it is reset, nothing more
        // would be posted. The body is cleared as well, so that a stale one cannot satisfy the
        // check.
        WritePreferenceFlag("StatsDone", false);
        ReleaseHardwareReport(m_Report);
        m_Shell.body.clear();
        SendHardwareReport(m_Report);
        // The '&' on both sides makes the whole value match, so "2567" would not pass for "256".
        EXPECT_NE(m_Shell.body.find(std::string("&vram=") + entry.text + "&"), std::string::npos)
            << entry.megabytes << ": " << m_Shell.body;
    }
}

TEST_F(HardwareReportTest, NothingIsSentWhenAnyConditionFails)
{
    const FakeGraphicsCaps caps(SampleCaps());
    const TestSupport::LogCapture log;
    static const char* const kBatch[] = {"player", "-batchmode"};
    const struct
    {
        const char* name;
        std::function<void(HardwareReportTest&)> arrange;
        // Whether the flag is set afterwards. Only the case that sets it itself expects true: a
        // refused report must leave it unset, so that a later start can still send.
        bool flagWritten;
    } cases[] = {
        {"batch mode", [](HardwareReportTest&) { StoreProcessArguments(2, kBatch); }, false},
        {"statistics off",
         [](HardwareReportTest& test) {
             // A failed ASSERT inside a lambda returns from the lambda only; the test itself
             // carries on.
             ASSERT_TRUE(ReadObject(*test.m_Settings, PlayerSettingsStream({{"enableHWStatistics", 0}})));
         },
         false},
        {"already done", [](HardwareReportTest&) { WritePreferenceFlag("StatsDone", true); }, true},
        {"no endpoint", [](HardwareReportTest&) { ReportConfiguration::Set(kHardwareReportEndpointKey, nullptr); }, false},
        {"no salt", [](HardwareReportTest&) { ReportConfiguration::Set(kHardwareReportSaltKey, nullptr); }, false},
        {"plain http", [](HardwareReportTest&) { ReportConfiguration::Set(kHardwareReportEndpointKey, "http://stats.example.com/"); }, false},
        {"credentials", [](HardwareReportTest&) { ReportConfiguration::Set(kHardwareReportEndpointKey, "https://u:p@stats.example.com/"); }, false},
        // Names that only look like the loopback address reach any host.
        {"plain http to a 127. name",
         [](HardwareReportTest&) {
             ReportConfiguration::Set(kHardwareReportEndpointKey, "http://127.stats.example.com/");
         },
         false},
        {"plain http to a loopback-like name",
         [](HardwareReportTest&) {
             ReportConfiguration::Set(kHardwareReportEndpointKey, "http://127.0.0.1.example.com/");
         },
         false},
    };
    for (const auto& entry : cases)
    {
        // Each pass rebuilds the keys, preferences, settings and arguments, and arrange runs last,
        // so exactly one condition differs from a setup that would send.
        const ReportConfiguration configuration("https://stats.example.com/", kSalt);
        PlayerPrefs::DeleteAll();
        ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream()));
        static const char* const kPlain[] = {"player"};
        StoreProcessArguments(1, kPlain);
        entry.arrange(*this);
        SendHardwareReport(m_Report);
        EXPECT_EQ(m_Report, nullptr) << entry.name;
        EXPECT_EQ(m_Shell.posts, 0) << entry.name;
        EXPECT_EQ(ReadPreferenceString("StatsDone"), entry.flagWritten ? "yes" : "") << entry.name;
    }
    // Plain http is allowed to the loopback address only.
    int posts = 0;
    for (const char* loopback : {"http://127.0.0.1:8/", "http://127.1.2.3/", "http://[::1]:8/", "http://localhost:8/"})
    {
        const ReportConfiguration configuration(loopback, kSalt);
        PlayerPrefs::DeleteAll();
        ReleaseHardwareReport(m_Report);
        SendHardwareReport(m_Report);
        // The shell's count is never reset, so each address must add exactly one post to the
        // total.
        EXPECT_EQ(m_Shell.posts, ++posts) << loopback;
    }
}

TEST(FormEscape, EscapesReservedAndNonPrintableBytes)
{
    // Escaping works byte by byte with lower-case hex, so a two-byte UTF-8 character becomes two
    // escapes. A literal '+' must become %2b because a bare '+' stands for a space. Brackets, '$',
    // '|' and similar characters pass through unchanged.
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"a b/c", "a+b%2fc"},
        {"\xC3\xA9", "%c3%a9"},
        {"-_.~", "-_.~"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {std::string("\x01\x7f\n", 3), "%01%7f%0a"},
        {"Ab9()*,$[]{}|^`", "Ab9()*,$[]{}|^`"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(FormEscape(entry.in), entry.out) << entry.in;
}

// The driver text is removed together with the one space before it, so "X Driver more" becomes "X
// more". The version stays whole when the driver text is absent, stands at the very start, or has
// only that space before it, so the result never loses its beginning.
TEST(HardwareReportVersion, DriverTextIsCutFromTheVersion)
{
    EXPECT_EQ(ShortenedGraphicsVersion("OpenGL ES 3.0 Driver-7.1", "Driver-7.1"), "OpenGL ES 3.0");
    EXPECT_EQ(ShortenedGraphicsVersion("X Driver more", "Driver"), "X more");
    EXPECT_EQ(ShortenedGraphicsVersion("D version", "D"), "D version");
    EXPECT_EQ(ShortenedGraphicsVersion(" D version", "D"), " D version");
    EXPECT_EQ(ShortenedGraphicsVersion("3.0 other", "n/a"), "3.0 other");
}
