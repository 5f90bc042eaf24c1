// Web requests from script code end to end: the engine's script classes on
// the player's start-up, the shell's connections, and a server of the test
// on 127.0.0.1. A coroutine that yields a WWW goes on only once the request
// has finished; a multipart form arrives byte for byte as it was built.
#include <gtest/gtest.h>
#include <chrono>
#include <optional>
#include <string>
#include "Classes/Orvel/WWWConnection.h"
#include "Platform/Foundation/TestSupport/LocalHttpServer.h"
#include "Platform/Foundation/TestSupport/TestCertificates.h"
#include "Platform/Foundation/TestSupport/TrustedTestAuthority.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Misc/WWW.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/WebClasses.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using TestSupport::HttpRequest;
using TestSupport::HttpResponse;
using TestSupport::LocalHttpServer;

constexpr const char* kWebScripts = "WebScripts.dll";

Ref<System::String> S(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}

// Fetches `url` in a coroutine, with a form when one is set, and keeps what
// it saw when it went on.
class Fetcher : public E::DurnexBehaviour
{
public:
    Ref<System::String> url;
    Ref<E::WebForm> form;
    int32_t stepsBeforeDone;
    bool resumedDone;
    bool finished;
    Ref<E::ByteArray> body;
    Ref<System::String> contentType;
    Ref<System::String> error;

    Durnex::Enumerator Fetch()
    {
        Ref<E::WWW> www = form != nullptr ? Durnex::New<E::WWW>(url, form->get_body(), MultipartHeaders())
                                          : Durnex::New<E::WWW>(url);
        co_yield www;
        resumedDone = www->get_isDone();
        body = www->get_bytes();
        error = www->get_error();
        Ref<E::WWW::HeaderTable> headers = www->get_responseHeaderTable();
        Ref<System::String> value;
        if (headers->TryGetValue(S("CONTENT-TYPE"), value))
            contentType = value;
        www->Dispose();
        finished = true;
    }
    Durnex::Enumerator FetchAfterFrames()
    {
        Ref<E::WWW> www = Durnex::New<E::WWW>(url);
        co_yield nullptr;
        ++stepsBeforeDone;
        co_yield www;
        resumedDone = www->get_isDone();
        www->Dispose();
        finished = true;
    }

private:
    Ref<E::WWW::HeaderTable> MultipartHeaders()
    {
        Ref<E::WWW::HeaderTable> headers = Durnex::New<E::WWW::HeaderTable>();
        std::string boundary(reinterpret_cast<const char*>(form->m_Boundary->Data()), 40);
        headers->set_Item(S("Content-Type"), S("multipart/form-data; boundary=" + boundary));
        return headers;
    }
};

void RegisterWebScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<Fetcher>(image, "", "Fetcher")
        .Parent<E::DurnexBehaviour>()
        .Field("url", &Fetcher::url)
        .Field("form", &Fetcher::form)
        .Field("stepsBeforeDone", &Fetcher::stepsBeforeDone)
        .Field("resumedDone", &Fetcher::resumedDone)
        .Field("finished", &Fetcher::finished)
        .Field("body", &Fetcher::body)
        .Field("contentType", &Fetcher::contentType)
        .Field("error", &Fetcher::error)
        .Method<&Fetcher::Fetch>("Fetch")
        .Method<&Fetcher::FetchAfterFrames>("FetchAfterFrames")
        .Build();
}

class WWWScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kWebScripts, &RegisterWebScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kWebScripts);
        m_Clock.emplace();
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        InstallWWWConnections();
    }
    void TearDown() override
    {
        if (m_Holder != nullptr)
            DestroyObjectImmediate(m_Holder);
        EXPECT_EQ(URLLoader::Main().RunningCount(), 0u);
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
        }
        m_Clock.reset();
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    Ref<Fetcher> MakeFetcher(const std::string& url)
    {
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Fetcher"));
        m_Holder = FindLiveObject(static_cast<E::Object*>(holder.Get())->m_InstanceID);
        Ref<Fetcher> fetcher = holder->AddComponent<Fetcher>();
        fetcher->url = S(url);
        return fetcher;
    }

    // One frame of the player: the loader's callbacks, then the frame's
    // delayed calls (coroutine steps among them).
    void Frame()
    {
        URLLoader::Main().Poll(5);
        m_Clock->SetFrameCount(m_Clock->GetFrameCount() + 1);
        m_Clock->SetTime(m_Clock->GetFrameTime() + 0.016);
        GetDelayedCallManager()->Update(0xFF);
        ++m_Frames;
    }
    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Frame();
        }
        return true;
    }

    DurnexManager* m_Manager = nullptr;
    ::Object* m_DelayedCalls = nullptr;
    ::Object* m_Holder = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<FakeTimeManager> m_Clock;
    int m_Frames = 0;
};

