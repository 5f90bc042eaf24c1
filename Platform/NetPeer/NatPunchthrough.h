#pragma once
#include <cstdint>
#include "Platform/NetPeer/NetPeer.h"

// Punch-through to a peer behind address translation, arranged by a
// facilitator both are linked to (the messages in NetPeerProtocol.h). The
// results reach the application as packets: 69 and 71 from the facilitator,
// 73 and 74 made here.
class NatPunchthroughClient : public NetPeerPlugin
{
public:
    void OnAttach(NetPeer& peer) override;
    void OnDetach(NetPeer& peer) override;
    void Update(NetPeer& peer) override;
    bool OnReceive(NetPeer& peer, NetPacket& packet) override;

    // Asks the facilitator to open the way to `target`. False when not
    // attached or the facilitator is not linked.
    bool OpenNAT(NetGuid target, const SystemAddress& facilitator);
    // The facilitator whose arrangements this end takes (OpenNAT sets it too).
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    bool IsPunching() const { return m_Punching; }

private:
    void Finish(NetPeer& peer, bool succeeded);

    NetPeer* m_Peer = nullptr;
    SystemAddress m_Facilitator;
    // The attempt under way: the other end, whether this end asked for it,
    // pings sent and when the next one goes.
    bool m_Punching = false;
    SystemAddress m_Other;
    NetGuid m_OtherGuid;
    bool m_Initiator = false;
    uint32_t m_PingsSent = 0;
    uint64_t m_NextPingMs = 0;
};

// Asks a connection tester what kind of address translation this host is
// behind; the answer (108 and the type) arrives as an ordinary packet.
class NatTypeDetectionClient : public NetPeerPlugin
{
public:
    void OnAttach(NetPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetPeer& peer) override
    {
        if (m_Peer == &peer)
            m_Peer = nullptr;
    }
    bool DetectNATType(const SystemAddress& tester);

private:
    NetPeer* m_Peer = nullptr;
};
