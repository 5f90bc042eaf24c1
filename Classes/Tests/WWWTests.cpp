// Web requests as scripts make them: through the engine's request, the
// shell's connection and libcurl, against a server of the test on 127.0.0.1.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include "Classes/Tests/WWWTestSupport.h"
#include "Platform/Foundation/TestSupport/LocalHttpServer.h"
#include "Platform/Foundation/TestSupport/TestCertificates.h"
#include "Platform/Foundation/TestSupport/TrustedTestAuthority.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/TestSupport/FakeWebStream.h"

using TestSupport::HttpRequest;
using TestSupport::HttpResponse;
using TestSupport::LocalHttpServer;

namespace
{
HttpResponse Ok(std::string body = "hello")
{
    return HttpResponse::Text(200, "OK", std::move(body));
}

// A body sent in `count` parts, `pauseMs` apart.
HttpResponse Slow(int count, int pauseMs, const std::string& part = std::string(1000, 'x'))
{
    HttpResponse response;
    for (int i = 0; i < count; ++i)
        response.parts.push_back(part);
    response.pause = std::chrono::milliseconds(pauseMs);
    return response;
}

// Records what the engine hands the shell instead of starting anything.
class RecordingShell : public WWWShellBackend
{
public:
    RecordingShell() { SetWWWShellBackend(this); }
    ~RecordingShell() { InstallWWWConnections(); }

    WWWConnectionHandle StartGet(iPhoneWWW*, const WWWHeaderDictionary& h, const char* url) override
    {
        headers = h;
        method = "GET";
        return this;
    }
    WWWConnectionHandle StartPost(iPhoneWWW*, const WWWHeaderDictionary& h, const char* url, const uint8_t*, int32_t) override
    {
        headers = h;
        method = "POST";
        return this;
    }
    void Release(WWWConnectionHandle) override {}
    const uint8_t* DataBytes(WWWConnectionHandle) override { return nullptr; }
    int32_t DataLength(WWWConnectionHandle) override { return 0; }
    const char* URL(WWWConnectionHandle) override { return ""; }
    void Abort(WWWConnectionHandle) override {}

    std::string Header(const std::string& name) const
    {
        for (const auto& header : headers)
            if (header.first == name)
                return header.second;
        return "<none>";
    }
    WWWHeaderDictionary headers;
    std::string method;
};
} // namespace

typedef WWWFixture WWWRequestTest;

TEST_F(WWWRequestTest, VersionHeaderGoesOnHttpFamilyURLsOnly)
{
    const struct
    {
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://example.invalid/", kEngineVersionString},
        {"https://example.invalid/", kEngineVersionString},
        {"ftp://example.invalid/", "<none>"},
        {"htt", "<none>"},
        {"file:///tmp/x", "<none>"},
    };
    for (const auto& entry : cases)
    {
        RecordingShell shell;
        WWW* request = Get(entry.url, {{"X-Orvel-Version", "1.0"}, {"x-orvel-version", "2.0"}});
        if (std::string(entry.expected) == "<none>")
            EXPECT_EQ(shell.Header("X-Orvel-Version"), "1.0") << entry.url;
        else
        {
            EXPECT_EQ(shell.Header("X-Orvel-Version"), entry.expected) << entry.url;
            EXPECT_EQ(shell.Header("x-orvel-version"), "<none>") << entry.url;
        }
        WWW::DropReference(request);
    }
}

TEST_F(WWWRequestTest, HttpRequestCarriesTheEngineVersionInPlaceOfTheCallers)
{
    LocalHttpServer server([](const HttpRequest&) { return Ok(); });
    WWW* request = Get(server.Url("/v"), {{"X-Orvel-Version", "forged"}, {"X-Other", "kept"}});
    ASSERT_TRUE(RunUntilDone(request));
    const std::vector<HttpRequest> received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].HeaderCount("X-Orvel-Version"), 1u);
    EXPECT_EQ(received[0].Header("X-Orvel-Version"), kEngineVersionString);
    EXPECT_EQ(received[0].Header("X-Other"), "kept");
    EXPECT_EQ(Body(request), "hello");
    EXPECT_EQ(static_cast<iPhoneWWW*>(request)->ExpectedLength(), 5u);
    EXPECT_EQ(request->ErrorText(), nullptr);
    WWW::DropReference(request);
}

