#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "Runtime/Core/Threads.h"

// One ICMP echo to an IPv4 address, shared by reference between whoever asked
// for it, the network manager's ping queue and the ping thread. Time and done
// are read and written under the record's mutex.
class PingTime
{
public:
    // A record for `ip` holding one reference (the caller's).
    static PingTime* Create(const char* ip);

    void Retain();
    // Drops one reference; the last one destroys the record.
    void Release();

    std::string GetIP();
    // The round trip in ms; -1 until a reply arrived and after a failed receive.
    int32_t GetTime();
    // A reply arrived or the receive failed.
    bool IsDone();

    void SetTime(int32_t time);
    void SetDone(bool done);

private:
    explicit PingTime(const char* ip);
    ~PingTime() = default;

    Mutex m_Mutex;
    int32_t m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
    int32_t m_ReferenceCount = 1;
};

// The socket one ping runs over; the ICMP datagram socket unless a test gives
// another. Failing calls leave errno set for the error printer.
class PingSocket
{
public:
    virtual ~PingSocket() = default;
    virtual bool Open() = 0;
    virtual bool SetReceiveTimeout(int milliseconds) = 0;
    virtual bool Connect(const char* ip) = 0;
    // Bytes sent or received; -1 on an error.
    virtual long Send(const uint8_t* data, size_t length) = 0;
    virtual long Receive(uint8_t* data, size_t capacity) = 0;
    virtual bool Close() = 0;
};

// The real one: an unprivileged ICMP datagram socket. Systems whose
// ping_group_range leaves the process out refuse to open it.
class IcmpPingSocket : public PingSocket
{
public:
    ~IcmpPingSocket() override;
    bool Open() override;
    bool SetReceiveTimeout(int milliseconds) override;
    bool Connect(const char* ip) override;
    long Send(const uint8_t* data, size_t length) override;
    long Receive(uint8_t* data, size_t capacity) override;
    bool Close() override;

private:
    int m_Socket = -1;
};

constexpr size_t kPingEchoBytes = 64;
constexpr int kPingReceiveTimeoutMs = 1000;

// The one's-complement sum of RFC 1071 over `length` bytes.
uint16_t InternetChecksum(const uint8_t* bytes, size_t length);
// The 64-byte echo request: type 8, code 0, checksum, four zero bytes, 56 "X".
void BuildPingEchoRequest(uint8_t (&packet)[kPingEchoBytes]);

// Where the ping thread's sockets come from: null, an ICMP socket each.
typedef PingSocket* (*PingSocketFactory)();
void SetPingSocketFactory(PingSocketFactory factory);

// The ping thread's body for one record, of which it owns one reference and
// releases it at the end. Null `socket`: one from the factory.
void RunPing(PingTime* pingTime, PingSocket* socket = nullptr);

// The interface list GetIPs reads: one entry of it.
struct NetworkInterfaceEntry
{
    std::string name;
    bool hasAddress = false;
    bool up = false;
    bool ipv4 = false;
    uint32_t address = 0; // network order
};
typedef bool (*InterfaceListFunction)(NetworkInterfaceEntry* entries, int capacity, int* count);
// Null: the system's list (getifaddrs).
void SetInterfaceListFunction(InterfaceListFunction function);

constexpr int kMaxInterfaceAddresses = 10;
constexpr int kInterfaceAddressBytes = 16;
// The device's IPv4 addresses that are up, as dotted text in ten 16-byte
// slots, the loopback left out; the count.
int32_t GetIPs(char (&addresses)[kMaxInterfaceAddresses][kInterfaceAddressBytes]);
