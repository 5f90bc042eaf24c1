#include "Classes/Orvel/WWWConnection.h"
#include <strings.h>
#include <algorithm>
#include "Platform/Foundation/HTTPStatusText.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Misc/WWW.h"

namespace
{
// A URL not written as "scheme://host" is read by the transfer with a
// guessed scheme (none written), or with any number of slashes after a
// network scheme ("http:/host", "http:///host"), and whatever stands before
// an "@" up to the next "/", "?" or "#" as its credentials, which it would
// then send unasked. They are dropped: such a URL has no credentials of its
// own to answer a challenge with. `start` is where the host would begin.
std::string WithoutUnparsedUserInfo(const std::string& url, size_t start)
{
    while (start < url.size() && url[start] == '/')
        ++start;
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start || at >= end)
        return url;
    return url.substr(0, start) + url.substr(at + 1);
}

// The header text becomes a script string, which must be UTF-8. A field
// that is not is read as Latin-1, HTTP's byte form of old, so none of its
// bytes is lost (nor the whole text, which a string of bad UTF-8 would be).
std::string AsUtf8(const std::string& text)
{
    if (IsWellFormedUtf8(text.data(), text.size()))
        return text;
    std::string converted;
    converted.reserve(text.size() * 2);
    for (char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
        {
            converted += c;
            continue;
        }
        converted += static_cast<char>(0xC0 | (byte >> 6));
        converted += static_cast<char>(0x80 | (byte & 0x3F));
    }
    return converted;
}

bool IsNetworkScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ftps";
}
} // namespace

OrvelWWWConnectionDelegate* OrvelWWWConnectionDelegate::NewDelegateWithCStringURL(const char* url, iPhoneWWW* udata)
{
    return new OrvelWWWConnectionDelegate(url != nullptr ? url : "", udata);
}

OrvelWWWConnectionDelegate::OrvelWWWConnectionDelegate(const char* url, iPhoneWWW* udata) : m_UData(udata)
{
    m_ParsedURL = URL::Parse(url);
    // Only a URL with user information is rebuilt; any other is requested
    // and reported exactly as the caller wrote it, short of credentials the
    // transfer would find in it unparsed.
    if (m_ParsedURL && m_ParsedURL->hasUserInfo)
    {
        m_User = m_ParsedURL->user;
        m_Password = m_ParsedURL->password;
        m_ParsedURL->user.clear();
        m_ParsedURL->password.clear();
        m_URL = m_ParsedURL->WithoutCredentials();
    }
    else
    {
        const bool hostWritten = m_ParsedURL && m_ParsedURL->hasAuthority &&
                                 (!m_ParsedURL->hostAndPort.empty() || !IsNetworkScheme(m_ParsedURL->scheme));
        if (hostWritten)
            m_URL = url;
        else if (m_ParsedURL && IsNetworkScheme(m_ParsedURL->scheme))
            m_URL = WithoutUnparsedUserInfo(url, m_ParsedURL->scheme.size() + 1);
        else
            m_URL = WithoutUnparsedUserInfo(url, 0);
    }
}

OrvelWWWConnectionDelegate::~OrvelWWWConnectionDelegate()
{
    Cleanup();
}

void OrvelWWWConnectionDelegate::ForgetCredentials()
{
    std::fill(m_User.begin(), m_User.end(), '\0');
    std::fill(m_Password.begin(), m_Password.end(), '\0');
    m_User.clear();
    m_Password.clear();
}

void OrvelWWWConnectionDelegate::Start(const char* method, const WWWHeaderDictionary& headers, const uint8_t* body,
                                       int32_t length)
{
    URLRequest request;
    request.url = m_URL;
    request.method = method;
    const bool post = request.method == "POST";
    for (const auto& header : headers)
    {
        // The real body length replaces any the caller gave.
        if (post && strcasecmp(header.first.c_str(), "Content-Length") == 0)
            continue;
        request.headers.push_back(header);
    }
    if (post)
    {
        request.body.assign(body, body + std::max<int32_t>(length, 0));
        request.headers.emplace_back("Content-Length", std::to_string(request.body.size()));
    }
    m_Connection = URLConnection::Start(std::move(request), this);
}

void OrvelWWWConnectionDelegate::Cleanup()
{
    m_Connection.reset();
    ForgetCredentials();
}

const uint8_t* OrvelWWWConnectionDelegate::DataBytes() const
{
    return m_Connection ? m_Connection->Data() : nullptr;
}

