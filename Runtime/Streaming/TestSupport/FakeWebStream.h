#pragma once
// Stand-in for the streamed web-archive reader: its probe answers come from
// a list the test sets, and each reader records what it is fed and answers
// what the test sets. Installed as the factory while it lives.
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Streaming/WebStream.h"

class FakeWebStream : public WebStream
{
public:
    void AddReference() override { ++references; }
    void Release() override
    {
        if (--references == 0)
            released = true;
    }
    bool Feed(const uint8_t* bytes, size_t length, bool finished) override
    {
        fed.insert(fed.end(), bytes, bytes + length);
        ++feedCalls;
        finishedFeeding = finishedFeeding || finished;
        return !failed;
    }
    bool IsReady() override { return ready || failed; }
    void Complete() override { ++completeCalls; }
    bool HeaderParsed() const override { return headerParsed; }
    uint64_t AnnouncedSize() const override { return announcedSize; }
    bool HasFailed() const override { return failed; }
    std::string ErrorText() const override { return errorText; }
    std::string CacheLocation() const override { return cacheLocation; }
    void SetThreadPriority(int32_t priority) override { threadPriority = priority; }

    int references = 0;
    bool released = false;
    std::string createdWithUrl;
    bool createdWithNoUrl = false;
    uint32_t createdVersion = 0;
    uint32_t createdCrc = 0;
    std::vector<uint8_t> fed;
    int feedCalls = 0;
    bool finishedFeeding = false;
    int completeCalls = 0;
    bool ready = false;
    bool headerParsed = false;
    uint64_t announcedSize = 0;
    bool failed = false;
    std::string errorText;
    std::string cacheLocation;
    int32_t threadPriority = -1;
};

class FakeWebStreamFactory : public WebStreamFactory
{
public:
    FakeWebStreamFactory() { SetWebStreamFactory(this); }
    ~FakeWebStreamFactory() { SetWebStreamFactory(nullptr); }
    FakeWebStreamFactory(const FakeWebStreamFactory&) = delete;
    FakeWebStreamFactory& operator=(const FakeWebStreamFactory&) = delete;

    WebStream::ProbeResult Probe(const uint8_t* bytes, size_t length) override
    {
        probedLengths.push_back(length);
        if (answers.empty())
            return WebStream::kProbeNotArchive;
        const WebStream::ProbeResult answer = answers.front();
        if (answers.size() > 1)
            answers.pop_front();
        return answer;
    }
    WebStream* Create(const char* cacheUrl, uint32_t version, uint32_t crc) override
    {
        streams.push_back(std::make_unique<FakeWebStream>());
        FakeWebStream* stream = streams.back().get();
        stream->createdWithNoUrl = cacheUrl == nullptr;
        stream->createdWithUrl = cacheUrl != nullptr ? cacheUrl : "";
        stream->createdVersion = version;
        stream->createdCrc = crc;
        return stream;
    }

    // Probe answers in order; the last one repeats.
    std::deque<WebStream::ProbeResult> answers;
    std::vector<size_t> probedLengths;
    // The readers stay here (released ones too) for the test to read.
    std::vector<std::unique_ptr<FakeWebStream>> streams;
};
