// The hardware report as the player sends it: through the web request and
// the shell's connection to a statistics server of the test on 127.0.0.1.
#include <gtest/gtest.h>
#include <cstdlib>
#include "Classes/Tests/WWWTestSupport.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/TestSupport/LocalHttpServer.h"
#include "Platform/Foundation/TestSupport/TestCertificates.h"
#include "Platform/Foundation/TestSupport/TrustedTestAuthority.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/TestSupport/FakeGraphicsCaps.h"
#include "Runtime/Misc/HardwareReport.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"

using TestSupport::HttpRequest;
using TestSupport::HttpResponse;
using TestSupport::LocalHttpServer;

namespace
{
// Known to the tests for two purposes: one recomputes the report's hash with it, the other
// searches the printed output for it.
const char kSalt[] = "abcdefghijklmnopqrstuvwxyz01";

std::string Md5Hex(const std::string& bytes)
{
    return MD5HexDigest(bytes.data(), bytes.size());
}
} // namespace

// Sets up what a report is made from, namely player settings, a screen manager and a screen size,
// on top of the web request fixture. Each test then supplies graphics capabilities, a server and
// the two bundle entries.
class HardwareReportDeliveryTest : public WWWFixture
{
protected:
    HardwareReportDeliveryTest() : m_Home("report-home")
    {
        // Done in the constructor so that the temporary home is in place before SetUp runs. The
        // folder is a member, so it still exists while TearDown deletes the preferences.
        setenv("ORVEL_HOME", m_Home.Path().c_str(), 1);
    }
    void SetUp() override
    {
        WWWFixture::SetUp();
        m_Settings = static_cast<PlayerSettings*>(
            CreateObjectOfClass(PlayerSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
        SetManagerInContext(kPlayerSettingsSlot, m_Settings);
        CreateScreenManager();
        // These two numbers reappear in the report as "screen=640+x+1136".
        GetIOSScreenState().screenWidth = 640;
        GetIOSScreenState().screenHeight = 1136;
        static const char* const kArguments[] = {"player"};
        StoreProcessArguments(1, kArguments);
    }
    void TearDown() override
    {
        ReleaseHardwareReport(m_Report);
        MainBundleInfo().erase(kHardwareReportEndpointKey);
        MainBundleInfo().erase(kHardwareReportSaltKey);
        // Also forgets the mark that a report was sent; otherwise the next test would send none.
        PlayerPrefs::DeleteAll();
        DestroyScreenManager();
        // The slot is emptied before the object is deleted, so it never points to freed settings.
        SetManagerInContext(kPlayerSettingsSlot, nullptr);
        DeleteObject(m_Settings);
        WWWFixture::TearDown();
    }

    TestSupport::TempDirectory m_Home;
    PlayerSettings* m_Settings = nullptr;
    WWW* m_Report = nullptr;
};

TEST_F(HardwareReportDeliveryTest, ReportArrivesAtTheConfiguredEndpoint)
{
    GraphicsCapabilities sample;
    sample.rendererString = "Renderer \xC3\xA9 a b/c";
    sample.vendorString = "Vendor";
    sample.fullVersionString = "OpenGL ES 2.0 Build 9";
    sample.driverVersionString = "Build 9";
    // The fraction is cut off, not rounded: 256.7 is reported as 256.
    sample.videoMemoryMB = 256.7F;
    sample.renderTextureFormat1NoColor = true;
    const FakeGraphicsCaps caps(sample);
    LocalHttpServer server([](const HttpRequest&) { return HttpResponse::Text(200, "OK", "thanks"); });
    // The server must be running first, because its address includes the port it listens on.
    MainBundleInfo()[kHardwareReportEndpointKey] = PropertyValue::String(server.Url("/stats"));
    MainBundleInfo()[kHardwareReportSaltKey] = PropertyValue::String(kSalt);

    SendHardwareReport(m_Report);
    ASSERT_NE(m_Report, nullptr);
    // Checked before the request has finished: the mark is set when the report is sent, not when
    // it is delivered.
    EXPECT_EQ(ReadPreferenceString("StatsDone"), "yes");
    ASSERT_TRUE(RunUntilDone(m_Report));
    EXPECT_EQ(m_Report->ErrorText(), nullptr);

    const std::vector<HttpRequest> received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    const HttpRequest& post = received[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/stats/HWStats.cgi");
    EXPECT_EQ(post.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(post.body.compare(0, 3, "os="), 0) << post.body;
    // Form encoding turns a space into a plus sign, the two bytes of the accented letter into
    // %c3%a9 and the slash into %2f, with hex digits in lower case.
    EXPECT_NE(post.body.find("&gfxname=Renderer+%c3%a9+a+b%2fc&"), std::string::npos) << post.body;
    EXPECT_NE(post.body.find("&gfxversion=OpenGL+ES+2.0&"), std::string::npos) << post.body;
    EXPECT_NE(post.body.find("&vram=256&screen=640+x+1136&platform=8&flags=-1056962368&"), std::string::npos)
        << post.body;
    // The hash covers the salt and then the raw values, before form encoding, with the version as
    // reported, without "Build 9". The order of the parts matters, since another order gives
    // another hash.
    const std::string hash = Md5Hex(std::string(kSalt) + GetVendorIdentifier() + GetOperatingSystemText() +
                                    GetProcessorText() + sample.rendererString + "Vendor" + "OpenGL ES 2.0");
    EXPECT_NE(post.body.find("&hash=" + hash + "&"), std::string::npos) << post.body;
    const size_t os = post.body.find("os="), cpu = post.body.find("&cpu="), hashAt = post.body.find("&hash="),
                 build = post.body.find("&build=");
    EXPECT_TRUE(os < cpu && cpu < hashAt && hashAt < build) << post.body;

    // One report per installation.
    WWW* again = nullptr;
    SendHardwareReport(again);
    EXPECT_EQ(again, nullptr);
    // Gives a second request time to arrive, so that the count below means something.
    RunFor(20);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The endpoint is https: the report goes only to a server whose certificate
// the trust store vouches for.
TEST_F(HardwareReportDeliveryTest, OverHttpsTheReportReachesOnlyATrustedServer)
{
    const TestSupport::TestCertificates* certificates = TestSupport::TestCertificates::Get();
    ASSERT_NE(certificates, nullptr) << TestSupport::TestCertificates::Failure();
    const TestSupport::TrustedTestAuthority trusted(*certificates);
    GraphicsCapabilities sample;
    sample.rendererString = "Renderer & Co/1";
    sample.vendorString = "Vendor";
    sample.fullVersionString = "OpenGL ES 2.0 Build 9";
    const FakeGraphicsCaps caps(sample);
    const struct
    {
        const char* name;
        const TestSupport::TlsIdentity& identity;
        bool delivered;
    } cases[] = {
        {"signed by the trusted authority", certificates->Valid(), true},
        {"self-signed", certificates->SelfSigned(), false},
    };
    for (const auto& entry : cases)
    {
        // Without this the mark from the first round would stop the second report, and m_Report
        // would stay null.
        PlayerPrefs::DeleteAll();
        TestSupport::LogCapture log;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        LocalHttpServer server([](const HttpRequest&) { return HttpResponse::Text(200, "OK", "thanks"); },
                               entry.identity);
        ASSERT_TRUE(server.Started());
        MainBundleInfo()[kHardwareReportEndpointKey] = PropertyValue::String(server.Url("/"));
        MainBundleInfo()[kHardwareReportSaltKey] = PropertyValue::String(kSalt);
        SendHardwareReport(m_Report);
        ASSERT_NE(m_Report, nullptr) << entry.name;
        // A base address ending in a slash gets no second one: "/" becomes "/HWStats.cgi", just as
        // "/stats" becomes "/stats/HWStats.cgi" in the test above.
        EXPECT_EQ(std::string(m_Report->RequestUrl()), "https://127.0.0.1:" + std::to_string(server.Port()) + "/HWStats.cgi");
        ASSERT_TRUE(RunUntilDone(m_Report)) << entry.name;
        EXPECT_EQ(m_Report->ErrorText() == nullptr, entry.delivered) << entry.name;
        // Released before the captured output is collected, so anything printed or logged during
        // the release is searched too.
        ReleaseHardwareReport(m_Report);
        std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        std::string logged;
        for (const auto& each : log.Entries())
            logged += each.message + "\n";
        for (const auto& print : log.Console())
            output += print.text;
        output += logged;
        // The salt must not show up by any route. The text joins standard output, standard error,
        // the captured console and the log messages, and both the delivered and the refused report
        // are checked.
        EXPECT_EQ(output.find(kSalt), std::string::npos) << output;

        const std::vector<HttpRequest> received = server.Requests();
        if (entry.delivered)
        {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].target, "/HWStats.cgi");
            // An ampersand in a value has to be escaped as %26, or it would end the field and
            // start a new one.
            EXPECT_NE(received[0].body.find("&gfxname=Renderer+%26+Co%2f1&"), std::string::npos) << received[0].body;
            EXPECT_EQ(logged.find("The hardware report was not delivered"), std::string::npos) << logged;
        }
        else
        {
            // The certificate is refused while the connection is being set up, before any request
            // is sent, so the server records nothing at all.
            EXPECT_TRUE(received.empty()) << entry.name;
            EXPECT_NE(logged.find("The hardware report was not delivered: "), std::string::npos) << logged;
        }
    }
}
