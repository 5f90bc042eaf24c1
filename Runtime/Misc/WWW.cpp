#include "Runtime/Misc/WWW.h"
#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/WebStream.h"

namespace
{
const char kVersionHeader[] = "X-Orvel-Version";
constexpr int64_t kReaderHeaderLimit = static_cast<int64_t>(WebStream::kHeaderChunkBytes);

// Removes every entry whose name matches in any letter case, so the value
// set afterwards is the only one sent.
void EraseHeader(WWWHeaders& headers, const char* name)
{
    for (auto it = headers.begin(); it != headers.end();)
        it = strcasecmp(it->first.c_str(), name) == 0 ? headers.erase(it) : std::next(it);
}

struct CallWhenDoneRecord
{
    WWW* request;
    DelayedCallback callback;
    void* userData;
    DelayedCallCleanup cleanup;
    InstanceID object;
    // Set while the callback runs: the step it resumes may stop every
    // coroutine of the object (destroying or deactivating it), which
    // cancels this wait and runs its clean-up inside the callback.
    bool calling = false;
    // The clean-up ran while calling: the record goes once the callback
    // returns.
    bool cleanedUp = false;
};

void CheckWhenDone(Object* object, void* userData);

int IsThisRecord(void* userData, void* record)
{
    return userData == record ? 1 : 0;
}

void CheckWhenDone(Object* object, void* userData)
{
    CallWhenDoneRecord* record = static_cast<CallWhenDoneRecord*>(userData);
    if (record->request != nullptr && !WWW::IsDone(record->request))
        return;
    record->calling = true;
    record->callback(object, record->userData);
    record->calling = false;
    if (record->cleanedUp)
    {
        delete record;
        return;
    }
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCalls(record->object, &CheckWhenDone, &IsThisRecord, record);
}

void CleanUpWhenDone(void* userData)
{
    CallWhenDoneRecord* record = static_cast<CallWhenDoneRecord*>(userData);
    WWW::DropReference(record->request);
    record->request = nullptr;
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    if (record->calling)
        record->cleanedUp = true;
    else
        delete record;
}
} // namespace

WWW* WWW::Create(const char* url, const uint8_t* postBytes, int32_t postLength, const WWWHeaders& headers,
                 bool cached, uint32_t version, uint32_t crc)
{
    if (url == nullptr)
        url = "";
    WWWHeaders sent = headers;
    if (std::strlen(url) >= 4 && std::strncmp(url, "http", 4) == 0)
    {
        EraseHeader(sent, kVersionHeader);
        sent[kVersionHeader] = kEngineVersionString;
    }
    iPhoneWWW* request = new iPhoneWWW(cached, version, crc);
    WWWHeaderDictionary dictionary(sent.begin(), sent.end());
    WWWConnectionHandle handle = postBytes != nullptr && postLength > 0
                                     ? OrvelStartWWWPost(request, dictionary, url, postBytes, postLength)
                                     : OrvelStartWWWGet(request, dictionary, url);
    request->SetConnection(handle);
    if (handle == nullptr)
    {
        ErrorString("The web request could not be started: no connection is available.");
        request->MarkDoneWithError("No connection is available for web requests.");
    }
    return request;
}

void WWW::AddReference(WWW* request)
{
    if (request != nullptr)
        request->m_ReferenceCount.fetch_add(1, std::memory_order_seq_cst);
}

void WWW::DropReference(WWW* request)
{
    if (request != nullptr && request->m_ReferenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete request;
}

bool WWW::IsDone(WWW* request)
{
    if (request->m_WebStream != nullptr)
        return request->m_WebStream->IsReady();
    return request->FinishedFlag();
}

DelayedCallback WWW::CompletionPoll()
{
    return &CheckWhenDone;
}

void WWW::CallWhenDone(WWW* request, DelayedCallback callback, Object* object, void* userData,
                       DelayedCallCleanup cleanup)
{
    CallWhenDoneRecord* record = new CallWhenDoneRecord{request, callback, userData, cleanup,
                                                        object != nullptr ? object->GetInstanceID() : InstanceID(0)};
    AddReference(request);
    ScheduleDelayedCall(&CheckWhenDone, record->object, record, &CleanUpWhenDone, RunAfterUpdate | NotBeforeNextFrame,
                        0.0F, -1.0F);
}

const char* WWW::ErrorText()
{
    if (!m_ErrorText.empty())
        return m_ErrorText.c_str();
    if (m_WebStream != nullptr && m_WebStream->HasFailed())
    {
        m_ErrorText = m_WebStream->ErrorText() + " URL: " + RequestUrl();
        return m_ErrorText.c_str();
    }
    return nullptr;
}

void WWW::StoreErrorText(const std::string& text)
{
    m_ErrorText = text;
}

bool WWW::IsCached()
{
    if (m_WebStream != nullptr)
        return !m_WebStream->CacheLocation().empty();
    return m_Cached;
}

void WWW::ApplyThreadPriority(int32_t priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream != nullptr)
        m_WebStream->SetThreadPriority(priority);
}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

