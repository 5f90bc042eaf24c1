#include "Runtime/Network/ConnectionTester.h"
#include "Platform/NetPeer/NetPeerProtocol.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
// A test that has not ended after this long (wall clock) fails.
constexpr double kConnectionTestTimeoutSeconds = 60.0;
}

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& testerAddress)
    : m_Manager(manager), m_Peer(new NetPeer), m_NatClient(new NatPunchthroughClient), m_Detector(new NatTypeDetectionClient),
      m_TesterAddress(testerAddress)
{
    m_Peer->AttachPlugin(m_Detector.get());
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->DetachPlugin(m_Detector.get());
    m_Detector.reset();
    m_Peer->Shutdown(0);
    m_Peer.reset();
    m_NatClient.reset();
}

bool ConnectionTester::Begin(int32_t state)
{
    m_State = state;
    m_Status = -1;
    m_StartTime = GetNetworkRealtime();
    m_Peer->SetTimeouts(m_Manager.GetPeer().GetTimeouts());
    if ((!m_Peer->IsActive() && !m_Peer->Startup(1, 0, nullptr)) ||
        !m_Peer->Connect(m_TesterAddress.ToString(false).c_str(), m_TesterAddress.port, nullptr, 0))
    {
        m_Manager.NetLogError(nullptr, "Failed to connect to connection tester at %s", m_TesterAddress.ToString().c_str());
        m_State = 0;
        m_Status = -2;
        return false;
    }
    return true;
}

void ConnectionTester::Finish(int32_t status)
{
    m_Status = status;
    m_State = 0;
    m_Peer->Shutdown(200);
}

void ConnectionTester::ReportReached()
{
    Finish(2);
}

int32_t ConnectionTester::Update()
{
    if (m_State > 0 && GetNetworkRealtime() - m_StartTime > kConnectionTestTimeoutSeconds)
    {
        LogMessage("Timeout during connection test", 0, "", 0, kLogModeLog, 0, 0);
        m_State = 0;
        m_Status = -2;
        m_Peer->Shutdown(0);
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_State == 0)
        return m_Status;
    // As the manager's pump: a tester that keeps sending must not hold the
    // frame (nor keep the time-out above from being checked).
    for (int taken = 0; m_Peer->IsActive() && taken < NetworkManager::kMaxPacketsPerUpdate; ++taken)
    {
        NetPacket* packet = m_Peer->Receive();
        if (packet == nullptr)
            break;
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        const SystemAddress sender = packet->systemAddress;
        int32_t finished = 0;
        bool ends = false;
        switch (id)
        {
        case kNetIdAlreadyConnected:
            m_Manager.NetLogInfo(nullptr, "Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        case kNetIdConnectionRequestAccepted:
            StartTest();
            break;
        case kNetIdConnectionAttemptFailed:
            m_Manager.NetLogInfo(nullptr, "Failed to connect to connection tester at %s", sender.ToString().c_str());
            finished = -2, ends = true;
            break;
        case kNetIdNoFreeIncomingConnections:
            m_Manager.NetLogError(nullptr, "The connection tester is not accepting new connections, test finished.");
            finished = -2, ends = true;
            break;
        case kNetIdDisconnectionNotification:
            m_Manager.NetLogInfo(nullptr, "Disconnected from connection tester.");
            finished = -2, ends = true;
            break;
        case kNetIdConnectionLost:
            m_Manager.NetLogError(nullptr, "Lost connection to connection tester.");
            finished = -2, ends = true;
            break;
        case kNetIdConnectionBanned:
            m_Manager.NetLogInfo(nullptr, "The connection tester has banned this connection.");
            finished = -2, ends = true;
            break;
        case NetPeerProtocol::kNatTypeAnswer:
        {
            static const int32_t kStatusOfType[] = {2, 7, 8, 5, 6};
            const int type = packet->length > 1 ? packet->data[1] : -1;
            if (type >= 0 && type <= 4)
                finished = kStatusOfType[type];
            else
            {
                m_Manager.NetLogError(nullptr, "Connection Tester returned invalid NAT type.");
                finished = -2;
            }
            ends = true;
            break;
        }
        case kNetMsgTesterAnswer:
            finished = 3, ends = true;
            break;
        default:
            m_Manager.NetLogInfo(nullptr, "Received invalid message type %d from connection tester at %s", id, sender.ToString().c_str());
            break;
        }
        m_Peer->DeallocatePacket(packet);
        if (ends)
        {
            Finish(finished);
            break;
        }
    }
    return m_Status;
}

void ConnectionTester::StartTest()
{
    if (m_State == 1)
    {
        m_Manager.NetLogInfo(nullptr, "Starting NAT connection test.");
        m_Detector->DetectNATType(m_TesterAddress);
        return;
    }
    BitStream stream;
    stream.Write(static_cast<uint8_t>(kNetMsgTesterRequest));
    stream.Write(static_cast<int32_t>(m_Manager.GetPort()));
    m_Peer->Send(stream, kNetReliable, m_TesterAddress, false);
    m_Manager.NetLogInfo(nullptr, "Connection Tester requesting test on external IP and port %d", static_cast<int>(m_Manager.GetPort()));
}
