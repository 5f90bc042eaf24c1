/*
 * Runs one accept thread and one worker thread per connection. A worker does the optional
 * handshake, reads and parses the request, logs it, calls the handler, sends the response and then
 * waits for the client to close. The two Channel calls hide whether bytes travel plain or through
 * libssl, so parsing and sending are the same for both. The lists shared between threads are
 * guarded by one mutex, and the counters are atomic. Destruction stops the accept thread first,
 * then cuts the open connections and joins the workers.
 */
#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 only, at a port the system
// picks. Every connection gets one response and is closed. A handler turns
// each request into a response; every request is kept for the test to read.
// Given a TLS identity it speaks HTTPS instead (OpenSSL's libssl): a
// connection whose handshake fails is counted and logs no request.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Platform/Foundation/TestSupport/TestCertificates.h"

namespace TestSupport
{
struct HttpRequest
{
    std::string method;
    std::string target; // as on the request line
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Includes the blank line that ends the header block, but no body bytes.
    std::string raw; // request line and header block as received

    // The value of the first header of that name (any case); empty when none.
    std::string Header(const std::string& name) const
    {
        for (const auto& header : headers)
        {
            if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
                return header.second;
        }
        return std::string();
    }
    // Tells a header sent with an empty value from one that is absent; Header() returns an empty
    // string for both.
    bool HasHeader(const std::string& name) const
    {
        for (const auto& header : headers)
        {
            if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
                return true;
        }
        return false;
    }
    // Repeated headers stay separate entries in order of arrival, so a test can check that one was
    // sent exactly once.
    size_t HeaderCount(const std::string& name) const
    {
        return std::count_if(headers.begin(), headers.end(), [&](const auto& header) {
            return strcasecmp(header.first.c_str(), name.c_str()) == 0;
        });
    }
};

struct HttpResponse
{
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    // The body is sent in these parts, `pause` apart. Without
    // "Content-Length" among the headers the end of the body is the close.
    std::vector<std::string> parts;
    // Applies between parts only: three parts give two pauses, and repeated copies are sent
    // without any.
    std::chrono::milliseconds pause{0};
    // Set this to false when `headers` carries its own "Content-Length", since the automatic one
    // is added without looking there, or when the body should end at the close.
    bool announceLength = true; // adds "Content-Length" of all parts
    // Instead of the parts: `repeat` copies of parts[0] (large bodies).
    size_t repeat = 0;

    static HttpResponse Text(int status, std::string reason, std::string body)
    {
        HttpResponse response;
        response.status = status;
        response.reason = std::move(reason);
        response.parts.push_back(std::move(body));
        return response;
    }
};

class LocalHttpServer
{
public:
    // Runs on the worker threads, possibly several at once, so state it shares with the test needs
    // its own locking. It is called without the server's lock held and may therefore call
    // Requests().
    typedef std::function<HttpResponse(const HttpRequest&)> Handler;

