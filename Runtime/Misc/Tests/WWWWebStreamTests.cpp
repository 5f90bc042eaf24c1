// A download that turns out to be a streamed web archive: the engine's
// reader takes its bytes as the shell delivers them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Streaming/TestSupport/WebArchiveBytes.h"
#include "Runtime/Streaming/WebStream.h"

using namespace web_archive_test;

namespace
{
// Serves the bytes delivered so far of one download.
class PiecewiseServingShell : public WWWShellBackend
{
public:
    PiecewiseServingShell() { SetWWWShellBackend(this); }
    ~PiecewiseServingShell() { SetWWWShellBackend(nullptr); }

    WWWConnectionHandle StartGet(iPhoneWWW* r, const WWWHeaderDictionary&, const char* u) override
    {
        request = r;
        url = u;
        return this;
    }
    WWWConnectionHandle StartPost(iPhoneWWW*, const WWWHeaderDictionary&, const char*, const uint8_t*, int32_t) override
    {
        return nullptr;
    }
    void Release(WWWConnectionHandle) override {}
    const uint8_t* DataBytes(WWWConnectionHandle) override { return data.data(); }
    int32_t DataLength(WWWConnectionHandle) override { return static_cast<int32_t>(delivered); }
    const char* URL(WWWConnectionHandle) override { return url.c_str(); }
    void Abort(WWWConnectionHandle) override {}

    void Deliver(size_t piece)
    {
        for (delivered = 0; delivered < data.size();)
        {
            delivered = std::min(data.size(), delivered + piece);
            EngineWWWOnData(request, static_cast<int32_t>(delivered), static_cast<int32_t>(data.size()));
        }
        EngineWWWOnFinished(request);
    }

    iPhoneWWW* request = nullptr;
    std::string url;
    std::vector<uint8_t> data;
    size_t delivered = 0;
};

std::vector<uint8_t> StoredArchive(const std::vector<uint8_t>& payload, size_t extra)
{
    const std::vector<uint8_t> body = BodyBytes({{"level", payload}});
    HeaderFields fields;
    fields.levels = {{0, static_cast<uint32_t>(body.size())}};
    fields.completeFileSize = static_cast<uint32_t>(fields.Bytes().size() + body.size());
    std::vector<uint8_t> bytes = fields.Bytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.resize(bytes.size() + extra, 0x55);
    return bytes;
}
} // namespace

TEST(WWWWebStream, AnArchiveDownloadIsReadByTheEngineReader)
{
    PiecewiseServingShell shell;
    shell.data = StoredArchive(std::vector<uint8_t>(300000, 0x42), 0);
    WWW* request = WWW::Create("http://example.test/level.orvel", nullptr, 0, WWWHeaders());
    ASSERT_NE(shell.request, nullptr);
    shell.Deliver(40000);
    ASSERT_NE(request->AttachedWebStream(), nullptr);
    request->CompleteWebStream();
    EXPECT_TRUE(WWW::IsDone(request));
    EXPECT_EQ(request->ErrorText(), nullptr);
    WWW::DropReference(request);
}

TEST(WWWWebStream, AReaderFailureBecomesTheDownloadsError)
{
    TestSupport::LogCapture log;
    PiecewiseServingShell shell;
    shell.data = StoredArchive(std::vector<uint8_t>(1000, 0x42), 64);
    WWW* request = WWW::Create("http://example.test/level.orvel", nullptr, 0, WWWHeaders());
    shell.Deliver(300);
    request->CompleteWebStream();
    EXPECT_TRUE(WWW::IsDone(request));
    ASSERT_NE(request->ErrorText(), nullptr);
    EXPECT_EQ(std::string(request->ErrorText()), "Bad file length. URL: http://example.test/level.orvel");
    WWW::DropReference(request);
}
