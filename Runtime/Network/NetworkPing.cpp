/*
 * Sends one ICMP echo and records its round trip, and lists the IPv4 addresses of interfaces that
 * are up. RunPing takes a PingSocket through open, timeout, connect, send, receive and close, and
 * writes the outcome to a PingTime that other threads may poll. The source of sockets and the
 * interface list can each be replaced through an atomic function pointer, where null selects the
 * system's own.
 */
#include "Runtime/Network/NetworkPing.h"
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include "Platform/NetPeer/NetPeer.h"
#include "Runtime/Core/Logging/LogAssert.h"

PingTime* PingTime::Create(const char* ip)
{
    return new PingTime(ip);
}

// A null address becomes the empty string, since building a std::string from null is undefined;
// RunPing reports the empty one.
PingTime::PingTime(const char* ip) : m_IP(ip != nullptr ? ip : "")
{
}

void PingTime::Retain()
{
    MutexLock lock(m_Mutex);
    ++m_ReferenceCount;
}

// The mutex is a member, so it has to be unlocked before the delete; a scoped lock would unlock it
// after it was destroyed. The result of the decrement is kept from under the lock, so just one
// thread sees zero.
void PingTime::Release()
{
    m_Mutex.Lock();
    const bool last = --m_ReferenceCount == 0;
    m_Mutex.Unlock();
    if (last)
        delete this;
}

// Returns a copy made under the lock, which stays usable after the caller drops its reference.
std::string PingTime::GetIP()
{
    MutexLock lock(m_Mutex);
    return m_IP;
}

int32_t PingTime::GetTime()
{
    MutexLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone()
{
    MutexLock lock(m_Mutex);
    return m_Done;
}

void PingTime::SetTime(int32_t time)
{
    MutexLock lock(m_Mutex);
    m_Time = time;
}

void PingTime::SetDone(bool done)
{
    MutexLock lock(m_Mutex);
    m_Done = done;
}

// ---- the ICMP socket -----------------------------------------------------------

IcmpPingSocket::~IcmpPingSocket()
{
    if (m_Socket >= 0)
        ::close(m_Socket);
}

bool IcmpPingSocket::Open()
{
    m_Socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    return m_Socket >= 0;
}

bool IcmpPingSocket::SetReceiveTimeout(int milliseconds)
{
    timeval timeout;
    // The microseconds have to stay below one million, so whole seconds are split off: 1500 ms
    // gives 1 s and 500000 us.
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    return ::setsockopt(m_Socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) == 0;
}

bool IcmpPingSocket::Connect(const char* ip)
{
    sockaddr_in destination;
    std::memset(&destination, 0, sizeof(destination));
    destination.sin_family = AF_INET;
    // Malformed text makes inet_pton return 0 without setting errno, so errno is set here for the
    // caller's perror.
    if (inet_pton(AF_INET, ip, &destination.sin_addr) != 1)
    {
        errno = EINVAL;
        return false;
    }
    return ::connect(m_Socket, reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) == 0;
}

long IcmpPingSocket::Send(const uint8_t* data, size_t length)
{
    return ::send(m_Socket, data, length, 0);
}

long IcmpPingSocket::Receive(uint8_t* data, size_t capacity)
{
    return ::recv(m_Socket, data, capacity, 0);
}

bool IcmpPingSocket::Close()
{
    // The field is cleared before the close, so the destructor can't close the same descriptor
    // number again, even when this close fails.
    const int socket = m_Socket;
    m_Socket = -1;
    return ::close(socket) == 0;
}

// ---- the echo --------------------------------------------------------------------

uint16_t InternetChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word;
        std::memcpy(&word, bytes + i, 2);
        sum += word;
    }
    if (i < length)
        sum += bytes[i];
    // Carries above 16 bits are added back in, twice because the first addition can carry again:
    // 0x1FFFF gives 0x10000, then 1 in the low 16 bits. The ping packet on a little-endian machine
    // sums to 0x9A9A8, folds to 0xA9B1 and is inverted to 0x564E.
    sum = (sum >> 16) + (sum & 0xFFFFu);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

void BuildPingEchoRequest(uint8_t (&packet)[kPingEchoBytes])
{
    // The checksum field must be zero while the sum is taken, so the header is cleared first.
    std::memset(packet, 0, 8);
    packet[0] = 8;
    std::memset(packet + 8, 'X', kPingEchoBytes - 8);
    const uint16_t checksum = InternetChecksum(packet, kPingEchoBytes);
    // The sum was taken over the words as they lie in memory: stored the same way.
    std::memcpy(packet + 2, &checksum, 2);
}

namespace
{
std::atomic<PingSocketFactory> s_PingSocketFactory{nullptr};
}

void SetPingSocketFactory(PingSocketFactory factory)
{
    s_PingSocketFactory.store(factory);
}

