// The loader's callbacks, their order and their end, against a server of
// the test on 127.0.0.1.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Foundation/TestSupport/LocalHttpServer.h"
#include "Platform/Foundation/TestSupport/TestCertificates.h"
#include "Platform/Foundation/TestSupport/TrustedTestAuthority.h"
#include "Platform/Foundation/URLConnection.h"

using TestSupport::HttpRequest;
using TestSupport::HttpResponse;
using TestSupport::LocalHttpServer;
using TestSupport::TestCertificates;
using TestSupport::TrustedTestAuthority;

namespace
{
// Writes every callback into a log; an action may run after each.
class RecordingClient : public URLConnectionClient
{
public:
    void ConnectionDidReceiveResponse(URLConnection& c, const URLResponse& response) override
    {
        Record(c, "response " + std::to_string(response.status));
    }
    void ConnectionDidReceiveData(URLConnection& c) override { Record(c, "data"); }
    void ConnectionDidSendBodyData(URLConnection& c, uint64_t, uint64_t) override { Record(c, "upload"); }
    void ConnectionDidFinishLoading(URLConnection& c) override { Record(c, "finish"); }
    void ConnectionDidFail(URLConnection& c, const std::string& description) override
    {
        failure = description;
        Record(c, "fail");
    }
    std::optional<URLCredential> ConnectionDidReceiveChallenge(URLConnection& c, const URLAuthenticationChallenge&) override
    {
        Record(c, "challenge");
        return std::nullopt;
    }

    void Record(URLConnection& connection, const std::string& event)
    {
        // Chunks of one poll or of several look alike to the order.
        if (event != "data" || log.empty() || log.back() != "data")
            log.push_back(event);
        if (afterEach)
            afterEach(connection, event);
    }
    bool Ended() const
    {
        return !log.empty() && (log.back() == "finish" || log.back() == "fail");
    }

    std::vector<std::string> log;
    std::string failure;
    std::function<void(URLConnection&, const std::string&)> afterEach;
};

bool PollUntil(const std::function<bool()>& condition, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        URLLoader::Main().Poll(5);
    }
    return true;
}

void PollFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        URLLoader::Main().Poll(5);
}

HttpResponse Parts(int count, size_t size, int pauseMs)
{
    HttpResponse response;
    for (int i = 0; i < count; ++i)
        response.parts.push_back(std::string(size, 'z'));
    response.pause = std::chrono::milliseconds(pauseMs);
    return response;
}

URLRequest Get(const std::string& url)
{
    URLRequest request;
    request.url = url;
    return request;
}

// Keeps the loader's limit for one test.
class BodyLimit
{
public:
    explicit BodyLimit(size_t limit) { URLLoader::Main().SetMaximumBodyLength(limit); }
    ~BodyLimit() { URLLoader::Main().SetMaximumBodyLength(URLLoader::kDefaultMaximumBodyLength); }
};
} // namespace

TEST(URLConnection, CallbacksComeInOrderFromPoll)
{
    LocalHttpServer server([](const HttpRequest&) { return Parts(3, 2000, 30); });
    RecordingClient client;
    std::unique_ptr<URLConnection> connection = URLConnection::Start(Get(server.Url("/")), &client);
    EXPECT_TRUE(client.log.empty()); // nothing before the first poll
    ASSERT_TRUE(PollUntil([&] { return client.Ended(); }));
    EXPECT_EQ(client.log, (std::vector<std::string>{"response 200", "data", "finish"}));
    EXPECT_EQ(connection->DataLength(), 6000u);
}

TEST(URLConnection, NothingFollowsACancelOrDestructionInsideACallback)
{
    LocalHttpServer server([](const HttpRequest&) { return Parts(10, 1000, 20); });
    for (const bool destroy : {false, true})
    {
        RecordingClient client;
        std::unique_ptr<URLConnection> connection = URLConnection::Start(Get(server.Url("/")), &client);
        client.afterEach = [&](URLConnection& c, const std::string& event) {
            if (event != "data")
                return;
            if (destroy)
                connection.reset();
            else
                c.Cancel();
        };
        ASSERT_TRUE(PollUntil([&] { return client.log.size() >= 2; }));
        PollFor(300);
        EXPECT_EQ(client.log, (std::vector<std::string>{"response 200", "data"})) << destroy;
        EXPECT_EQ(URLLoader::Main().RunningCount(), 0u);
    }
}

