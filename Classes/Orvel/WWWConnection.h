#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Misc/WWWShell.h"

class iPhoneWWW;

// The shell's side of one web request: builds the HTTP request, runs it on
// the main loader and reports response, data, upload progress and the end
// back to the engine's request. Credentials in the URL are taken out of the
// requested URL and answer the first authentication challenge, only when it
// comes from the URL's own scheme, host and port.
class OrvelWWWConnectionDelegate final : public URLConnectionClient
{
public:
    static OrvelWWWConnectionDelegate* NewDelegateWithCStringURL(const char* url, iPhoneWWW* udata);
    ~OrvelWWWConnectionDelegate();

    // Starts the transfer ("GET" or "POST").
    void Start(const char* method, const WWWHeaderDictionary& headers, const uint8_t* body, int32_t length);
    // Cancels the transfer and forgets the credentials.
    void Cleanup();

    const uint8_t* DataBytes() const;
    int32_t DataLength() const;
    const std::string& RequestURL() const { return m_URL; }
    // The transfer stops at the next chunk of data.
    void SetShouldAbort() { m_ShouldAbort = true; }

    void ConnectionDidReceiveResponse(URLConnection& connection, const URLResponse& response) override;
    void ConnectionDidReceiveData(URLConnection& connection) override;
    void ConnectionDidSendBodyData(URLConnection& connection, uint64_t written, uint64_t expected) override;
    void ConnectionDidFinishLoading(URLConnection& connection) override;
    void ConnectionDidFail(URLConnection& connection, const std::string& description) override;
    std::optional<URLCredential> ConnectionDidReceiveChallenge(URLConnection& connection,
                                                                const URLAuthenticationChallenge& challenge) override;

private:
    OrvelWWWConnectionDelegate(const char* url, iPhoneWWW* udata);
    void ForgetCredentials();

    iPhoneWWW* m_UData;
    std::unique_ptr<URLConnection> m_Connection;
    std::string m_URL;              // requested, without credentials
    std::optional<URL> m_ParsedURL; // for the origin of challenges
    std::string m_User;
    std::string m_Password;
    std::string m_ResponseHeader;
    int32_t m_Status = 200;
    uint64_t m_EstimatedLength = 0;
    int32_t m_RetryCount = 0;
    bool m_ShouldAbort = false;
};

// Installs the shell's web connections as the engine's back end.
void InstallWWWConnections();
