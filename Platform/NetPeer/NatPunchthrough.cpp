/*
 * Opens a direct path to another peer with help from a facilitator, and sends NAT type test
 * requests. OpenNAT only asks; the punch starts when OnReceive gets the facilitator's message with
 * the other end's address. Update then pings that address at intervals until OnReceive sees a pong
 * from it or the attempts run out, and Finish delivers the result as a local packet.
 */
#include "Platform/NetPeer/NatPunchthrough.h"
#include <cstring>
#include "Platform/NetPeer/NetPeerProtocol.h"

using namespace NetPeerProtocol;

void NatPunchthroughClient::OnAttach(NetPeer& peer)
{
    m_Peer = &peer;
    m_Punching = false;
}

void NatPunchthroughClient::OnDetach(NetPeer& peer)
{
    if (m_Peer == &peer)
        m_Peer = nullptr;
    m_Punching = false;
}

bool NatPunchthroughClient::OpenNAT(NetGuid target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr || !m_Peer->IsConnected(facilitator))
        return false;
    // Remembered so that OnReceive can drop NAT messages from any other address.
    m_Facilitator = facilitator;
    BitStream stream;
    stream.Write(static_cast<uint8_t>(kNatOpenRequest));
    stream.Write(target.g);
    return m_Peer->Send(stream, kNetReliableOrdered, facilitator, false);
}

void NatPunchthroughClient::Update(NetPeer& peer)
{
    if (!m_Punching || &peer != m_Peer)
        return;
    const uint64_t now = NetPeer::GetTimeMs();
    if (now < m_NextPingMs)
        return;
    // Checked after the wait, so the last ping too gets a full interval for its pong before the
    // attempt fails.
    if (m_PingsSent >= kNatPunchAttempts)
    {
        Finish(peer, false);
        return;
    }
    peer.Ping(m_Other.ToString(false).c_str(), m_Other.port);
    ++m_PingsSent;
    m_NextPingMs = now + kNatPunchIntervalMs;
}

void NatPunchthroughClient::Finish(NetPeer& peer, bool succeeded)
{
    // Cleared before delivery, so a further pong or Update can't report the same attempt twice.
    m_Punching = false;
    if (succeeded)
    {
        const uint8_t result[2] = {kNatPunchthroughSucceeded, static_cast<uint8_t>(m_Initiator ? 1 : 0)};
        peer.DeliverFromPlugin(m_Other, m_OtherGuid, result, sizeof(result));
        return;
    }
    // The one bit after the id: 1 at the end that asked.
    const uint8_t result[2] = {kNatPunchthroughFailed, static_cast<uint8_t>(m_Initiator ? 0x80 : 0x00)};
    peer.DeliverFromPlugin(m_Other, m_OtherGuid, result, sizeof(result));
}

bool NatPunchthroughClient::OnReceive(NetPeer& peer, NetPacket& packet)
{
    if (packet.length == 0)
        return false;
    const uint8_t id = packet.data[0];
    if (id == kNetIdPong && m_Punching && packet.systemAddress == m_Other)
    {
        Finish(peer, true);
        return true;
    }
    if (id < kNatTargetNotConnected || id > kNatPunchthroughSucceeded)
        return false;
    const bool fromFacilitator = !m_Facilitator.IsUnassigned() && packet.systemAddress == m_Facilitator;
    if (!fromFacilitator)
        return true; // results are made here or come from the facilitator: a copy from anyone else is dropped
    if (id == kNatTargetNotConnected || id == kNatConnectionToTargetLost)
        return false; // for the application
    if (id != kNatConnectAt)
        return true;
    // 70: the other end's GUID, address, port and whether this end asked.
    if (packet.length != 1 + 8 + 4 + 2 + 1)
        return true;
    uint64_t guid = 0;
    for (int i = 0; i < 8; ++i)
        guid = (guid << 8) | packet.data[1 + i];
    SystemAddress other;
    // The address bytes are copied in the order received, while the port is assembled high byte
    // first: 0x0F and 0xA0 give 4000.
    std::memcpy(&other.binaryAddress, packet.data + 9, 4);
    other.port = static_cast<uint16_t>((packet.data[13] << 8) | packet.data[14]);
    m_Other = other;
    m_OtherGuid = NetGuid{guid};
    m_Initiator = packet.data[15] != 0;
    m_Punching = true;
    m_PingsSent = 0;
    // A due time of 0 has already passed, so the next Update sends the first ping at once.
    m_NextPingMs = 0;
    return true;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    const uint8_t request[2] = {kNatTypeRequest, kPluginProtocolVersion};
    return m_Peer->Send(request, sizeof(request), kNetReliableOrdered, tester, false);
}
