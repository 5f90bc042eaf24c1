#pragma once
// Peers on 127.0.0.1 with ephemeral ports and short time-outs, and a pump
// that services them all until a packet arrives or a deadline passes.
#include <gtest/gtest.h>
#include <cstdint>
#include <initializer_list>
#include <time.h>
#include <string>
#include <vector>
#include "Platform/NetPeer/NetPeer.h"

struct NetPeerReceived
{
    uint8_t id = 0;
    SystemAddress from;
    NetGuid guid;
    std::vector<uint8_t> data;
};

// Short enough that a lost link or a refused attempt takes well under a second.
inline NetPeerTimeouts NetPeerShortTimeouts()
{
    NetPeerTimeouts timeouts;
    timeouts.connectAttempts = 4;
    timeouts.connectAttemptIntervalMs = 60;
    timeouts.linkTimeoutMinimumMs = 100;
    timeouts.linkTimeoutMaximumMs = 200;
    timeouts.pingIntervalMs = 40;
    return timeouts;
}

class NetPeerEndpoint
{
public:
    NetPeerEndpoint() { peer.SetTimeouts(NetPeerShortTimeouts()); }
    bool Start(uint16_t maxConnections, uint16_t maxIncoming)
    {
        if (!peer.Startup(maxConnections, 0, "127.0.0.1"))
            return false;
        peer.SetMaximumIncomingConnections(maxIncoming);
        return true;
    }
    SystemAddress Address() const { return peer.GetOwnAddress(); }
    // Takes every packet the peer has now.
    void Pump()
    {
        while (NetPacket* packet = peer.Receive())
        {
            NetPeerReceived item;
            item.id = packet->length > 0 ? packet->data[0] : 0;
            item.from = packet->systemAddress;
            item.guid = packet->guid;
            item.data.assign(packet->data, packet->data + packet->length);
            received.push_back(item);
            peer.DeallocatePacket(packet);
        }
    }
    const NetPeerReceived* Find(uint8_t id) const
    {
        for (const NetPeerReceived& item : received)
        {
            if (item.id == id)
                return &item;
        }
        return nullptr;
    }
    size_t Count(uint8_t id) const
    {
        size_t count = 0;
        for (const NetPeerReceived& item : received)
            count += item.id == id ? 1 : 0;
        return count;
    }

    NetPeer peer;
    std::vector<NetPeerReceived> received;
};

// Pumps all of `endpoints` until `waiter` has received a packet `id`, or
// `limitMs` pass; the packet or null.
inline const NetPeerReceived* NetPeerWaitFor(NetPeerEndpoint& waiter, uint8_t id, std::initializer_list<NetPeerEndpoint*> endpoints,
                                             uint64_t limitMs = 2000)
{
    const uint64_t deadline = NetPeer::GetTimeMs() + limitMs;
    while (NetPeer::GetTimeMs() < deadline)
    {
        for (NetPeerEndpoint* endpoint : endpoints)
            endpoint->Pump();
        if (const NetPeerReceived* found = waiter.Find(id))
            return found;
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return nullptr;
}

// Pumps for `ms` milliseconds (to see that something does not arrive).
inline void NetPeerPumpFor(std::initializer_list<NetPeerEndpoint*> endpoints, uint64_t ms)
{
    const uint64_t deadline = NetPeer::GetTimeMs() + ms;
    while (NetPeer::GetTimeMs() < deadline)
    {
        for (NetPeerEndpoint* endpoint : endpoints)
            endpoint->Pump();
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

// Records the layer's error lines while it lives.
class NetPeerLogRecorder
{
public:
    NetPeerLogRecorder()
    {
        Lines().clear();
        SetNetPeerLogFunction(&NetPeerLogRecorder::Record);
    }
    ~NetPeerLogRecorder() { SetNetPeerLogFunction(nullptr); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    size_t CountContaining(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    static void Record(const char* line) { Lines().push_back(line); }
};