TEST_F(WWWRequestTest, PostSendsTheRealLengthAndAnEmptyBodyMakesAGet)
{
    LocalHttpServer server([](const HttpRequest&) { return Ok(); });
    WWW* post = Post(server.Url("/p"), "a=1&b=2", {{"Content-Length", "999"}, {"content-length", "7777"}});
    WWW* empty = Post(server.Url("/e"), "");
    ASSERT_TRUE(RunUntil([&] { return WWW::IsDone(post) && WWW::IsDone(empty); }));
    std::vector<HttpRequest> received = server.Requests();
    ASSERT_EQ(received.size(), 2u);
    std::sort(received.begin(), received.end(), [](const auto& a, const auto& b) { return a.target < b.target; });
    EXPECT_EQ(received[0].target, "/e");
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[1].method, "POST");
    EXPECT_EQ(received[1].HeaderCount("Content-Length"), 1u);
    EXPECT_EQ(received[1].Header("Content-Length"), "7");
    EXPECT_EQ(received[1].body, "a=1&b=2");
    EXPECT_EQ(post->UploadFraction(), 1.0F);
    WWW::DropReference(post);
    WWW::DropReference(empty);
}

TEST_F(WWWRequestTest, HttpErrorStatusBecomesTheErrorWithHeadersKept)
{
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse response = HttpResponse::Text(404, "Gone Fishing", "missing page body");
        response.headers.emplace_back("X-Why", "no such page");
        return response;
    });
    WWW* request = Get(server.Url("/missing"));
    ASSERT_TRUE(RunUntilDone(request));
    ASSERT_NE(request->ErrorText(), nullptr);
    EXPECT_STREQ(request->ErrorText(), "404: Not Found");
    EXPECT_TRUE(request->Finished());
    EXPECT_NE(request->ResponseHeaderText().find("X-Why: no such page\n"), std::string::npos);
    EXPECT_EQ(Body(request), "");
    RunFor(50);
    EXPECT_TRUE(request->Finished());
    WWW::DropReference(request);
}