TEST_F(WWWScriptTest, AYieldedRequestResumesItsCoroutineOnlyOnceFinished)
{
    // The body comes in three parts 60 ms apart: many frames pass meanwhile.
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse response;
        response.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        response.parts = {"first,", "second,", "third"};
        response.pause = std::chrono::milliseconds(60);
        return response;
    });
    Ref<Fetcher> fetcher = MakeFetcher(server.Url("/slow"));
    fetcher->StartCoroutine(S("Fetch"));
    Frame();
    const int started = m_Frames;
    ASSERT_TRUE(RunUntil([&] { return fetcher->finished; }));
    EXPECT_GT(m_Frames - started, 3) << "the coroutine waited for the transfer, not one frame";
    EXPECT_TRUE(fetcher->resumedDone);
    ASSERT_NE(fetcher->body, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fetcher->body->Data()), static_cast<size_t>(fetcher->body->Length())),
              "first,second,third");
    EXPECT_EQ(Durnex::StringToUtf8(fetcher->contentType.Get()), "text/plain; charset=utf-8");
    EXPECT_EQ(fetcher->error, nullptr);
}

TEST_F(WWWScriptTest, ARequestFinishedBeforeTheYieldResumesTheNextFrame)
{
    LocalHttpServer server([](const HttpRequest&) { return HttpResponse::Text(200, "OK", "quick"); });
    Ref<Fetcher> fetcher = MakeFetcher(server.Url("/quick"));
    fetcher->StartCoroutine(S("FetchAfterFrames"));
    ASSERT_TRUE(RunUntil([&] { return fetcher->finished; }));
    EXPECT_EQ(fetcher->stepsBeforeDone, 1);
    EXPECT_TRUE(fetcher->resumedDone);
}

// Stopping every coroutine of a behaviour also drops the wait of one that
// yielded a request: the request's end then runs nothing of it.
TEST_F(WWWScriptTest, StoppingAllCoroutinesDropsTheWaitForAYieldedRequest)
{
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse response;
        response.parts = {"first,", "second"};
        response.pause = std::chrono::milliseconds(60);
        return response;
    });
    Ref<Fetcher> fetcher = MakeFetcher(server.Url("/slow"));
    fetcher->StartCoroutine(S("Fetch"));
    Frame();
    ASSERT_GT(URLLoader::Main().RunningCount(), 0u) << "the request is still under way";
    fetcher->StopAllCoroutines();
    ASSERT_TRUE(RunUntil([] { return URLLoader::Main().RunningCount() == 0; }));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(fetcher->finished);
    EXPECT_EQ(m_Log->CountMessage("Coroutine continue failure"), 0u);
    EXPECT_TRUE(m_Log->Errors().empty());
}

TEST_F(WWWScriptTest, AMultipartFormArrivesAsBuilt)
{
    LocalHttpServer server([](const HttpRequest&) { return HttpResponse::Text(200, "OK", "stored"); });
    Ref<Fetcher> fetcher = MakeFetcher(server.Url("/upload"));
    fetcher->form = Durnex::New<E::WebForm>();
    fetcher->form->AddTextPart(S("player"), S("Ada Lovelace"));
    std::string image("\x89PNG\r\n\x1A\n\x00\x01\x02", 11);
    Ref<E::ByteArray> bytes = E::ByteArray::New(static_cast<int32_t>(image.size()));
    std::memcpy(bytes->Data(), image.data(), image.size());
    fetcher->form->AddBinaryPart(S("shot"), bytes);
    Ref<E::ByteArray> built = fetcher->form->get_body();
    fetcher->StartCoroutine(S("Fetch"));
    ASSERT_TRUE(RunUntil([&] { return fetcher->finished; }));

    const std::vector<HttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, std::string(reinterpret_cast<const char*>(built->Data()), static_cast<size_t>(built->Length())));
    EXPECT_EQ(requests[0].Header("Content-Type"),
              "multipart/form-data; boundary=" + std::string(reinterpret_cast<const char*>(fetcher->form->m_Boundary->Data()), 40));
}
} // namespace

