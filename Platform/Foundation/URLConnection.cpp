/*
 * Runs URL loads on one shared libcurl multi handle and reports their progress to clients. Start
 * wraps the request in a transfer held by both the connection and the loader, then puts its easy
 * handle on the multi handle. While Poll drives libcurl, the static callbacks store headers and
 * body in the transfer and merely queue events. Dispatch delivers them after libcurl has returned,
 * so a client may start, cancel or destroy connections from a callback. A challenge answered with
 * a credential sends the same transfer round again. Nothing here is locked, so Start, Cancel and
 * Poll belong on one thread.
 */
#include "Platform/Foundation/URLConnection.h"
#include <curl/curl.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include "Platform/Foundation/URL.h"

namespace
{
enum class EventKind
{
    kResponse,
    kData,
    kUpload,
    kFinish,
    kFailure,
    kChallenge,
};

// One pending client callback. The two counts matter for kUpload alone; the other kinds take their
// details from the transfer at delivery time.
struct Event
{
    EventKind kind;
    uint64_t written = 0;
    uint64_t expected = 0;
};

// Configure joins name and value into one text line, so a CR or LF would start another header
// line, a NUL would cut the C string short and a colon would move the end of the name.
bool IsAllowedHeader(const std::string& name, const std::string& value)
{
    // The explicit length 6 keeps the NUL and the blanks after it in the set; built from the bare
    // literal, the set would end after LF.
    if (name.empty() || name.find_first_of(std::string(":\r\n\0 \t", 6)) != std::string::npos)
        return false;
    return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string Trimmed(const std::string& text)
{
    // For "  a b\r\n" first is 2 and last is 4, which gives the three characters "a b"; text of
    // blanks alone gives an empty string.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// Returns the first match in arrival order, so later headers of the same name are not seen. The
// pointer goes into the list and is valid until the list changes.
const std::string* FindHeader(const URLHeaderList& headers, const char* name)
{
    for (const auto& header : headers)
    {
        if (EqualsIgnoringCase(header.first, name))
            return &header.second;
    }
    return nullptr;
}

// The number a status line starts with; a status no int holds is as
// unreadable as a missing one.
int StatusCode(const char* text)
{
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    // Reading stops at the first character that is not part of the number: "404 Not Found" gives
    // 404, and text without a number gives 0.
    const long code = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(code);
}

bool IsFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

// The state of one load across all its runs. The connection and the loader share ownership, and
// libcurl holds its raw address as callback data, so the object must stay in place while the easy
// handle is in use.
struct URLTransfer
{
    URLLoader* loader = nullptr;
    URLConnectionClient* client = nullptr;
    // Not owned. The connection's destructor cancels the transfer, and Dispatch checks `cancelled`
    // before it follows this pointer.
    URLConnection* owner = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    URLRequest request;
    URL origin;
    bool isHTTP = false;
    // True while the easy handle sits on the multi handle. Remove and the loader's destructor rely
    // on it to know whether the handle must be taken off.
    bool inMulti = false;
    bool cancelled = false;
    // Set when the outcome is known, which can be before the client has been told of it.
    bool finished = false;

    // The response being read.
    int status = 0;
    URLHeaderList headers;
    bool responseQueued = false;
    URLResponse response;

    std::vector<uint8_t> data;
    // What the client has been told of: bytes stored after the last
    // notification stay unseen when the transfer is cancelled.
    size_t deliveredLength = 0;
    bool tooLarge = false;
    // UINT64_MAX stands for "nothing reported yet", a value no real count is expected to equal.
    uint64_t lastUploadWritten = UINT64_MAX;

    bool challengePending = false;
    // Survives ResetForRetry, so the client can tell a first challenge (0) from one that follows a
    // refused credential (1 or more).
    int failedChallenges = 0;
    URLAuthenticationChallenge challenge;

    std::string failure;
    std::vector<Event> events;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~URLTransfer()
    {
        // The easy handle goes first because it refers to the header list without copying it. It
        // must be off the multi handle by now, which Remove and the loader's destructor see to.
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }

    void Queue(EventKind kind, uint64_t written = 0, uint64_t expected = 0)
    {
        // Neighbouring data events merge, since delivery exposes everything stored by then: chunks
        // of 1000 and 500 bytes between two dispatches become one callback with DataLength() 1500.
        if (kind == EventKind::kData && !events.empty() && events.back().kind == EventKind::kData)
            return;
        // Upload progress merges too, but here the newest counts replace the older ones. An event
        // of another kind in between prevents merging, which keeps the order of events.
        if (kind == EventKind::kUpload && !events.empty() && events.back().kind == EventKind::kUpload)
        {
            events.back().written = written;
            events.back().expected = expected;
            return;
        }
        events.push_back(Event{kind, written, expected});
    }

    // Copies the headers into the response, so header lines that arrive later do not alter what
    // the client is given.
    void QueueResponse(int responseStatus, int64_t expectedLength)
    {
        response.isHTTP = isHTTP;
        response.status = responseStatus;
        response.headers = isHTTP ? headers : URLHeaderList();
        response.expectedLength = expectedLength;
        responseQueued = true;
        Queue(EventKind::kResponse);
    }

    // Only queues the failure. The client hears of it from Dispatch, even when the failure happens
    // inside Start.
    void Fail(std::string description)
    {
        failure = std::move(description);
        finished = true;
        Queue(EventKind::kFailure);
    }

    // Reads the final response's header lines; false stops the transfer.
    bool HeaderLine(const char* bytes, size_t length)
    {
        if (!isHTTP)
            return true; // ftp server replies and the like are not response headers
        std::string line(bytes, length);
        // A status line opens a new header block. One run can bring several, such as a 302
        // followed by a 200, and clearing here leaves just the last block's headers.
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            const size_t space = line.find(' ');
            status = space == std::string::npos ? 0 : StatusCode(line.c_str() + space + 1);
            headers.clear();
            return true;
        }
        if (line == "\r\n" || line == "\n")
            return HeadersComplete();
        // A line that begins with a blank continues the previous header's value: "a," followed by
        // " b" becomes "a, b".
        if ((line[0] == ' ' || line[0] == '\t') && !headers.empty())
        {
            headers.back().second += " " + Trimmed(line);
            return true;
        }
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            headers.emplace_back(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
        return true;
    }

    // Decides what the end of a header block means: an interim or redirect block to pass over, a
    // challenge, a body too large to accept, or the response to report. Returning false makes
    // OnHeader report 0 bytes, which aborts the run; Completed then reads the flag set here to
    // learn why.
    bool HeadersComplete()
    {
        // Interim answers such as 100 are followed by another status line, so nothing is reported
        // for them.
        if (status < 200)
            return true;
        // libcurl goes on to the new location, and the client sees just the response at the end of
        // the chain. Without a Location header the redirect status is itself the final response.
        if (IsFollowedRedirect(status) && FindHeader(headers, "Location") != nullptr)
            return true;
        if (status == 401)
        {
            // A 401 without this header gives nothing to answer, so it falls through and is
            // reported as an ordinary response.
            if (const std::string* authenticate = FindHeader(headers, "WWW-Authenticate"))
            {
                char* effective = nullptr;
                curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
                challenge.url = effective != nullptr ? effective : request.url;
                // For `Basic realm="x"` this is "Basic". With no space, find returns npos and the
                // whole value is taken.
                challenge.scheme = authenticate->substr(0, authenticate->find(' '));
                challenge.previousFailureCount = failedChallenges;
                challengePending = true;
                return false;
            }
        }
        // Stays -1 when the server announces no length, and that value is passed on as
        // expectedLength.
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // Refusing by the announced length happens before the response is queued, so the client
        // gets the failure without a response or data before it.
        if (length > 0 && static_cast<uint64_t>(length) >= loader->MaximumBodyLength())
        {
            tooLarge = true;
            return false;
        }
        QueueResponse(status, length);
        return true;
    }

    // Appends a chunk to the body, or returns false to abort the run when the body would reach the
    // limit.
    bool Store(const char* bytes, size_t length)
    {
        // Schemes other than http and https have no header block that queues a response, so the
        // first chunk does it, with status 200 and unknown length. The response thus precedes the
        // data.
        if (!responseQueued)
            QueueResponse(isHTTP ? status : 200, -1);
        // Comparing with the room left avoids overflow in a sum. With a limit of 10 and 6 bytes
        // stored, a chunk of 3 fits and one of 4 is refused, because the body must stay below the
        // limit.
        if (length >= loader->MaximumBodyLength() - data.size())
        {
            tooLarge = true;
            return false;
        }
        if (data.capacity() == 0)
        {
            const int64_t announced = response.expectedLength;
            // An announced 5000 bytes reserves 5000. With no announcement and a first chunk of
            // 1400, the 1024 gives way to 1400. A huge announcement is capped at
            // kMaximumPreallocation, so a server's claim alone cannot claim more memory.
            size_t reserve = announced > 0 ? static_cast<size_t>(announced) : 1024;
            data.reserve(std::max(std::min(reserve, URLLoader::kMaximumPreallocation), length));
        }
        // Same element type on both sides, so the copy is one memmove.
        const uint8_t* first = reinterpret_cast<const uint8_t*>(bytes);
        data.insert(data.end(), first, first + length);
        Queue(EventKind::kData);
        return true;
    }

    // Sets up the easy handle for a (first or repeated) run.
    bool Configure()
    {
        if (easy == nullptr)
            easy = curl_easy_init();
        if (easy == nullptr)
            return false;
        // Lets Poll find the transfer again from the easy handle in a completion message.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps,file");
        // Narrower than the list for the first URL: a redirect cannot lead to a local file or an
        // ftp server.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
        curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        const std::string& authorities = loader->TrustedAuthoritiesFile();
        if (!authorities.empty())
        {
            curl_easy_setopt(easy, CURLOPT_CAINFO, authorities.c_str());
            // Clearing the directory as well leaves the given file as the sole source of
            // authorities.
            curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 60L);
        // Together these two end a transfer that stays below one byte per second for 60 seconds.
        // No total time limit is set, so a slow load that keeps moving may go on.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, 60L);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &URLTransfer::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &URLTransfer::OnWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // libcurl calls the progress function only when this is switched off.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &URLTransfer::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        if (headerList == nullptr)
        {
            for (const auto& header : request.headers)
            {
                // "Name;" is libcurl's way to send a header with an empty value.
                const std::string line = header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
                headerList = curl_slist_append(headerList, line.c_str());
            }
            // No "Expect: 100-continue" round trip before large bodies.
            headerList = curl_slist_append(headerList, "Expect:");
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        if (request.method == "POST")
        {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // libcurl keeps this pointer and does not copy the body, so request.body must not
            // change while the transfer can still run.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
        else
        {
            // Any method other than exactly "POST" is sent as GET, and its body is ignored.
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        return true;
    }

    // Drops what the refused run left behind, so the next run's response and body start from
    // nothing. The buffer keeps its capacity; the request, header list and failure count stay.
    void ResetForRetry()
    {
        status = 0;
        headers.clear();
        responseQueued = false;
        challengePending = false;
        data.clear();
        deliveredLength = 0;
        errorBuffer[0] = '\0';
        lastUploadWritten = UINT64_MAX;
    }

    // libcurl takes a return value other than the byte count it passed as an order to abort, which
    // is how a false from HeaderLine stops the run.
    static size_t OnHeader(char* bytes, size_t size, size_t count, void* user)
    {
        URLTransfer* transfer = static_cast<URLTransfer*>(user);
        return transfer->HeaderLine(bytes, size * count) ? size * count : 0;
    }

    static size_t OnWrite(char* bytes, size_t size, size_t count, void* user)
    {
        URLTransfer* transfer = static_cast<URLTransfer*>(user);
        return transfer->Store(bytes, size * count) ? size * count : 0;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow)
    {
        URLTransfer* transfer = static_cast<URLTransfer*>(user);
        // libcurl calls this often, also without progress, so only a new count above zero is
        // queued. Once the response is queued, upload progress is no longer reported.
        if (transfer->request.method == "POST" && !transfer->responseQueued &&
            static_cast<uint64_t>(uploadNow) != transfer->lastUploadWritten && uploadNow > 0)
        {
            transfer->lastUploadWritten = static_cast<uint64_t>(uploadNow);
            transfer->Queue(EventKind::kUpload, static_cast<uint64_t>(uploadNow), static_cast<uint64_t>(uploadTotal));
        }
        return 0;
    }

    // Turns the end of a run into its closing event. The flags are tested before the result code
    // because a deliberate abort reaches libcurl as a write error, whose text would hide the real
    // reason.
    void Completed(CURLcode result)
    {
        inMulti = false;
        if (challengePending)
        {
            // `finished` stays false: the transfer waits for the client's answer and still counts
            // as running.
            Queue(EventKind::kChallenge);
            return;
        }
        if (tooLarge)
        {
            Fail("The response is too large to be received.");
            return;
        }
        // HTTP error statuses arrive here too: a 404 finishes normally, and the client has to look
        // at the response's status.
        if (result == CURLE_OK)
        {
            // An empty body never reaches Store, so without this a load of an empty file would
            // finish with no response.
            if (!responseQueued)
                QueueResponse(isHTTP ? status : 200, -1);
            finished = true;
            Queue(EventKind::kFinish);
            return;
        }
        // The buffer holds the more specific text when libcurl wrote one; otherwise the general
        // text for the code is used.
        Fail(errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(result)));
    }
};

// Always returns a connection. Early failures are queued like any other event, so the client is
// not called before it has the connection in hand.
std::unique_ptr<URLConnection> URLConnection::Start(URLRequest request, URLConnectionClient* client)
{
    URLLoader& loader = URLLoader::Main();
    std::shared_ptr<URLTransfer> transfer = std::make_shared<URLTransfer>();
    transfer->loader = &loader;
    transfer->client = client;
    transfer->request = std::move(request);
    const std::optional<URL> parsed = URL::Parse(transfer->request.url);
    if (parsed)
        transfer->origin = *parsed;
    // A URL that does not parse counts as not HTTP and is still given to libcurl, whose own error
    // then becomes the failure.
    transfer->isHTTP = parsed && parsed->IsHTTPFamily();
    std::unique_ptr<URLConnection> connection(new URLConnection(transfer));
    transfer->owner = connection.get();
    // Done before the checks below, since Dispatch visits just the transfers in this list and
    // would otherwise not deliver their failures.
    loader.m_Transfers.push_back(transfer);

    bool headersAllowed = true;
    for (const auto& header : transfer->request.headers)
        headersAllowed = headersAllowed && IsAllowedHeader(header.first, header.second);
    if (!headersAllowed)
        transfer->Fail("A request header holds a character that is not allowed (CR, LF, NUL, or a colon or blank in "
                       "its name); the request was not sent.");
    else if (!transfer->Configure())
        transfer->Fail("The transfer could not be created.");
    else
        loader.Add(transfer);
    return connection;
}

URLConnection::~URLConnection()
{
    Cancel();
}

// May be called repeatedly; the destructor does so after an explicit call. The loader gives up its
// share, but this connection keeps its own, so the body delivered so far remains readable until
// the connection is destroyed.
void URLConnection::Cancel()
{
    URLTransfer* transfer = m_Transfer.get();
    if (transfer->cancelled)
        return;
    transfer->cancelled = true;
    transfer->client = nullptr;
    transfer->events.clear();
    transfer->loader->Remove(transfer);
}

// The pointer is good until a later Poll adds to the body, which may move the buffer, or a retry
// clears it.
const uint8_t* URLConnection::Data() const
{
    return m_Transfer->deliveredLength == 0 ? nullptr : m_Transfer->data.data();
}

size_t URLConnection::DataLength() const
{
    return m_Transfer->deliveredLength;
}

size_t URLConnection::DataCapacity() const
{
    return m_Transfer->data.capacity();
}

const std::string& URLConnection::RequestURL() const
{
    return m_Transfer->request.url;
}

URLLoader& URLLoader::Main()
{
    // Never destroyed: connections still held at exit (the hardware report's,
    // a script's) may be released after static destructors have run.
    static URLLoader* s_Loader = new URLLoader();
    return *s_Loader;
}

// Global initialisation has to precede any other libcurl call, and every path to libcurl here goes
// through a loader.
URLLoader::URLLoader()
{
    static std::once_flag s_Initialized;
    std::call_once(s_Initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_Multi = curl_multi_init();
}

URLLoader::~URLLoader()
{
    // Handles must leave the multi handle before either is cleaned up. Marking the transfers
    // cancelled makes a later Cancel from a surviving connection return before it touches this
    // loader.
    for (const std::shared_ptr<URLTransfer>& transfer : m_Transfers)
    {
        if (transfer->inMulti)
            curl_multi_remove_handle(static_cast<CURLM*>(m_Multi), transfer->easy);
        transfer->inMulti = false;
        transfer->cancelled = true;
    }
    m_Transfers.clear();
    curl_multi_cleanup(static_cast<CURLM*>(m_Multi));
}

void URLLoader::Add(const std::shared_ptr<URLTransfer>& transfer)
{
    if (curl_multi_add_handle(static_cast<CURLM*>(m_Multi), transfer->easy) == CURLM_OK)
        transfer->inMulti = true;
    else
        transfer->Fail("The transfer could not be started.");
}

// The one place where a transfer leaves the list while the loader lives; finished transfers stay
// listed until their connection is cancelled or destroyed.
void URLLoader::Remove(URLTransfer* transfer)
{
    if (transfer->inMulti)
        curl_multi_remove_handle(static_cast<CURLM*>(m_Multi), transfer->easy);
    transfer->inMulti = false;
    m_Transfers.erase(std::remove_if(m_Transfers.begin(), m_Transfers.end(),
                                     [transfer](const std::shared_ptr<URLTransfer>& held) { return held.get() == transfer; }),
                      m_Transfers.end());
}

// Counts by outcome, not by delivery: a transfer that failed inside Start is already left out
// although its callback still waits for the next Poll.
size_t URLLoader::RunningCount() const
{
    size_t count = 0;
    for (const std::shared_ptr<URLTransfer>& transfer : m_Transfers)
        count += transfer->finished ? 0 : 1;
    return count;
}

void URLLoader::Poll(int waitMilliseconds)
{
    // A client callback that calls Poll returns at once; the outer call carries on with the
    // delivery.
    if (m_Polling)
        return;
    m_Polling = true;
    CURLM* multi = static_cast<CURLM*>(m_Multi);
    bool anyInMulti = false;
    bool anyEvents = false;
    for (const std::shared_ptr<URLTransfer>& transfer : m_Transfers)
    {
        anyInMulti = anyInMulti || transfer->inMulti;
        anyEvents = anyEvents || !transfer->events.empty();
    }
    if (anyInMulti)
    {
        // Waiting is skipped when events are already queued, so that they are not held back for
        // network activity.
        if (waitMilliseconds > 0 && !anyEvents)
            curl_multi_poll(multi, nullptr, 0, waitMilliseconds, nullptr);
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            URLTransfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            // The result is copied first because removing the handle invalidates the message.
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, message->easy_handle);
            if (transfer != nullptr)
                transfer->Completed(result);
        }
    }
    // Runs even with no handle on the multi handle, since failures from Start have to be delivered
    // as well.
    Dispatch();
    m_Polling = false;
}

// Delivers the queued events in order. Clients may add or remove transfers meanwhile, so the loop
// runs over a copy of the list; a transfer started by a callback is served at the next Poll.
void URLLoader::Dispatch()
{
    // Copies keep each transfer alive while its client may destroy its connection.
    const std::vector<std::shared_ptr<URLTransfer>> transfers = m_Transfers;
    for (const std::shared_ptr<URLTransfer>& transfer : transfers)
    {
        std::vector<Event> events;
        // Taking the queue out leaves the transfer's own list free for events raised during
        // delivery, such as a failed restart, which then wait for the next Poll.
        events.swap(transfer->events);
        for (const Event& event : events)
        {
            // Tested before each event, because the previous callback may have cancelled or
            // destroyed the connection that `owner` points to.
            if (transfer->cancelled || transfer->client == nullptr)
                break;
            URLConnection& connection = *transfer->owner;
            URLConnectionClient& client = *transfer->client;
            switch (event.kind)
            {
                case EventKind::kResponse: client.ConnectionDidReceiveResponse(connection, transfer->response); break;
                case EventKind::kData:
                    // Moves the visible length up just before the callback, so Data() and
                    // DataLength() agree with what the client is being told.
                    transfer->deliveredLength = transfer->data.size();
                    client.ConnectionDidReceiveData(connection);
                    break;
                case EventKind::kUpload: client.ConnectionDidSendBodyData(connection, event.written, event.expected); break;
                case EventKind::kFinish: client.ConnectionDidFinishLoading(connection); break;
                case EventKind::kFailure: client.ConnectionDidFail(connection, transfer->failure); break;
                case EventKind::kChallenge:
                {
                    const std::optional<URLCredential> credential =
                        client.ConnectionDidReceiveChallenge(connection, transfer->challenge);
                    // The client may have destroyed the connection instead of answering. This
                    // leaves the switch, and the loop's own check then stops.
                    if (transfer->cancelled)
                        break;
                    ++transfer->failedChallenges;
                    if (!credential)
                    {
                        // The client is told directly, as delivery is already under way; queueing
                        // would delay the failure until the next Poll.
                        transfer->failure = "The authentication challenge was cancelled.";
                        transfer->finished = true;
                        transfer->client->ConnectionDidFail(connection, transfer->failure);
                        break;
                    }
                    // The transfer library reads the user name and password up to
                    // their first NUL: it would send another credential than the one
                    // given. The message names neither.
                    if (credential->user.find('\0') != std::string::npos ||
                        credential->password.find('\0') != std::string::npos)
                    {
                        transfer->failure = "The credential for the authentication challenge holds a NUL character; "
                                            "the request was not sent with it.";
                        transfer->finished = true;
                        transfer->client->ConnectionDidFail(connection, transfer->failure);
                        break;
                    }
                    transfer->ResetForRetry();
                    // libcurl copies string options, so the credential may go out of scope after
                    // this.
                    curl_easy_setopt(transfer->easy, CURLOPT_USERNAME, credential->user.c_str());
                    curl_easy_setopt(transfer->easy, CURLOPT_PASSWORD, credential->password.c_str());
                    // The server's scheme name is matched in any letter case; for a name other
                    // than these two, libcurl chooses among the methods it supports.
                    const long method = EqualsIgnoringCase(transfer->challenge.scheme, "Basic")    ? CURLAUTH_BASIC
                                        : EqualsIgnoringCase(transfer->challenge.scheme, "Digest") ? CURLAUTH_DIGEST
                                                                                                    : CURLAUTH_ANY;
                    curl_easy_setopt(transfer->easy, CURLOPT_HTTPAUTH, method);
                    // The retry starts again from the requested URL, whose origin the
                    // credentials belong to.
                    curl_easy_setopt(transfer->easy, CURLOPT_URL, transfer->request.url.c_str());
                    // The handle was taken off the multi handle when the refused run ended, so it
                    // can be added again for the retry.
                    Add(transfer);
                    break;
                }
            }
        }
    }
    // Transfers that ended and whose connection is gone are forgotten here.
}