int32_t OrvelWWWConnectionDelegate::DataLength() const
{
    return m_Connection ? static_cast<int32_t>(m_Connection->DataLength()) : 0;
}

void OrvelWWWConnectionDelegate::ConnectionDidReceiveResponse(URLConnection& connection, const URLResponse& response)
{
    m_Status = 200;
    const char* headerText = nullptr;
    if (response.isHTTP)
    {
        m_ResponseHeader.clear();
        m_ResponseHeader.reserve(1024);
        for (const auto& header : response.headers)
            m_ResponseHeader += AsUtf8(header.first) + ": " + AsUtf8(header.second) + "\n";
        headerText = m_ResponseHeader.c_str();
        m_Status = response.status;
        m_EstimatedLength = response.expectedLength > 0 ? static_cast<uint64_t>(response.expectedLength) : 0;
        if (m_Status < 200 || m_Status > 299)
        {
            EngineWWWOnHttpError(m_UData, m_Status, HTTPStatusText(m_Status));
            connection.Cancel();
        }
    }
    EngineWWWOnResponse(m_UData, m_Status, static_cast<uint32_t>(m_EstimatedLength), headerText);
}

void OrvelWWWConnectionDelegate::ConnectionDidReceiveData(URLConnection& connection)
{
    EngineWWWOnData(m_UData, static_cast<int32_t>(connection.DataLength()), static_cast<int32_t>(m_EstimatedLength));
    if (m_ShouldAbort)
        connection.Cancel();
}

void OrvelWWWConnectionDelegate::ConnectionDidSendBodyData(URLConnection&, uint64_t written, uint64_t expected)
{
    EngineWWWOnUploadProgress(m_UData, static_cast<uint32_t>(written), static_cast<uint32_t>(expected));
}

void OrvelWWWConnectionDelegate::ConnectionDidFinishLoading(URLConnection&)
{
    EngineWWWOnFinished(m_UData);
}

void OrvelWWWConnectionDelegate::ConnectionDidFail(URLConnection&, const std::string& description)
{
    EngineWWWOnFailure(m_UData, description.c_str());
}

std::optional<URLCredential> OrvelWWWConnectionDelegate::ConnectionDidReceiveChallenge(
    URLConnection&, const URLAuthenticationChallenge& challenge)
{
    const bool firstAttempt = m_RetryCount++ == 0;
    const std::optional<URL> from = URL::Parse(challenge.url);
    const bool ownOrigin = m_ParsedURL && from && from->SameOrigin(*m_ParsedURL);
    if (firstAttempt && ownOrigin && !m_User.empty() && !m_Password.empty())
        return URLCredential{m_User, m_Password};
    return std::nullopt;
}

namespace
{
OrvelWWWConnectionDelegate* Delegate(WWWConnectionHandle handle)
{
    return static_cast<OrvelWWWConnectionDelegate*>(handle);
}

class WWWConnections : public WWWShellBackend
{
public:
    WWWConnectionHandle StartGet(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url) override
    {
        OrvelWWWConnectionDelegate* delegate = OrvelWWWConnectionDelegate::NewDelegateWithCStringURL(url, request);
        delegate->Start("GET", headers, nullptr, 0);
        return delegate;
    }
    WWWConnectionHandle StartPost(iPhoneWWW* request, const WWWHeaderDictionary& headers, const char* url,
                                  const uint8_t* body, int32_t length) override
    {
        OrvelWWWConnectionDelegate* delegate = OrvelWWWConnectionDelegate::NewDelegateWithCStringURL(url, request);
        delegate->Start("POST", headers, body, length);
        return delegate;
    }
    void Release(WWWConnectionHandle handle) override
    {
        Delegate(handle)->Cleanup();
        delete Delegate(handle);
    }
    const uint8_t* DataBytes(WWWConnectionHandle handle) override { return Delegate(handle)->DataBytes(); }
    int32_t DataLength(WWWConnectionHandle handle) override { return Delegate(handle)->DataLength(); }
    const char* URL(WWWConnectionHandle handle) override { return Delegate(handle)->RequestURL().c_str(); }
    void Abort(WWWConnectionHandle handle) override { Delegate(handle)->SetShouldAbort(); }
};
} // namespace

void InstallWWWConnections()
{
    static WWWConnections s_Connections;
    SetWWWShellBackend(&s_Connections);
}