void RunPing(PingTime* pingTime, PingSocket* socket)
{
    pingTime->SetTime(-1);
    pingTime->SetDone(false);
    const std::string ip = pingTime->GetIP();
    // Owns just a socket made here and deletes it on every exit; one passed in stays the caller's.
    std::unique_ptr<PingSocket> made;
    if (socket == nullptr)
    {
        const PingSocketFactory factory = s_PingSocketFactory.load();
        made.reset(factory != nullptr ? factory() : new IcmpPingSocket);
        socket = made.get();
    }
    PingSocket& channel = *socket;
    if (ip.empty())
    {
        LogMessage("No IP present in PingTime structure.", 0, "", 0, kLogModeError, 0, 0);
        pingTime->Release();
        return;
    }
    if (!channel.Open())
    {
        std::perror("Ping: Error creating socket");
        pingTime->Release();
        return;
    }
    if (!channel.SetReceiveTimeout(kPingReceiveTimeoutMs))
    {
        std::perror("Ping: Error setting socket options");
        // Closing comes after perror, because it may overwrite errno.
        channel.Close();
        pingTime->Release();
        return;
    }
    if (!channel.Connect(ip.c_str()))
    {
        std::perror("Ping: Error during connect");
        channel.Close();
        pingTime->Release();
        return;
    }
    uint8_t packet[kPingEchoBytes];
    BuildPingEchoRequest(packet);
    const uint64_t sent = NetPeer::GetTimeMs();
    // The cast keeps the comparison signed: as a size_t, the -1 of a failed send would be a huge
    // number and pass for a full one.
    if (channel.Send(packet, kPingEchoBytes) < static_cast<long>(kPingEchoBytes))
    {
        std::perror("Ping: Error sending ICMP packet");
        channel.Close();
        pingTime->Release();
        return;
    }
    uint8_t reply[kPingEchoBytes];
    const long received = channel.Receive(reply, sizeof(reply));
    int32_t result = -1;
    if (received < 0)
        std::perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
    {
        ConsolePrint("Ping: Nothing to receive\n");
        channel.Close();
        pingTime->Release();
        return;
    }
    else
        result = static_cast<int32_t>(NetPeer::GetTimeMs() - sent);
    if (!channel.Close())
        std::perror("Ping: Error closing socket");
    // The time is stored before done, so a thread that sees IsDone() reads the final time. After
    // Release the record may be gone.
    pingTime->SetTime(result);
    pingTime->SetDone(true);
    pingTime->Release();
}

// ---- interface addresses ------------------------------------------------------------

namespace
{
std::atomic<InterfaceListFunction> s_InterfaceList{nullptr};

bool NetworkPingSystemInterfaces(NetworkInterfaceEntry* entries, int capacity, int* count)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    int used = 0;
    for (ifaddrs* item = list; item != nullptr && used < capacity; item = item->ifa_next)
    {
        NetworkInterfaceEntry& entry = entries[used++];
        entry = NetworkInterfaceEntry();
        entry.name = item->ifa_name != nullptr ? item->ifa_name : "";
        // getifaddrs may list an interface without an address, so the family is read just when
        // there is one.
        entry.hasAddress = item->ifa_addr != nullptr;
        entry.up = (item->ifa_flags & IFF_UP) != 0;
        entry.ipv4 = entry.hasAddress && item->ifa_addr->sa_family == AF_INET;
        if (entry.ipv4)
            entry.address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
    }
    freeifaddrs(list);
    *count = used;
    return true;
}
} // namespace

void SetInterfaceListFunction(InterfaceListFunction function)
{
    s_InterfaceList.store(function);
}

int32_t GetIPs(char (&addresses)[kMaxInterfaceAddresses][kInterfaceAddressBytes])
{
    std::memset(addresses, 0, sizeof(addresses));
    // More entries than any device has: each interface lists one per address family.
    static constexpr int kCapacity = 256;
    NetworkInterfaceEntry* entries = new NetworkInterfaceEntry[kCapacity];
    int count = 0;
    InterfaceListFunction list = s_InterfaceList.load();
    if (!(list != nullptr ? list : &NetworkPingSystemInterfaces)(entries, kCapacity, &count))
    {
        std::perror("Error getting interface addresses");
        delete[] entries;
        return 0;
    }
    int32_t counted = 0;
    for (int i = 0; i < count && counted < kMaxInterfaceAddresses; ++i)
    {
        const NetworkInterfaceEntry& entry = entries[i];
        if (!entry.hasAddress || !entry.up || !entry.ipv4)
            continue;
        in_addr address;
        address.s_addr = entry.address;
        if (inet_ntop(AF_INET, &address, addresses[counted], kInterfaceAddressBytes) == nullptr)
        {
            ConsolePrint("%s: inet_ntop failed!\n", entry.name.c_str());
            continue;
        }
        // The loopback's slot goes to the next address.
        if (std::strcmp(addresses[counted], "127.0.0.1") == 0)
            continue;
        ++counted;
    }
    delete[] entries;
    return counted;
}