TEST(URLConnection, AnnouncedLengthPreallocatesAtMostSixteenMebibytes)
{
    // The server announces far more than it sends.
    LocalHttpServer server([](const HttpRequest&) {
        HttpResponse response = Parts(1, 4096, 0);
        response.announceLength = false;
        response.headers.emplace_back("Content-Length", std::to_string(1u << 30));
        return response;
    });
    RecordingClient client;
    std::unique_ptr<URLConnection> connection = URLConnection::Start(Get(server.Url("/")), &client);
    ASSERT_TRUE(PollUntil([&] { return connection->DataLength() > 0 || client.Ended(); }));
    EXPECT_LE(connection->DataCapacity(), URLLoader::kMaximumPreallocation);
    EXPECT_GE(connection->DataCapacity(), connection->DataLength());
    connection.reset();
}

TEST(URLConnection, BodiesReachingTheLimitFail)
{
    EXPECT_EQ(URLLoader::kDefaultMaximumBodyLength, 0x7FFFFFFFu);
    const BodyLimit limit(10000);
    const struct
    {
        const char* name;
        bool announce;
        size_t size;
        bool fails;
    } cases[] = {
        {"announced over", true, 10000, true},
        {"unannounced over", false, 10000, true},
        {"announced under", true, 9999, false},
        {"unannounced under", false, 9999, false},
    };
    for (const auto& entry : cases)
    {
        LocalHttpServer server([&](const HttpRequest&) {
            HttpResponse response = Parts(1, entry.size, 0);
            response.announceLength = entry.announce;
            return response;
        });
        RecordingClient client;
        std::unique_ptr<URLConnection> connection = URLConnection::Start(Get(server.Url("/")), &client);
        ASSERT_TRUE(PollUntil([&] { return client.Ended(); })) << entry.name;
        EXPECT_EQ(client.log.back(), entry.fails ? "fail" : "finish") << entry.name;
        if (!entry.fails)
        {
            EXPECT_EQ(connection->DataLength(), entry.size) << entry.name;
        }
    }
}

TEST(URLConnection, UploadProgressPrecedesTheResponse)
{
    LocalHttpServer server([](const HttpRequest& request) { return HttpResponse::Text(200, "OK", request.body); });
    URLRequest request = Get(server.Url("/up"));
    request.method = "POST";
    request.body.assign(300000, 'b');
    RecordingClient client;
    std::unique_ptr<URLConnection> connection = URLConnection::Start(std::move(request), &client);
    ASSERT_TRUE(PollUntil([&] { return client.Ended(); }));
    ASSERT_GE(client.log.size(), 4u);
    EXPECT_EQ(client.log.front(), "upload");
    EXPECT_EQ(client.log.back(), "finish");
    EXPECT_EQ(connection->DataLength(), 300000u);
}

// ---- Status lines the test server cannot send: a server of raw bytes ----

namespace
{
// Answers each connection on 127.0.0.1 with one status line, a two-byte
// body and the close.
class StatusLineServer
{
public:
    explicit StatusLineServer(std::string statusLine) : m_StatusLine(std::move(statusLine))
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_Listener, 4) != 0 || getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~StatusLineServer()
    {
        if (m_Listener >= 0)
            shutdown(m_Listener, SHUT_RDWR); // wakes the accept
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listener >= 0)
            close(m_Listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_Port) + "/"; }

