#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> URLHeaderList;

// What to load. The URL carries no credentials: they are given only in
// answer to a challenge.
struct URLRequest
{
    std::string url;
    std::string method = "GET"; // "GET" or "POST"
    URLHeaderList headers;      // sent in this order
    std::vector<uint8_t> body;  // POST only
};

struct URLResponse
{
    bool isHTTP = false;
    int status = 200;
    URLHeaderList headers;      // of the final response, in arrival order
    int64_t expectedLength = -1; // the announced body size; -1 unknown
};

struct URLAuthenticationChallenge
{
    std::string url;    // where the challenge came from (after redirects)
    std::string scheme; // "Basic", "Digest", ... as the server named it
    int previousFailureCount = 0;
};

struct URLCredential
{
    std::string user;
    std::string password;
};

class URLConnection;

// Receives a connection's progress, always from URLLoader::Poll on the
// polling thread, in this order: response, data (any number), upload
// progress (any number, before the response), then finish or failure.
// Nothing more arrives once the connection was cancelled or destroyed, also
// when a callback does that itself.
class URLConnectionClient
{
public:
    virtual void ConnectionDidReceiveResponse(URLConnection& connection, const URLResponse& response) = 0;
    // The body grew: Data() and DataLength() hold everything received so far.
    virtual void ConnectionDidReceiveData(URLConnection& connection) = 0;
    virtual void ConnectionDidSendBodyData(URLConnection& connection, uint64_t written, uint64_t expected) = 0;
    virtual void ConnectionDidFinishLoading(URLConnection& connection) = 0;
    virtual void ConnectionDidFail(URLConnection& connection, const std::string& description) = 0;
    // A server asked for credentials: a credential retries the request with
    // it, none cancels the challenge and the connection fails.
    virtual std::optional<URLCredential> ConnectionDidReceiveChallenge(URLConnection& connection,
                                                                        const URLAuthenticationChallenge& challenge) = 0;

protected:
    ~URLConnectionClient() = default;
};

struct URLTransfer;

// One transfer over libcurl, started at once on the process's loader.
// Redirects are followed for http and https only, server certificates are
// verified, credentials never follow a redirect to another origin, and no
// diagnostic output is produced. Header names or values holding CR, LF or
// NUL (or a colon in a name) fail the request before anything is sent.
class URLConnection
{
public:
    static std::unique_ptr<URLConnection> Start(URLRequest request, URLConnectionClient* client);
    // Cancels a running transfer.
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Stops the transfer; no callback follows.
    void Cancel();

    // The body received so far as the client was last told of it (null
    // before the first byte).
    const uint8_t* Data() const;
    size_t DataLength() const;
    // The bytes the body's buffer has room for.
    size_t DataCapacity() const;
    const std::string& RequestURL() const;

private:
    explicit URLConnection(std::shared_ptr<URLTransfer> transfer) : m_Transfer(std::move(transfer)) {}
    std::shared_ptr<URLTransfer> m_Transfer;
};

// The process's one libcurl multi handle. The main run loop polls it; every
// connection callback is delivered from Poll.
class URLLoader
{
public:
    static URLLoader& Main();

    // Moves the transfers on and delivers their callbacks. With transfers
    // running, first waits up to `waitMilliseconds` for network activity.
    void Poll(int waitMilliseconds = 0);
    // Transfers started and not yet finished, failed or cancelled.
    size_t RunningCount() const;

    // A body that would reach this many bytes fails the transfer. The
    // default keeps lengths within int32.
    static constexpr size_t kDefaultMaximumBodyLength = 0x7FFFFFFF;
    void SetMaximumBodyLength(size_t length) { m_MaximumBodyLength = length; }
    size_t MaximumBodyLength() const { return m_MaximumBodyLength; }
    // The buffer of a body of announced length is reserved up to this much
    // at once; beyond it grows as data arrives.
    static constexpr size_t kMaximumPreallocation = 16 * 1024 * 1024;

    // The certificate authorities that server certificates are checked
    // against, for transfers started from now on: a PEM file, which is then
    // the whole trust store, or empty for the system's store as libcurl
    // finds it (the default). Verification itself is never turned off.
    void SetTrustedAuthoritiesFile(std::string pemFile) { m_TrustedAuthoritiesFile = std::move(pemFile); }
    const std::string& TrustedAuthoritiesFile() const { return m_TrustedAuthoritiesFile; }

    ~URLLoader();

private:
    friend class URLConnection;
    friend struct URLTransfer;
    URLLoader();
    void Add(const std::shared_ptr<URLTransfer>& transfer);
    void Remove(URLTransfer* transfer);
    void Dispatch();

    void* m_Multi = nullptr;
    std::vector<std::shared_ptr<URLTransfer>> m_Transfers;
    size_t m_MaximumBodyLength = kDefaultMaximumBodyLength;
    std::string m_TrustedAuthoritiesFile;
    bool m_Polling = false;
};
