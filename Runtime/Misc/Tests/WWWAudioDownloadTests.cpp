// A web request read by the audio code: the download file callbacks see the
// request's bytes, progress and end through the adapter, which holds the
// request while it lives.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWAudioDownload.h"

namespace
{
// Serves whatever bytes the test has put in.
class WholeBodyServingShell : public WWWShellBackend
{
public:
    // The backend is one global slot, so the shell installs itself for its own lifetime and the
    // destructor empties the slot. It has to be declared before the request and outlive it.
    WholeBodyServingShell() { SetWWWShellBackend(this); }
    ~WholeBodyServingShell() { SetWWWShellBackend(nullptr); }

    WWWConnectionHandle StartGet(iPhoneWWW*, const WWWHeaderDictionary&, const char* u) override
    {
        url = u;
        // The shell is its own connection handle. The callbacks below ignore the handle they get,
        // so one shell can serve one download at a time.
        return this;
    }
    WWWConnectionHandle StartPost(iPhoneWWW*, const WWWHeaderDictionary&, const char*, const uint8_t*, int32_t) override
    {
        return nullptr;
    }
    void Release(WWWConnectionHandle) override {}
    const uint8_t* DataBytes(WWWConnectionHandle) override { return data.data(); }
    int32_t DataLength(WWWConnectionHandle) override { return static_cast<int32_t>(data.size()); }
    const char* URL(WWWConnectionHandle) override { return url.c_str(); }
    void Abort(WWWConnectionHandle) override {}

    std::vector<uint8_t> data;
    std::string url;
};

const char* AsName(WWWAudioDownload* download)
{
    // The file callbacks take the adapter's address where a file name would go. The cast to the
    // AudioDownload base comes first because a base may sit at another address than the derived
    // object, and reinterpret_cast would not adjust for that.
    return reinterpret_cast<const char*>(static_cast<AudioDownload*>(download));
}
} // namespace

TEST(WWWAudioDownload, TheDownloadCallbacksReadTheRequest)
{
    WholeBodyServingShell shell;
    WWW* request = WWW::Create("http://example.com/sounds/a.wav", nullptr, 0, {});
    ASSERT_NE(request, nullptr);
    auto* iphone = static_cast<iPhoneWWW*>(request);
    WWWAudioDownload* download = WWWAudioDownload::Create(request);
    ASSERT_NE(download, nullptr);
    // One reference is the test's own from Create, the other is held by the adapter.
    EXPECT_EQ(request->ReferenceCount(), 2);
    EXPECT_STREQ(download->GetUrl(), "http://example.com/sounds/a.wav");

    unsigned int size = 0;
    void* handle = nullptr;
    EXPECT_EQ(DownloadFileOpen(AsName(download), 0, &size, &handle, nullptr), 54) << "nothing has arrived";

    EngineWWWOnResponse(iphone, 200, 200, nullptr);
    // The bytes go in before the notification, because the engine fetches them back through
    // DataBytes and DataLength. With 50 of 200 bytes present the progress is 50 / 200 = 0.25.
    shell.data.assign(50, 7);
    EngineWWWOnData(iphone, 50, 200);
    EXPECT_FLOAT_EQ(download->GetProgress(), 0.25F);
    ASSERT_EQ(DownloadFileOpen(AsName(download), 0, &size, &handle, nullptr), 0);
    // Open reports the expected total, not the 50 bytes that have arrived.
    EXPECT_EQ(size, 200u);
    uint8_t buffer[64];
    unsigned int got = 0;
    EXPECT_EQ(DownloadFileRead(handle, buffer, 64, &got, nullptr), 0) << "short, but the request runs on";
    EXPECT_EQ(got, 50u);
    EXPECT_EQ(buffer[49], 7);
    EXPECT_FALSE(download->IsDone());

    EngineWWWOnFinished(iphone);
    EXPECT_TRUE(download->IsDone());
    // The earlier read consumed all 50 bytes. The same call now gives 22 instead of 0, since the
    // finished request can bring no more.
    EXPECT_EQ(DownloadFileRead(handle, buffer, 64, &got, nullptr), 22);
    EXPECT_EQ(DownloadFileClose(handle, nullptr), 0);

    // An extra reference on the adapter is counted by the adapter alone, so the request stays at
    // 2.
    download->AddReference();
    download->DropReference();
    EXPECT_EQ(request->ReferenceCount(), 2);
    download->DropReference();
    EXPECT_EQ(request->ReferenceCount(), 1) << "the adapter's last reference releases the request";
    WWW::DropReference(request);
}