// ---- HTTPS: the certificate checks as a script meets them ----

namespace
{
using TestSupport::TestCertificates;
using TestSupport::TlsIdentity;
using TestSupport::TrustedTestAuthority;

HttpResponse EchoWithVersion(const HttpRequest& request)
{
    return HttpResponse::Text(200, "OK", request.method + " [" + request.body + "] " + request.Header("X-Orvel-Version"));
}

std::string BodyOf(const Ref<E::ByteArray>& bytes)
{
    return bytes == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->Length()));
}
} // namespace

TEST_F(WWWScriptTest, HttpsWithATrustedChainGetsAndPostsLikeHttp)
{
    const TestCertificates* certificates = TestCertificates::Get();
    ASSERT_NE(certificates, nullptr) << TestCertificates::Failure();
    const TrustedTestAuthority trusted(*certificates);
    LocalHttpServer server(&EchoWithVersion, certificates->Valid());
    ASSERT_TRUE(server.Started());
    for (const bool post : {false, true})
    {
        Ref<Fetcher> fetcher = MakeFetcher(server.Url(post ? "/post" : "/get"));
        std::string sent;
        if (post)
        {
            fetcher->form = Durnex::New<E::WebForm>();
            fetcher->form->AddTextPart(S("level"), S("3"));
            Ref<E::ByteArray> built = fetcher->form->get_body();
            sent = BodyOf(built);
        }
        fetcher->StartCoroutine(S("Fetch"));
        ASSERT_TRUE(RunUntil([&] { return fetcher->finished; })) << post;
        EXPECT_EQ(fetcher->error, nullptr) << Durnex::StringToUtf8(fetcher->error.Get());
        EXPECT_EQ(BodyOf(fetcher->body), std::string(post ? "POST" : "GET") + " [" + sent + "] " + kEngineVersionString);
        DestroyObjectImmediate(m_Holder);
        m_Holder = nullptr;
    }
    const std::vector<HttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const HttpRequest& request : requests)
        EXPECT_EQ(request.Header("X-Orvel-Version"), kEngineVersionString);
    EXPECT_EQ(server.ConnectionsWithoutRequest(), 0);
}

TEST_F(WWWScriptTest, HttpsWithAnUntrustedOrMisnamedCertificateFailsWithoutBytes)
{
    const TestCertificates* certificates = TestCertificates::Get();
    ASSERT_NE(certificates, nullptr) << TestCertificates::Failure();
    const TrustedTestAuthority trusted(*certificates);
    const struct
    {
        const char* name;
        const TlsIdentity& identity;
    } cases[] = {
        {"self-signed", certificates->SelfSigned()},
        {"signed for another host", certificates->OtherHost()},
    };
    for (const auto& entry : cases)
    {
        LocalHttpServer server(&EchoWithVersion, entry.identity);
        ASSERT_TRUE(server.Started()) << entry.name;
        Ref<Fetcher> fetcher = MakeFetcher(server.Url("/private"));
        fetcher->StartCoroutine(S("Fetch"));
        ASSERT_TRUE(RunUntil([&] { return fetcher->finished; })) << entry.name;
        ASSERT_NE(fetcher->error, nullptr) << entry.name;
        EXPECT_FALSE(Durnex::StringToUtf8(fetcher->error.Get()).empty()) << entry.name;
        EXPECT_EQ(BodyOf(fetcher->body), "") << entry.name;
        // The client gave up in the handshake: the server never read a request.
        ASSERT_TRUE(RunUntil([&] { return server.ConnectionsWithoutRequest() == 1; })) << entry.name;
        EXPECT_TRUE(server.Requests().empty()) << entry.name;
        DestroyObjectImmediate(m_Holder);
        m_Holder = nullptr;
    }
}
