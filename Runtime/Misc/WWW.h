#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Misc/WWWShell.h"

class WebStream;

// Request header fields by name.
typedef std::map<std::string, std::string> WWWHeaders;

// A download or upload over HTTP made for scripts (and the hardware report),
// reference-counted: every holder adds its own reference and drops it when
// done. The transfer runs in the shell; its callbacks arrive on the main
// thread. A download that turns out to be a streamed web archive feeds a
// WebStream reader as it arrives, and is done when the reader is ready.
class WWW
{
public:
    // Starts the request with one reference: a POST when `postBytes` is given
    // with a length above 0, else a GET. URLs starting with "http" carry the
    // engine version in "X-Orvel-Version".
    static WWW* Create(const char* url, const uint8_t* postBytes, int32_t postLength, const WWWHeaders& headers,
                       bool cached = false, uint32_t version = 0, uint32_t crc = 0);

    static void AddReference(WWW* request);
    // The last drop destroys the request; a running transfer is cancelled.
    static void DropReference(WWW* request);
    static bool IsDone(WWW* request);
    // The delayed call CallWhenDone queues for its object while it waits.
    static DelayedCallback CompletionPoll();
    // Calls `callback` (object, userData) once, in the first frame in which
    // the request is done, then `cleanup` (userData) when given. Holds a
    // reference on the request meanwhile.
    static void CallWhenDone(WWW* request, DelayedCallback callback, Object* object, void* userData,
                             DelayedCallCleanup cleanup);

    virtual const uint8_t* ReceivedBytes() = 0;
    virtual const uint8_t* ReceivedBytesSoFar() = 0;
    virtual int64_t ReceivedLength() = 0;
    virtual int64_t ReceivedLengthSoFar() = 0;
    virtual double EstimatedSecondsLeft() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Abort() = 0;
    virtual float DownloadFraction() = 0;
    virtual float UploadFraction() = 0;
    // Null when there is no error.
    virtual const char* ErrorText();
    virtual void StoreErrorText(const std::string& text);
    virtual const char* RequestUrl() = 0;
    virtual std::string ResponseHeaderText() = 0;
    virtual bool Finished() = 0;
    virtual void CompleteWebStream() = 0;
    virtual int SecurityPolicy() { return 1; }
    virtual int RequestKind() = 0;
    virtual WebStream* AttachedWebStream() { return m_WebStream; }
    virtual bool IsCached();
    virtual void ApplyThreadPriority(int32_t priority);
    virtual ~WWW();
    virtual bool FinishedFlag() = 0;

    int32_t ReferenceCount() const { return m_ReferenceCount.load(); }

protected:
    WWW(bool cached, uint32_t version, uint32_t crc) : m_Cached(cached), m_Version(version), m_Crc(crc) {}
    // Probes the bytes received so far for a streamed archive, then passes
    // the reader every byte it has not seen.
    void FeedWebStreamBase(bool final);

    WebStream* m_WebStream = nullptr;
    bool m_ArchiveProbeDone = false;
    int64_t m_BytesFed = 0;
    // The length the last archive probe read, while no reader exists.
    int64_t m_BytesProbed = 0;
    std::string m_ErrorText;
    bool m_Cached;
    uint32_t m_Version;
    uint32_t m_Crc;
    int32_t m_ThreadPriority = 2;
    std::atomic<int32_t> m_ReferenceCount{1};
};

// The request whose transfer runs in the shell's connection.
class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(bool cached, uint32_t version, uint32_t crc);
    ~iPhoneWWW() override;

    const uint8_t* ReceivedBytes() override;
    const uint8_t* ReceivedBytesSoFar() override { return ReceivedBytes(); }
    int64_t ReceivedLength() override;
    int64_t ReceivedLengthSoFar() override { return ReceivedLength(); }
    double EstimatedSecondsLeft() override { return m_Done ? 0.0 : m_EstimatedSecondsLeft; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Abort() override;
    float DownloadFraction() override;
    float UploadFraction() override;
    const char* ErrorText() override;
    const char* RequestUrl() override;
    std::string ResponseHeaderText() override { return m_ResponseHeaderText; }
    bool Finished() override { return m_Done; }
    void CompleteWebStream() override;
    int RequestKind() override { return 1; }
    bool FinishedFlag() override { return m_Done; }
    void FeedWebStream(bool final) { FeedWebStreamBase(final); }
    // The body length when announced, else the reader's announced size.
    uint64_t ExpectedLength();

    void SetConnection(WWWConnectionHandle handle) { m_Connection = handle; }
    void MarkDoneWithError(const std::string& text);

private:
    friend void EngineWWWOnResponse(iPhoneWWW*, int32_t, uint32_t, const char*);
    friend void EngineWWWOnHttpError(iPhoneWWW*, int32_t, const char*);
    friend void EngineWWWOnData(iPhoneWWW*, int32_t, int32_t);
    friend void EngineWWWOnUploadProgress(iPhoneWWW*, uint32_t, uint32_t);
    friend void EngineWWWOnFinished(iPhoneWWW*);
    friend void EngineWWWOnFailure(iPhoneWWW*, const char*);

    WWWConnectionHandle m_Connection = nullptr;
    std::string m_ResponseHeaderText;
    std::string m_ShellErrorText;
    double m_StartTime;
    double m_EstimatedSecondsLeft = 0.0;
    double m_UploadFraction = 0.0;
    uint64_t m_ExpectedLength = 0;
    bool m_Done = false;
    bool m_ResponseReceived = false;
};

// Entry points the shell's connection calls, on the main thread.
void EngineWWWOnResponse(iPhoneWWW* request, int32_t status, uint32_t expectedLength, const char* headerText);
void EngineWWWOnHttpError(iPhoneWWW* request, int32_t status, const char* statusText);
void EngineWWWOnData(iPhoneWWW* request, int32_t receivedLength, int32_t expectedLength);
void EngineWWWOnUploadProgress(iPhoneWWW* request, uint32_t written, uint32_t expected);
void EngineWWWOnFinished(iPhoneWWW* request);
void EngineWWWOnFailure(iPhoneWWW* request, const char* errorText);