private:
    void Serve()
    {
        for (;;)
        {
            const int connection = accept(m_Listener, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string received;
            char buffer[1024];
            while (received.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t count = recv(connection, buffer, sizeof(buffer), 0);
                if (count <= 0)
                    break;
                received.append(buffer, static_cast<size_t>(count));
            }
            const std::string answer = m_StatusLine + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi";
            (void)send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(connection);
        }
    }

    std::string m_StatusLine;
    int m_Listener = -1;
    int m_Port = 0;
    std::thread m_Thread;
};
} // namespace

TEST(URLConnection, AStatusNoIntHoldsIsReadAsNoStatusAndEveryOtherAsSent)
{
    // The transfer library lets a version-2 status line of any length through.
    const struct
    {
        const char* statusLine;
        const char* response;
    } cases[] = {
        {"HTTP/1.1 404 Not Found", "response 404"},
        {"HTTP/2 200 OK", "response 200"},
        {"HTTP/2 599 Odd", "response 599"},
        // Past the int range: no status, as a line without one reads.
        {"HTTP/2 4294967496 OK", "response 0"},
        {"HTTP/2 2147483648 OK", "response 0"},
        {"HTTP/2 -4294967096 OK", "response 0"},
        {"HTTP/2 99999999999999999999 OK", "response 0"},
    };
    for (const auto& entry : cases)
    {
        StatusLineServer server(entry.statusLine);
        RecordingClient client;
        std::unique_ptr<URLConnection> connection = URLConnection::Start(Get(server.Url()), &client);
        ASSERT_TRUE(PollUntil([&] { return client.Ended(); })) << entry.statusLine;
        EXPECT_EQ(client.log, (std::vector<std::string>{entry.response, "data", "finish"})) << entry.statusLine;
    }
}

namespace
{
// Answers the first challenge with the credential it was given, later ones
// with none.
class NulCredentialOfferingClient : public RecordingClient
{
public:
    explicit NulCredentialOfferingClient(URLCredential credential) : m_Credential(std::move(credential)) {}
    std::optional<URLCredential> ConnectionDidReceiveChallenge(URLConnection& c, const URLAuthenticationChallenge&) override
    {
        Record(c, "challenge");
        if (m_Offered)
            return std::nullopt;
        m_Offered = true;
        return m_Credential;
    }

private:
    URLCredential m_Credential;
    bool m_Offered = false;
};
} // namespace

// A credential holding a NUL would reach the server cut at it; the request
// is not repeated with it and the failure names no part of it.
TEST(URLConnection, ACredentialHoldingANulIsRefusedWithoutNamingIt)
{
    const struct
    {
        const char* what;
        URLCredential credential;
    } cases[] = {
        {"user name", {std::string("hero\0villain", 12), "sesame"}},
        {"password", {"hero", std::string("sesame\0open", 11)}},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.what);
        LocalHttpServer server([](const HttpRequest&) {
            HttpResponse response = HttpResponse::Text(401, "Unauthorized", "no");
            response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"game\"");
            return response;
        });
        NulCredentialOfferingClient client(each.credential);
        std::unique_ptr<URLConnection> connection = URLConnection::Start(Get(server.Url("/login")), &client);
        ASSERT_TRUE(PollUntil([&] { return client.Ended(); }));
        EXPECT_EQ(client.log, (std::vector<std::string>{"challenge", "fail"}));
        EXPECT_NE(client.failure.find("holds a NUL character"), std::string::npos) << client.failure;
        for (const char* secret : {"hero", "villain", "sesame", "open"})
        {
            EXPECT_EQ(client.failure.find(secret), std::string::npos) << client.failure;
        }
        const std::vector<HttpRequest> requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Header("Authorization"), "");
    }
}

// ---- HTTPS against servers of the test with certificates made for it ----

namespace
{
std::string Text(const URLConnection& connection)
{
    return connection.Data() == nullptr ? std::string()
                                        : std::string(reinterpret_cast<const char*>(connection.Data()), connection.DataLength());
}

HttpResponse Echo(const HttpRequest& request)
{
    return HttpResponse::Text(200, "OK", request.method + " " + request.target + " [" + request.body + "]");
}
} // namespace