// Scripts get the header text as a string, which must be UTF-8: a field
// sent in another byte form (Latin-1, as HTTP has it of old) is read as
// Latin-1, one sent in UTF-8 is kept, and no field is lost either way.
TEST_F(WWWRequestTest, ResponseHeadersReachTheEngineAsUtf8)
{
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse response = Ok();
        response.headers.emplace_back("X-Latin", "caf\xE9 \xA3""5");
        response.headers.emplace_back("X-Utf8", "caf\xC3\xA9");
        response.headers.emplace_back("X-Cut", "end\xC3");
        response.headers.emplace_back("X-Plain", "kept");
        return response;
    });
    WWW* request = Get(server.Url("/headers"));
    ASSERT_TRUE(RunUntilDone(request));
    const std::string text = request->ResponseHeaderText();
    for (const char* line : {"X-Latin: caf\xC3\xA9 \xC2\xA3""5\n", "X-Utf8: caf\xC3\xA9\n", "X-Cut: end\xC3\x83\n",
                             "X-Plain: kept\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    WWW::DropReference(request);
}

TEST_F(WWWRequestTest, FileURLIsStatus200WithoutHeaders)
{
    TestSupport::TempDirectory folder("www-file");
    const std::string path = folder.Path() + "/data.bin";
    std::ofstream(path, std::ios::binary) << "file contents";
    WWW* request = Get("file://" + path);
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_EQ(request->ErrorText(), nullptr);
    EXPECT_EQ(request->ResponseHeaderText(), "");
    EXPECT_EQ(static_cast<iPhoneWWW*>(request)->ExpectedLength(), 0u);
    EXPECT_EQ(Body(request), "file contents");
    EXPECT_EQ(request->DownloadFraction(), 1.0F);
    EXPECT_EQ(request->EstimatedSecondsLeft(), 0.0);
    WWW::DropReference(request);
}

TEST_F(WWWRequestTest, URLWithoutUserInformationIsRequestedAndReportedAsWritten)
{
    LocalHttpServer server([](const HttpRequest&) { return Ok(); });
    const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/Some%2fPath?q=A#Frag";
    WWW* request = Get(url);
    EXPECT_EQ(std::string(request->RequestUrl()), url);
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_EQ(request->ErrorText(), nullptr);
    EXPECT_EQ(Body(request), "hello");
    const std::vector<HttpRequest> received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/Some%2fPath?q=A");
    WWW::DropReference(request);
}

TEST_F(WWWRequestTest, DroppingTheLastReferenceMidTransferStopsIt)
{
    LocalHttpServer server([](const HttpRequest&) { return Slow(40, 25); });
    WWW* request = Get(server.Url("/slow"));
    ASSERT_TRUE(RunUntil([&] { return request->ReceivedLength() > 0; }));
    WWW::DropReference(request);
    EXPECT_EQ(URLLoader::Main().RunningCount(), 0u);
    RunFor(300);
    // The transfer really ended: the server could not send the rest.
    EXPECT_TRUE(RunUntil([&] { return server.BrokenResponses() == 1; }));
}

TEST_F(WWWRequestTest, ProgressFollowsTheAnnouncedLength)
{
    LocalHttpServer server([](const HttpRequest&) { return Slow(4, 60, std::string(1000, 'p')); });
    WWW* request = Get(server.Url("/progress"));
    ASSERT_TRUE(RunUntil([&] { return request->ReceivedLength() > 0; }));
    if (!request->Finished())
    {
        EXPECT_GT(request->DownloadFraction(), 0.0F);
        EXPECT_LT(request->DownloadFraction(), 1.0F);
        EXPECT_GT(request->EstimatedSecondsLeft(), 0.0);
    }
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_EQ(request->DownloadFraction(), 1.0F);
    EXPECT_EQ(request->EstimatedSecondsLeft(), 0.0);
    WWW::DropReference(request);
}

TEST_F(WWWRequestTest, AbortedRequestNeverBecomesDoneByItself)
{
    LocalHttpServer server([](const HttpRequest&) { return Slow(20, 20); });
    WWW* request = Get(server.Url("/slow"));
    ASSERT_TRUE(RunUntil([&] { return request->ReceivedLength() > 0; }));
    request->Abort();
    RunFor(600);
    EXPECT_FALSE(WWW::IsDone(request));
    EXPECT_FALSE(request->Finished());
    EXPECT_EQ(request->ErrorText(), nullptr);
    WWW::DropReference(request);
}

namespace
{
struct DoneCounter
{
    int calls = 0;
    int cleanups = 0;
    bool doneAtCall = false;
    WWW* request = nullptr;
};
void CountDone(Object*, void* userData)
{
    DoneCounter* counter = static_cast<DoneCounter*>(userData);
    ++counter->calls;
    counter->doneAtCall = WWW::IsDone(counter->request);
}
void CountCleanup(void* userData)
{
    ++static_cast<DoneCounter*>(userData)->cleanups;
}
} // namespace

TEST_F(WWWRequestTest, CallWhenDoneCallsBackOnceAfterDone)
{
    LocalHttpServer server([](const HttpRequest&) { return Slow(4, 50); });
    Object* owner = CreateObjectOfClass(EditorExtension::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    WWW* request = Get(server.Url("/later"));
    DoneCounter counter;
    counter.request = request;
    WWW::CallWhenDone(request, &CountDone, owner, &counter, &CountCleanup);
    EXPECT_EQ(request->ReferenceCount(), 2);
    Frame();
    Frame();
    EXPECT_EQ(counter.calls, 0);
    ASSERT_TRUE(RunUntil([&] { return counter.calls > 0; }));
    EXPECT_TRUE(counter.doneAtCall);
    RunFor(100);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.cleanups, 1);
    EXPECT_EQ(request->ReferenceCount(), 1);
    WWW::DropReference(request);
    DeleteObject(owner);
}

TEST_F(WWWRequestTest, StreamedArchiveIsFedEveryByteOnceAndDecidesDone)
{
    FakeWebStreamFactory readers;
    readers.answers = {WebStream::kProbeNeedMore, WebStream::kProbeComplete};
    HttpResponse response;
    std::string whole;
    for (int i = 0; i < 5; ++i)
    {
        response.parts.push_back(std::string(3000, static_cast<char>('a' + i)));
        whole += response.parts.back();
    }
    response.pause = std::chrono::milliseconds(40);
    LocalHttpServer server([&](const HttpRequest&) { return response; });
    WWW* request = Get(server.Url("/archive"));
    ASSERT_TRUE(RunUntil([&] { return request->Finished(); }));
    ASSERT_EQ(readers.streams.size(), 1u);
    FakeWebStream& stream = *readers.streams[0];
    EXPECT_GE(readers.probedLengths.size(), 2u);
    EXPECT_TRUE(stream.createdWithNoUrl);
    EXPECT_EQ(stream.references, 1);
    EXPECT_EQ(stream.threadPriority, 2);
    EXPECT_EQ(std::string(stream.fed.begin(), stream.fed.end()), whole);
    EXPECT_TRUE(stream.finishedFeeding);
    // The transfer ended; the request waits for the reader.
    RunFor(50);
    EXPECT_FALSE(WWW::IsDone(request));
    stream.ready = true;
    EXPECT_TRUE(WWW::IsDone(request));
    WWW::DropReference(request);
    EXPECT_TRUE(stream.released);
}

TEST_F(WWWRequestTest, ReaderFailureReachesTheErrorWithTheURL)
{
    FakeWebStreamFactory readers;
    readers.answers = {WebStream::kProbeComplete};
    LocalHttpServer server([](const HttpRequest&) { return Ok("archive bytes"); });
    WWW* request = Get(server.Url("/bad"));
    ASSERT_TRUE(RunUntil([&] { return request->Finished(); }));
    ASSERT_EQ(readers.streams.size(), 1u);
    readers.streams[0]->failed = true;
    readers.streams[0]->errorText = "broken archive";
    EXPECT_TRUE(WWW::IsDone(request));
    ASSERT_NE(request->ErrorText(), nullptr);
    EXPECT_EQ(std::string(request->ErrorText()), "broken archive URL: " + server.Url("/bad"));
    WWW::DropReference(request);
}

TEST_F(WWWRequestTest, ShellEntryPointFaultsAreMended)
{
    LocalHttpServer server([](const HttpRequest&) { return Slow(20, 20); });
    WWW* request = Get(server.Url("/x"));
    iPhoneWWW* concrete = static_cast<iPhoneWWW*>(request);
    // An upload of nothing is no progress, not a fraction of zero.
    EngineWWWOnUploadProgress(concrete, 0, 0);
    EXPECT_EQ(request->UploadFraction(), 0.0F);
    EngineWWWOnUploadProgress(concrete, 1, 4);
    EXPECT_EQ(request->UploadFraction(), 0.25F);
    // An empty chunk of a body of unknown size leaves nothing to wait for,
    // not a time of 0 / 0; with bytes announced and none received yet the
    // wait is unbounded.
    EngineWWWOnData(concrete, 0, 0);
    EXPECT_EQ(request->EstimatedSecondsLeft(), 0.0);
    EngineWWWOnData(concrete, 0, 100);
    EXPECT_TRUE(std::isinf(request->EstimatedSecondsLeft()));
    // The status prefix has room for every int.
    EngineWWWOnHttpError(concrete, INT_MIN, "Odd");
    ASSERT_NE(request->ErrorText(), nullptr);
    EXPECT_STREQ(request->ErrorText(), "-2147483648: Odd");
    WWW::DropReference(request);
}

TEST_F(WWWRequestTest, HeadersWithLineBreaksOrNulFailTheRequest)
{
    LocalHttpServer server([](const HttpRequest&) { return Ok(); });
    const WWWHeaders cases[] = {
        {{"X-Bad", "a\r\nInjected: 1"}},
        {{"X-Bad", "a\nInjected: 1"}},
        {{"X-Bad\r\nInjected", "1"}},
        {{"X-Bad", std::string("a\0b", 3)}},
        {{std::string("X-\0Bad", 6), "1"}},
    };
    for (const WWWHeaders& headers : cases)
    {
        WWW* request = Get(server.Url("/h"), headers);
        ASSERT_TRUE(RunUntilDone(request));
        EXPECT_NE(request->ErrorText(), nullptr);
        EXPECT_EQ(Body(request), "");
        WWW::DropReference(request);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WWWRequestTest, RedirectsAreFollowedForHttpOnly)
{
    LocalHttpServer target([](const HttpRequest&) { return Ok("arrived"); });
    const std::string targetUrl = target.Url("/there");
    LocalHttpServer server([&](const HttpRequest& request) {
        HttpResponse response = HttpResponse::Text(302, "Found", "");
        response.headers.emplace_back("Location", request.target == "/http" ? targetUrl : "file:///etc/hostname");
        return response;
    });
    WWW* followed = Get(server.Url("/http"));
    WWW* refused = Get(server.Url("/file"));
    ASSERT_TRUE(RunUntil([&] { return WWW::IsDone(followed) && WWW::IsDone(refused); }));
    EXPECT_EQ(followed->ErrorText(), nullptr);
    EXPECT_EQ(Body(followed), "arrived");
    EXPECT_NE(refused->ErrorText(), nullptr);
    EXPECT_EQ(Body(refused), "");
    WWW::DropReference(followed);
    WWW::DropReference(refused);
}

// ---- Credentials in the URL ----

namespace
{
const char kExpectedAuthorization[] = "Basic dXNlcjpzZWNyZXQ="; // user:secret

HttpResponse Challenge()
{
    HttpResponse response = HttpResponse::Text(401, "Unauthorized", "who are you");
    response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
    return response;
}
} // namespace

class WWWCredentialsTest : public WWWFixture
{
protected:
    void SetUp() override
    {
        WWWFixture::SetUp();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        for (const auto& entry : m_Log.Entries())
            output += entry.message;
        for (const auto& print : m_Log.Console())
            output += print.text;
        EXPECT_EQ(output.find("secret"), std::string::npos) << output;
        WWWFixture::TearDown();
    }
    // Everything the request tells about itself must be free of the password too.
    static void ExpectNoSecretIn(WWW* request)
    {
        std::string told = request->RequestUrl();
        told += request->ErrorText() != nullptr ? request->ErrorText() : "";
        told += request->ResponseHeaderText();
        EXPECT_EQ(told.find("secret"), std::string::npos) << told;
    }
    // The second server challenges whoever comes; the first one lets the
    // credentials in and then sends the client on to the second. Over HTTPS
    // when an identity is given (both servers present it).
    void ExpectCredentialsStayAtTheirPort(const TestSupport::TlsIdentity* identity)
    {
        auto serve = [identity](LocalHttpServer::Handler handler) {
            return identity != nullptr ? std::make_unique<LocalHttpServer>(std::move(handler), *identity)
                                       : std::make_unique<LocalHttpServer>(std::move(handler));
        };
        const std::unique_ptr<LocalHttpServer> other = serve([](const HttpRequest&) { return Challenge(); });
        const std::string otherUrl = other->Url("/elsewhere");
        const std::unique_ptr<LocalHttpServer> server = serve([&](const HttpRequest& request) {
            if (request.Header("Authorization") != kExpectedAuthorization)
                return Challenge();
            HttpResponse response = HttpResponse::Text(302, "Found", "");
            response.headers.emplace_back("Location", otherUrl);
            return response;
        });
        ASSERT_TRUE(server->Started() && other->Started());
        const std::string url = std::string(identity != nullptr ? "https" : "http") + "://user:secret@127.0.0.1:" +
                                std::to_string(server->Port()) + "/start";
        WWW* request = Get(url);
        ASSERT_TRUE(RunUntilDone(request));
        EXPECT_NE(request->ErrorText(), nullptr);
        const std::vector<HttpRequest> atServer = server->Requests();
        ASSERT_EQ(atServer.size(), 2u);
        EXPECT_EQ(atServer[1].Header("Authorization"), kExpectedAuthorization);
        const std::vector<HttpRequest> atOther = other->Requests();
        ASSERT_FALSE(atOther.empty());
        for (const HttpRequest& each : atOther)
            EXPECT_FALSE(each.HasHeader("Authorization")) << each.raw;
        ExpectNoSecretIn(request);
        WWW::DropReference(request);
    }
    TestSupport::LogCapture m_Log;
};

TEST_F(WWWCredentialsTest, CredentialsLeaveTheURLAndAnswerOneChallenge)
{
    LocalHttpServer server([](const HttpRequest& request) {
        return request.Header("Authorization") == kExpectedAuthorization ? Ok("welcome") : Challenge();
    });
    const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/a?b#c";
    WWW* request = Get(url);
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_EQ(request->ErrorText(), nullptr);
    EXPECT_EQ(Body(request), "welcome");
    EXPECT_EQ(std::string(request->RequestUrl()), server.Url("/a?b#c"));
    const std::vector<HttpRequest> received = server.Requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[0].HasHeader("Authorization"));
    for (const HttpRequest& each : received)
    {
        EXPECT_EQ(each.target, "/a?b");
        EXPECT_EQ(each.raw.find("user:secret@"), std::string::npos);
        EXPECT_EQ(each.raw.find("secret"), std::string::npos);
    }
    ExpectNoSecretIn(request);
    WWW::DropReference(request);
}

TEST_F(WWWCredentialsTest, ASecondChallengeFailsTheRequest)
{
    LocalHttpServer server([](const HttpRequest&) { return Challenge(); });
    const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/locked";
    WWW* request = Get(url);
    ASSERT_TRUE(RunUntilDone(request));
    ASSERT_NE(request->ErrorText(), nullptr);
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(Body(request), "");
    ExpectNoSecretIn(request);
    WWW::DropReference(request);
}

TEST_F(WWWCredentialsTest, ChallengeWithoutCredentialsFails)
{
    LocalHttpServer server([](const HttpRequest&) { return Challenge(); });
    WWW* request = Get(server.Url("/locked"));
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_NE(request->ErrorText(), nullptr);
    EXPECT_EQ(server.Requests().size(), 1u);
    WWW::DropReference(request);
}

TEST_F(WWWCredentialsTest, CredentialsNeverReachAnotherPort)
{
    ExpectCredentialsStayAtTheirPort(nullptr);
}

TEST_F(WWWCredentialsTest, ConnectionFailureTextsHoldNoCredentials)
{
    // A port nobody listens on: the refusal names the host, never the password.
    int freePort = 0;
    {
        LocalHttpServer probe([](const HttpRequest&) { return Ok(); });
        freePort = probe.Port();
    }
    WWW* request = Get("http://user:secret@127.0.0.1:" + std::to_string(freePort) + "/x");
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_NE(request->ErrorText(), nullptr);
    ExpectNoSecretIn(request);
    WWW::DropReference(request);
}

TEST_F(WWWCredentialsTest, OverHttpsCredentialsStayWithTheirOwnPort)
{
    const TestSupport::TestCertificates* certificates = TestSupport::TestCertificates::Get();
    ASSERT_NE(certificates, nullptr) << TestSupport::TestCertificates::Failure();
    const TestSupport::TrustedTestAuthority trusted(*certificates);
    ExpectCredentialsStayAtTheirPort(&certificates->Valid());
}

TEST_F(WWWCredentialsTest, URLWithoutSchemeNeverSendsOrTellsItsCredentials)
{
    // Written without "scheme://" (no scheme, no slashes, one slash or
    // three), the user information still must not be sent unasked nor told
    // back: the transfer reads all of these as a host with credentials.
    LocalHttpServer server([](const HttpRequest&) { return Challenge(); });
    const std::string port = std::to_string(server.Port());
    const std::string urls[] = {"user:secret@127.0.0.1:" + port + "/x", "//user:secret@127.0.0.1:" + port + "/x",
                                "http:/user:secret@127.0.0.1:" + port + "/x",
                                "http:///user:secret@127.0.0.1:" + port + "/x"};
    for (const std::string& url : urls)
    {
        SCOPED_TRACE(url);
        const size_t before = server.Requests().size();
        WWW* request = Get(url);
        ASSERT_TRUE(RunUntilDone(request));
        const std::vector<HttpRequest> received = server.Requests();
        for (size_t i = before; i < received.size(); ++i)
            EXPECT_EQ(received[i].raw.find("Authorization"), std::string::npos) << received[i].raw;
        ExpectNoSecretIn(request);
        WWW::DropReference(request);
    }
}