    explicit LocalHttpServer(Handler handler) : m_Handler(std::move(handler)) { Listen(); }
    // HTTPS with this certificate chain and key. `Started()` is false when
    // libssl refused them.
    LocalHttpServer(Handler handler, const TlsIdentity& identity) : m_Handler(std::move(handler))
    {
        // The identity is loaded before Listen(), so no client can connect to a server that has no
        // certificate.
        m_Tls = SSL_CTX_new(TLS_server_method());
        if (m_Tls == nullptr || SSL_CTX_use_certificate_chain_file(m_Tls, identity.certificateChainFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_Tls, identity.privateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        {
            ERR_clear_error();
            // Accepts null too, so this one branch also covers a failed SSL_CTX_new. The listener
            // stays -1, which makes the destructor skip the thread shutdown.
            SSL_CTX_free(m_Tls);
            m_Tls = nullptr;
            m_TlsRefused = true;
            return;
        }
        Listen();
    }

    ~LocalHttpServer()
    {
        if (m_Listener >= 0)
        {
            // Must be set before the listener is shut down: the accept thread, woken by the
            // failing accept, reads it to tell a stop from a passing error.
            m_Stopping = true;
            shutdown(m_Listener, SHUT_RDWR);
            close(m_Listener);
            // Once this thread has ended, neither m_Clients nor m_Workers can grow, so the steps
            // below reach every connection.
            m_Acceptor.join();
            {
                // Held just for this block. Workers take the same lock to finish, so joining them
                // while holding it would deadlock.
                std::lock_guard<std::mutex> lock(m_Lock);
                for (int client : m_Clients)
                    shutdown(client, SHUT_RDWR);
            }
            for (std::thread& worker : m_Workers)
                worker.join();
        }
        // Comes after the joins because workers create their sessions from this context; null, as
        // for plain HTTP, is allowed.
        SSL_CTX_free(m_Tls);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool Started() const { return m_Listener >= 0; }
    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const { return UrlAt("127.0.0.1", path); }
    std::string UrlAt(const std::string& host, const std::string& path) const
    {
        return std::string(m_Tls != nullptr || m_TlsRefused ? "https://" : "http://") + host + ":" +
               std::to_string(m_Port) + path;
    }

    std::vector<HttpRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Requests;
    }
    // Connections whose response could not be sent whole (the client left).
    int BrokenResponses() const { return m_Broken.load(); }
    // Connections that ended before a whole request arrived: over TLS, those
    // whose client refused the server in or right after the handshake.
    int ConnectionsWithoutRequest() const { return m_WithoutRequest.load(); }

private:
    // One accepted connection, plain or over TLS.
    struct Channel
    {
        int socket = -1;
        SSL* tls = nullptr;

        // Returns the number of bytes read, or a value of zero or less when the connection ended
        // or failed; callers treat both alike.
        ssize_t Read(char* bytes, size_t length)
        {
            if (tls == nullptr)
                return recv(socket, bytes, length, 0);
            // SSL_read takes an int length, so larger requests are capped at 1 << 30 bytes.
            const int count = SSL_read(tls, bytes, static_cast<int>(std::min<size_t>(length, 1 << 30)));
            return count > 0 ? count : -1;
        }
        ssize_t Write(const char* bytes, size_t length)
        {
            if (tls == nullptr)
                return send(socket, bytes, length, MSG_NOSIGNAL);
            // A capped write just sends less than asked; SendAll loops over the rest.
            const int count = SSL_write(tls, bytes, static_cast<int>(std::min<size_t>(length, 1 << 30)));
            return count > 0 ? count : -1;
        }
    };

    void Listen()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one; getsockname below finds out which.
        address.sin_port = 0;
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_Listener, 64);
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        // Started last, so the listener and the port are already set when the thread begins to use
        // them.
        m_Acceptor = std::thread([this] { AcceptLoop(); });
    }

    void AcceptLoop()
    {
        while (!m_Stopping)
        {
            const int client = accept(m_Listener, nullptr, nullptr);
            if (client < 0)
            {
                if (m_Stopping)
                    return;
                continue;
            }
            // The descriptor is listed before its worker starts, so the worker always finds it
            // there when it removes it. Finished threads stay in m_Workers until the destructor
            // joins them.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Clients.push_back(client);
            m_Workers.emplace_back([this, client] { Serve(client); });
        }
    }

    // One write may take only some of the bytes, so this repeats from where the last one stopped.
    // False means the connection failed, perhaps after part of the data went out.
    static bool SendAll(Channel& channel, const char* bytes, size_t length)
    {
        while (length > 0)
        {
            const ssize_t sent = channel.Write(bytes, length);
            if (sent <= 0)
                return false;
            bytes += sent;
            length -= static_cast<size_t>(sent);
        }
        return true;
    }

    void Serve(int client)
    {
        // libssl writes to the socket without MSG_NOSIGNAL: a client that left
        // must not end the test process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The mask belongs to this worker thread alone; the rest of the test process keeps its
        // signal handling.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        Channel channel;
        channel.socket = client;
        bool connected = true;
        if (m_Tls != nullptr)
        {
            channel.tls = SSL_new(m_Tls);
            connected = channel.tls != nullptr && SSL_set_fd(channel.tls, client) == 1 && SSL_accept(channel.tls) == 1;
        }
        HttpRequest request;
        if (!connected || !ReadRequest(channel, request))
        {
            ++m_WithoutRequest;
        }
        else
        {
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                // Logged before the handler runs, so a client that has its response can rely on
                // the request being in Requests().
                m_Requests.push_back(request);
            }
            const HttpResponse response = m_Handler(request);
            if (!SendResponse(channel, response))
                ++m_Broken;
        }
        if (channel.tls != nullptr)
        {
            // libssl allows a shutdown only after a completed handshake.
            if (connected)
                SSL_shutdown(channel.tls);
            // Leaves the socket open, because SSL_set_fd does not hand over ownership; the close
            // at the end is the only one.
            SSL_free(channel.tls);
            ERR_clear_error();
        }
        // Tells the client that the response is over, then reads until it closes too. Closing at
        // once with unread bytes pending could reset the connection and cost the client the end of
        // the response.
        shutdown(client, SHUT_WR);
        char drain[256];
        while (recv(client, drain, sizeof(drain), 0) > 0)
        {
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        // Removed and closed under one lock, so the destructor can't shut down a descriptor number
        // that the system has already given to something else.
        m_Clients.erase(std::remove(m_Clients.begin(), m_Clients.end(), client), m_Clients.end());
        close(client);
    }