TEST(URLConnectionTls, AChainOfTheTrustedAuthorityIsAccepted)
{
    const TestCertificates* certificates = TestCertificates::Get();
    ASSERT_NE(certificates, nullptr) << TestCertificates::Failure();
    const TrustedTestAuthority trusted(*certificates);
    LocalHttpServer server(&Echo, certificates->Valid());
    ASSERT_TRUE(server.Started());
    const struct
    {
        const char* host;
        const char* method;
        const char* body;
    } cases[] = {
        {"127.0.0.1", "GET", ""},
        {"127.0.0.1", "POST", "name=value&x=1"},
        {"localhost", "GET", ""},
    };
    for (const auto& entry : cases)
    {
        URLRequest request = Get(server.UrlAt(entry.host, "/secure?q=1"));
        EXPECT_EQ(request.url.compare(0, 8, "https://"), 0);
        request.method = entry.method;
        request.body.assign(entry.body, entry.body + std::strlen(entry.body));
        RecordingClient client;
        std::unique_ptr<URLConnection> connection = URLConnection::Start(std::move(request), &client);
        ASSERT_TRUE(PollUntil([&] { return client.Ended(); })) << entry.host << " " << entry.method;
        EXPECT_EQ(client.log.back(), "finish") << client.failure;
        EXPECT_NE(std::find(client.log.begin(), client.log.end(), "response 200"), client.log.end());
        EXPECT_EQ(Text(*connection), std::string(entry.method) + " /secure?q=1 [" + entry.body + "]");
    }
    const std::vector<HttpRequest> received = server.Requests();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[1].body, "name=value&x=1");
    EXPECT_EQ(received[2].Header("Host"), "localhost:" + std::to_string(server.Port()));
    EXPECT_EQ(server.ConnectionsWithoutRequest(), 0);
}

TEST(URLConnectionTls, UntrustedOrMisnamedCertificatesAreRefusedBeforeAnyRequest)
{
    const TestCertificates* certificates = TestCertificates::Get();
    ASSERT_NE(certificates, nullptr) << TestCertificates::Failure();
    const struct
    {
        const char* name;
        const TestSupport::TlsIdentity& identity;
        bool trustTestAuthority;
    } cases[] = {
        {"self-signed", certificates->SelfSigned(), true},
        {"signed for another host", certificates->OtherHost(), true},
        // The system's store, the default, has never heard of the test authority.
        {"valid chain, authority not trusted", certificates->Valid(), false},
    };
    EXPECT_EQ(URLLoader::Main().TrustedAuthoritiesFile(), "");
    for (const auto& entry : cases)
    {
        std::optional<TrustedTestAuthority> trusted;
        if (entry.trustTestAuthority)
            trusted.emplace(*certificates);
        LocalHttpServer server(&Echo, entry.identity);
        ASSERT_TRUE(server.Started()) << entry.name;
        for (const char* method : {"GET", "POST"})
        {
            URLRequest request = Get(server.Url("/secret-data"));
            request.method = method;
            request.body.assign(5, 'p');
            RecordingClient client;
            std::unique_ptr<URLConnection> connection = URLConnection::Start(std::move(request), &client);
            ASSERT_TRUE(PollUntil([&] { return client.Ended(); })) << entry.name;
            // No response, no data: the failure is all the client hears.
            EXPECT_EQ(client.log, (std::vector<std::string>{"fail"})) << entry.name << " " << method;
            EXPECT_FALSE(client.failure.empty()) << entry.name;
            EXPECT_EQ(connection->DataLength(), 0u) << entry.name;
            EXPECT_EQ(connection->Data(), nullptr) << entry.name;
        }
        ASSERT_TRUE(PollUntil([&] { return server.ConnectionsWithoutRequest() == 2; }, 5)) << entry.name;
        EXPECT_TRUE(server.Requests().empty()) << entry.name;
    }
    EXPECT_EQ(URLLoader::Main().TrustedAuthoritiesFile(), "");
}
