#pragma once
#include <cstdint>
#include <memory>
#include "Platform/NetPeer/NatPunchthrough.h"
#include "Platform/NetPeer/NetPeer.h"

class NetworkManager;

// Asks a connection tester server, over a peer of its own, how reachable this
// host is: the kind of address translation it is behind (state 1), or whether
// the tester can connect to the network manager's port (any other positive
// state). Status: -2 failed, -1 not determined yet, 2 reachable or no
// translation, 3 the tester could not reach this host, 7, 8, 5, 6 the
// translation kinds 1 to 4.
class ConnectionTester
{
public:
    ConnectionTester(NetworkManager& manager, const SystemAddress& testerAddress);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // Starts the peer and links to the tester; the test begins when the link
    // is accepted. False (status -2) when the peer cannot start or connect.
    bool Begin(int32_t state);
    int32_t Update();
    void StartTest();
    // The tester connected to this host through the manager's peer.
    void ReportReached();

    int32_t GetStatus() const { return m_Status; }
    int32_t GetState() const { return m_State; }
    NetPeer& GetPeer() { return *m_Peer; }
    const SystemAddress& GetTesterAddress() const { return m_TesterAddress; }

private:
    void Finish(int32_t status);

    NetworkManager& m_Manager;
    int32_t m_Status = -1;
    int32_t m_State = 0;
    std::unique_ptr<NetPeer> m_Peer;
    std::unique_ptr<NatPunchthroughClient> m_NatClient;
    std::unique_ptr<NatTypeDetectionClient> m_Detector;
    SystemAddress m_TesterAddress;
    double m_StartTime = 0.0;
};
