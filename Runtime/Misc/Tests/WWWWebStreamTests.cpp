// A download that turns out to be a streamed web archive: the engine's
// reader takes its bytes as the shell delivers them.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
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

// The engine's own reader, with every probe's length and the length at
// which the reader was made recorded.
class ProbeRecordingWebStreams : public WebStreamFactory
{
public:
    ProbeRecordingWebStreams() { SetWebStreamFactory(this); }
    ~ProbeRecordingWebStreams() { SetWebStreamFactory(nullptr); }
    ProbeRecordingWebStreams(const ProbeRecordingWebStreams&) = delete;
    ProbeRecordingWebStreams& operator=(const ProbeRecordingWebStreams&) = delete;

    WebStream::ProbeResult Probe(const uint8_t* bytes, size_t length) override
    {
        probedLengths.push_back(length);
        SetWebStreamFactory(nullptr);
        const WebStream::ProbeResult result = WebStream::ProbeHeader(bytes, length);
        SetWebStreamFactory(this);
        return result;
    }
    WebStream* Create(const char* cacheUrl, uint32_t version, uint32_t crc) override
    {
        createdAfterProbing = probedLengths.empty() ? 0 : probedLengths.back();
        SetWebStreamFactory(nullptr);
        WebStream* stream = WebStream::Create(cacheUrl, version, crc);
        SetWebStreamFactory(this);
        return stream;
    }

    std::vector<size_t> probedLengths;
    size_t createdAfterProbing = 0;
};

// The reader takes the header from its first chunk only.
constexpr size_t kProbeTestReaderChunk = 131072;
constexpr size_t kProbeTestPiece = 1024;

// A stored archive whose header carries a first text of `textLength` bytes.
std::vector<uint8_t> ArchiveWithLongHeaderText(size_t textLength)
{
    const std::vector<uint8_t> body = BodyBytes({{"level", std::vector<uint8_t>(5000, 0x42)}});
    HeaderFields fields;
    fields.firstText = std::string(textLength, 'v');
    fields.levels = {{0, static_cast<uint32_t>(body.size())}};
    fields.completeFileSize = static_cast<uint32_t>(fields.Bytes().size() + body.size());
    std::vector<uint8_t> bytes = fields.Bytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A valid signature and version, then a megabyte of header text that never
// ends.
std::vector<uint8_t> UnterminatedHeaderText()
{
    std::vector<uint8_t> bytes;
    AppendText(bytes, "OrvelRaw");
    AppendBigEndian(bytes, 3);
    bytes.resize(bytes.size() + 1048576, 'v');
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

// Past the reader's first chunk an unfinished header can only decide between
// ordinary data and a reader that rejects it, so the probe over every byte
// does not run again at every piece; the outcome is the same as probing at
// every piece, and a header inside the first chunk is still found at once.
TEST(WWWWebStream, TheArchiveProbeStaysLinearPastTheReadersHeaderChunk)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
        bool readerExpected;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"header text that never ends", UnterminatedHeaderText(), false, nullptr},
        {"header ending past the first chunk", ArchiveWithLongHeaderText(200000), true,
         "Invalid Orvel Web File (Can't parse header). URL: http://example.test/level.orvel"},
        {"header ending inside the first chunk", ArchiveWithLongHeaderText(100000), true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture log;
        ProbeRecordingWebStreams streams;
        PiecewiseServingShell shell;
        shell.data = c.data;
        WWW* request = WWW::Create("http://example.test/level.orvel", nullptr, 0, WWWHeaders());
        ASSERT_NE(shell.request, nullptr);
        shell.Deliver(kProbeTestPiece);
        request->CompleteWebStream();

        EXPECT_TRUE(WWW::IsDone(request));
        EXPECT_EQ(request->AttachedWebStream() != nullptr, c.readerExpected);
        if (c.error != nullptr)
        {
            ASSERT_NE(request->ErrorText(), nullptr);
            EXPECT_EQ(std::string(request->ErrorText()), c.error);
        }
        else
        {
            EXPECT_EQ(request->ErrorText(), nullptr);
        }
        const size_t pastChunk = static_cast<size_t>(
            std::count_if(streams.probedLengths.begin(), streams.probedLengths.end(),
                          [](size_t length) { return length > kProbeTestReaderChunk; }));
        const double doublings = std::log2(static_cast<double>(c.data.size()) / kProbeTestReaderChunk);
        EXPECT_LE(pastChunk, static_cast<size_t>(std::max(0.0, std::ceil(doublings))) + 2);
        if (c.readerExpected && c.error == nullptr)
        {
            // Found with the piece that completed the header, not at the end.
            EXPECT_LT(streams.createdAfterProbing, c.data.size());
            EXPECT_LE(streams.createdAfterProbing, kProbeTestReaderChunk);
        }
        WWW::DropReference(request);
    }
}