void WWW::FeedWebStreamBase(bool final)
{
    if (!m_ArchiveProbeDone)
    {
        LockPartialData();
        const int64_t length = ReceivedLengthSoFar();
        // Once the last probe read past the reader's header chunk the answer
        // only decides between ordinary data and a failing reader, so the
        // probe, which reads every byte, runs again only when the data has
        // doubled and with the last piece: linear work, the same outcome.
        const bool probeNow = final || m_BytesProbed <= kReaderHeaderLimit || length >= 2 * m_BytesProbed;
        WebStream::ProbeResult probe = WebStream::kProbeNeedMore;
        if (probeNow)
        {
            probe = WebStream::ProbeHeader(ReceivedBytesSoFar(), static_cast<size_t>(length));
            m_BytesProbed = length;
        }
        if (probe == WebStream::kProbeNotArchive)
        {
            m_ArchiveProbeDone = true;
        }
        else if (probe == WebStream::kProbeComplete)
        {
            m_ArchiveProbeDone = true;
            m_WebStream = m_Cached ? WebStream::Create(RequestUrl(), m_Version, m_Crc) : WebStream::Create(nullptr, 0, m_Crc);
            if (m_WebStream != nullptr)
            {
                ApplyThreadPriority(m_ThreadPriority);
                m_WebStream->AddReference();
            }
        }
        UnlockPartialData();
    }
    if (m_WebStream != nullptr)
    {
        LockPartialData();
        const int64_t length = ReceivedLengthSoFar();
        if (length > m_BytesFed || final)
            m_WebStream->Feed(ReceivedBytesSoFar() + m_BytesFed, static_cast<size_t>(length - m_BytesFed), final);
        m_BytesFed = length;
        UnlockPartialData();
    }
}

iPhoneWWW::iPhoneWWW(bool cached, uint32_t version, uint32_t crc) : WWW(cached, version, crc), m_StartTime(GetMonotonicSeconds())
{
}

iPhoneWWW::~iPhoneWWW()
{
    OrvelReleaseWWWConnection(m_Connection);
    m_Connection = nullptr;
}

const uint8_t* iPhoneWWW::ReceivedBytes()
{
    return OrvelWWWDataBytes(m_Connection);
}

int64_t iPhoneWWW::ReceivedLength()
{
    return OrvelWWWDataLength(m_Connection);
}

void iPhoneWWW::Abort()
{
    if (!m_Done)
        OrvelAbortWWW(m_Connection);
}

float iPhoneWWW::DownloadFraction()
{
    if (m_Done)
        return 1.0F;
    if (m_ExpectedLength == 0)
        return 0.0F;
    return static_cast<float>(ReceivedLength()) / static_cast<float>(m_ExpectedLength);
}

float iPhoneWWW::UploadFraction()
{
    return m_ResponseReceived ? 1.0F : static_cast<float>(m_UploadFraction);
}

const char* iPhoneWWW::ErrorText()
{
    if (!m_ShellErrorText.empty())
        return m_ShellErrorText.c_str();
    return WWW::ErrorText();
}

const char* iPhoneWWW::RequestUrl()
{
    return OrvelWWWURL(m_Connection);
}

void iPhoneWWW::CompleteWebStream()
{
    if (m_WebStream != nullptr)
        m_WebStream->Complete();
}

uint64_t iPhoneWWW::ExpectedLength()
{
    if (m_ExpectedLength != 0)
        return m_ExpectedLength;
    return m_WebStream != nullptr && m_WebStream->HeaderParsed() ? m_WebStream->AnnouncedSize() : 0;
}

void iPhoneWWW::MarkDoneWithError(const std::string& text)
{
    m_Done = true;
    m_ShellErrorText = text;
}

void EngineWWWOnResponse(iPhoneWWW* request, int32_t status, uint32_t expectedLength, const char* headerText)
{
    request->m_ResponseReceived = true;
    request->m_ExpectedLength = expectedLength;
    if (headerText != nullptr)
        request->m_ResponseHeaderText = headerText;
}

void EngineWWWOnHttpError(iPhoneWWW* request, int32_t status, const char* statusText)
{
    request->m_Done = true;
    // Room for any int: sign, ten digits, ": " and the terminator.
    char prefix[16];
    std::snprintf(prefix, sizeof(prefix), "%d: ", status);
    request->m_ShellErrorText = std::string(prefix) + (statusText != nullptr ? statusText : "");
}

void EngineWWWOnData(iPhoneWWW* request, int32_t receivedLength, int32_t expectedLength)
{
    // Nothing received of nothing announced is 0 / 0: nothing left to wait for.
    const double estimate = DownloadTimeRemaining(receivedLength, expectedLength, request->m_StartTime);
    request->m_EstimatedSecondsLeft = std::isnan(estimate) ? 0.0 : estimate;
    request->FeedWebStream(false);
}

void EngineWWWOnUploadProgress(iPhoneWWW* request, uint32_t written, uint32_t expected)
{
    // Nothing to send yet counts as nothing sent, not as a fraction of zero.
    request->m_UploadFraction =
        expected == 0 ? 0.0 : static_cast<double>(static_cast<float>(written) / static_cast<float>(expected));
}

void EngineWWWOnFinished(iPhoneWWW* request)
{
    request->m_Done = true;
    request->FeedWebStream(true);
}

void EngineWWWOnFailure(iPhoneWWW* request, const char* errorText)
{
    request->m_Done = true;
    request->m_ShellErrorText = errorText != nullptr ? errorText : "";
    request->FeedWebStream(true);
}