    static bool ReadRequest(Channel& channel, HttpRequest& request)
    {
        std::string received;
        char buffer[65536];
        size_t headerEnd = std::string::npos;
        // The blank line may arrive split over two reads, so the search covers everything received
        // so far.
        while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos)
        {
            const ssize_t count = channel.Read(buffer, sizeof(buffer));
            if (count <= 0)
                return false;
            received.append(buffer, static_cast<size_t>(count));
        }
        request.raw = received.substr(0, headerEnd + 4);
        const size_t lineEnd = received.find("\r\n");
        const std::string line = received.substr(0, lineEnd);
        const size_t firstSpace = line.find(' ');
        const size_t secondSpace = line.find(' ', firstSpace + 1);
        request.method = line.substr(0, firstSpace);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
        // 4: "/a".
        request.target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        size_t position = lineEnd + 2;
        while (position < headerEnd)
        {
            // Always found: the last header line ends at headerEnd, where the blank-line sequence
            // begins.
            const size_t end = received.find("\r\n", position);
            const std::string header = received.substr(position, end - position);
            const size_t colon = header.find(':');
            std::string value = colon == std::string::npos ? std::string() : header.substr(colon + 1);
            // A value of spaces only becomes empty, since npos as the count erases everything.
            value.erase(0, value.find_first_not_of(' '));
            // A line without a colon is kept whole as the name, with an empty value.
            request.headers.emplace_back(header.substr(0, colon), value);
            position = end + 2;
        }
        const std::string lengthText = request.Header("Content-Length");
        const size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
        // The reads above may already have brought in part or all of the body; only what is
        // missing is read below.
        request.body = received.substr(headerEnd + 4);
        while (request.body.size() < length)
        {
            const ssize_t count = channel.Read(buffer, sizeof(buffer));
            if (count <= 0)
                return false;
            request.body.append(buffer, static_cast<size_t>(count));
        }
        return true;
    }

    static bool SendResponse(Channel& channel, const HttpResponse& response)
    {
        size_t total = 0;
        if (response.repeat > 0)
            total = response.parts.at(0).size() * response.repeat;
        else
            for (const std::string& part : response.parts)
                total += part.size();
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        if (response.announceLength)
            head += "Content-Length: " + std::to_string(total) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!SendAll(channel, head.data(), head.size()))
            return false;
        if (response.repeat > 0)
        {
            for (size_t i = 0; i < response.repeat; ++i)
            {
                if (!SendAll(channel, response.parts[0].data(), response.parts[0].size()))
                    return false;
            }
            return true;
        }
        for (size_t i = 0; i < response.parts.size(); ++i)
        {
            if (i > 0 && response.pause.count() > 0)
                std::this_thread::sleep_for(response.pause);
            if (!SendAll(channel, response.parts[i].data(), response.parts[i].size()))
                return false;
        }
        return true;
    }

    Handler m_Handler;
    // Stays -1 while not listening; Started() and the destructor go by it.
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::atomic<int> m_Broken{0};
    std::atomic<int> m_WithoutRequest{0};
    SSL_CTX* m_Tls = nullptr;
    bool m_TlsRefused = false;
    std::thread m_Acceptor;
    // Guards m_Clients and m_Requests, and m_Workers while the accept thread runs.
    mutable std::mutex m_Lock;
    std::vector<int> m_Clients;
    std::vector<std::thread> m_Workers;
    std::vector<HttpRequest> m_Requests;
};
} // namespace TestSupport
