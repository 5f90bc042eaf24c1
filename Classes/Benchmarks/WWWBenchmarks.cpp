// 64 MiB from a local server: through the engine's web request and the
// shell's connection, against bare libcurl receiving into a growing buffer,
// and over HTTPS against plain HTTP.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <vector>
#include "Classes/Orvel/WWWConnection.h"
#include "Platform/Foundation/TestSupport/LocalHttpServer.h"
#include "Platform/Foundation/TestSupport/TestCertificates.h"
#include "Platform/Foundation/TestSupport/TrustedTestAuthority.h"
#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Misc/WWW.h"

namespace
{
// 1 << 20 is 1,048,576 bytes; 64 such chunks make the 67,108,864 bytes that each download is
// checked against.
const size_t kChunk = 1 << 20;
const size_t kChunks = 64;

TestSupport::LocalHttpServer& Server()
{
    // The response holds a single 1 MiB part and repeats it 64 times, so the body never has to
    // exist whole on the server's side. The handler ignores the request, so the path in the URL
    // does not matter. The server is made on first use and shared by the later benchmarks.
    static TestSupport::LocalHttpServer s_Server([](const TestSupport::HttpRequest&) {
        TestSupport::HttpResponse response;
        response.parts.push_back(std::string(kChunk, 'w'));
        response.repeat = kChunks;
        return response;
    });
    return s_Server;
}

size_t Append(char* bytes, size_t size, size_t count, void* user)
{
    std::vector<char>* body = static_cast<std::vector<char>*>(user);
    body->insert(body->end(), bytes, bytes + size * count);
    // libcurl treats any count other than the one it passed in as a write error and aborts the
    // transfer.
    return size * count;
}

void BM_Download64MiB_BareCurl(benchmark::State& state)
{
    const std::string url = Server().Url("/big");
    for (auto _ : state)
    {
        // The buffer and the handle are new in each pass, so neither spare capacity nor an open
        // connection carries over. The buffer's regrowth is part of the baseline.
        std::vector<char> body;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        const CURLcode result = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        // The size is checked as well as the result, since a shorter body could still end in a
        // successful transfer.
        if (result != CURLE_OK || body.size() != kChunk * kChunks)
            state.SkipWithError("bare download failed");
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunk * kChunks));
}
BENCHMARK(BM_Download64MiB_BareCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

// The same body over HTTPS, from a server with a certificate of the test
// authority.
TestSupport::LocalHttpServer* TlsServer()
{
    const TestSupport::TestCertificates* certificates = TestSupport::TestCertificates::Get();
    // Returning before the static below is reached means the server is constructed only when there
    // is a certificate to give it. Callers must be ready for null.
    if (certificates == nullptr)
        return nullptr;
    static TestSupport::LocalHttpServer s_Server(
        [](const TestSupport::HttpRequest&) {
            TestSupport::HttpResponse response;
            response.parts.push_back(std::string(kChunk, 'w'));
            response.repeat = kChunks;
            return response;
        },
        certificates->Valid());
    return &s_Server;
}

// Shared by the plain and the TLS benchmark, so the two differ only in the URL and the server
// behind it.
void DownloadThroughWebRequest(benchmark::State& state, const std::string& url)
{
    InstallWWWConnections();
    for (auto _ : state)
    {
        WWW* request = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders());
        // This thread polls the main loader until the request is done, so the time spent here is
        // part of the measured download.
        while (!WWW::IsDone(request))
            URLLoader::Main().Poll(10);
        if (request->ErrorText() != nullptr || request->ReceivedLength() != static_cast<int64_t>(kChunk * kChunks))
            state.SkipWithError("web request failed");
        // Balances the Create above. The error text and length are read first because the request
        // may be gone afterwards.
        WWW::DropReference(request);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunk * kChunks));
}

void BM_Download64MiB_WebRequest(benchmark::State& state)
{
    DownloadThroughWebRequest(state, Server().Url("/big"));
}
BENCHMARK(BM_Download64MiB_WebRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

void BM_Download64MiB_WebRequestOverTls(benchmark::State& state)
{
    TestSupport::LocalHttpServer* server = TlsServer();
    if (server == nullptr || !server->Started())
    {
        state.SkipWithError("no TLS server");
        return;
    }
    // Get() can be dereferenced because TlsServer returns a server only after finding
    // certificates. The object must live through the downloads below.
    const TestSupport::TrustedTestAuthority trusted(*TestSupport::TestCertificates::Get());
    DownloadThroughWebRequest(state, server->Url("/big"));
}
BENCHMARK(BM_Download64MiB_WebRequestOverTls)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);
} // namespace

int main(int argc, char** argv)
{
    // Each entry has a label, the measured benchmark and the one it is divided by. Names carry
    // their option suffixes, so the font pair has no /real_time while the others do. The table
    // also covers benchmarks registered in the other two files.
    return TestSupport::RunBenchmarksWithRatios(argc, argv, {
        {"64 MiB web request / bare libcurl (target <= 1.1)", "BM_Download64MiB_WebRequest/repeats:10/real_time",
         "BM_Download64MiB_BareCurl/repeats:10/real_time"},
        {"64 MiB web request over TLS / over plain HTTP (recorded)", "BM_Download64MiB_WebRequestOverTls/repeats:10/real_time",
         "BM_Download64MiB_WebRequest/repeats:10/real_time"},
        // SurfaceBenchmarks.cpp
        {"headless frame with the surface check / without (target <= 1.02)",
         "BM_HeadlessFrame_WithSurfaceCheck/repeats:10/real_time", "BM_HeadlessFrame_WithoutSurfaceCheck/repeats:10/real_time"},
        {"screenshot capture / bare glReadPixels (target <= 1.2)",
         "BM_Capture_CompletePendingScreenshot/repeats:10/real_time", "BM_Capture_BareReadPixels/repeats:10/real_time"},
        // SystemFontBenchmarks.cpp
        {"system font face from the catalogue / FreeType opening a DejaVu face (target < 0.01)",
         "BM_SystemFontFace_CatalogueLookup/repeats:5", "BM_SystemFontFace_FreeTypeOpen/repeats:5"},
    });
}
