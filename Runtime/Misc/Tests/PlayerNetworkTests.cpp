// The network manager in the launched player: loaded from the bundle with the
// other global managers, pumped by the player loop every frame, a server
// whose quit reaches a client running as a second process, and a server that
// a client finds through a stand-in master server and joins.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/TimeManager.h"
#include "Platform/NetPeer/TestSupport/NetStandInServers.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"

extern char** environ;

namespace
{
class PlayerNetworkTest : public player_test::PlayerBundleTest
{
protected:
    void SetUp() override
    {
        PlayerBundleTest::SetUp();
        WriteBundle();
        LaunchQuietly();
    }
    void TearDown() override
    {
        if (m_Client > 0)
        {
            kill(m_Client, SIGKILL);
            waitpid(m_Client, nullptr, 0);
        }
        if (!m_ShutDown)
            ShutdownPlayer(true, true);
        engine_test::FakeGfxDevice::DestroyActive();
        ReleaseRecords();
        ShutdownRuntime();
        PlayerBundleTest::TearDown();
    }

    // The client program joining 127.0.0.1:port, its output in a file.
    void StartClient(uint16_t port)
    {
        m_ClientOutput = m_Bundle.File("client-output.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_ClientOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string portText = std::to_string(port);
        char* arguments[] = {const_cast<char*>(ORVEL_NETWORK_TEST_CLIENT), const_cast<char*>(portText.c_str()),
                             const_cast<char*>("20"), nullptr};
        ASSERT_EQ(posix_spawn(&m_Client, ORVEL_NETWORK_TEST_CLIENT, &actions, nullptr, arguments, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    // The client's exit status, waiting up to `seconds`; -1 while it runs.
    int WaitForClient(double seconds)
    {
        for (double waited = 0.0; waited <= seconds; waited += 0.01)
        {
            int status = 0;
            if (waitpid(m_Client, &status, WNOHANG) == m_Client)
            {
                m_Client = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (seconds > 0.0)
                SleepSeconds(0.01);
        }
        return -1;
    }
    // The client's output without the allocator's report of high addresses,
    // which sanitized builds print at start-up (their heap lies above 16 GB).
    std::string ClientOutput() const
    {
        std::ifstream file(m_ClientOutput);
        std::stringstream text;
        text << file.rdbuf();
        static const std::regex highAddressReport(
            "Using memoryadresses from more that 16GB of memory\n \n\\(Filename:[^\n]*\\)\n\n");
        return std::regex_replace(text.str(), highAddressReport, "");
    }
    // Player frames until `done` holds or `seconds` pass.
    static bool RunFramesUntil(const std::function<bool()>& done, double seconds)
    {
        for (double waited = 0.0; waited < seconds; waited += 0.002)
        {
            EngineRunFrame();
            if (done())
                return true;
            SleepSeconds(0.002);
        }
        return done();
    }

    pid_t m_Client = 0;
    std::string m_ClientOutput;
    bool m_ShutDown = false;
};
} // namespace

TEST_F(PlayerNetworkTest, TheLoadedManagerPumpsSilentlyAndAServersQuitReachesAClientProcess)
{
    NetworkManager* manager = GetNetworkManager();
    ASSERT_NE(manager, nullptr) << "loaded from the bundle's global managers";
    EXPECT_EQ(manager->GetDebugLevel(), 0);
    EXPECT_EQ(manager->GetSendRate(), 15.0f);
    EXPECT_TRUE(manager->GetAssetToPrefab().empty());
    {
        const TestSupport::LogCapture log;
        for (int frame = 0; frame < 30; ++frame)
            EngineRunFrame();
        EXPECT_EQ(log.Count(), 0u) << "an inactive peer is pumped silently";
    }
    EXPECT_FALSE(manager->GetPeer().IsActive());
    // The send timer reads the time manager's real time; the quit, the input manager's flag.
    const NetworkEnvironment& environment = GetNetworkEnvironment();
    ASSERT_NE(environment.realtimeSinceStart, nullptr);
    ASSERT_NE(environment.quitRequested, nullptr);
    const double before = TimeManager::Get()->GetRealtimeSinceStart();
    const double read = environment.realtimeSinceStart();
    EXPECT_GE(read, before);
    EXPECT_LE(read, TimeManager::Get()->GetRealtimeSinceStart());
    EXPECT_FALSE(environment.quitRequested());

    ASSERT_TRUE(manager->InitializeServer(4, 0, nullptr, "127.0.0.1"));
    StartClient(manager->GetPort());
    ASSERT_TRUE(RunFramesUntil([&] { return manager->GetConnectionCount() == 1; }, 10.0)) << ClientOutput();

    // A quit the scripts cancel keeps the connection.
    player_test::CancelQuitWhenHeard() = true;
    EXPECT_FALSE(RequestPlayerQuit(false));
    player_test::CancelQuitWhenHeard() = false;
    RunFramesUntil([] { return false; }, 0.2);
    EXPECT_EQ(manager->GetConnectionCount(), 1);
    EXPECT_EQ(WaitForClient(0.0), -1) << "the client is still connected";

    // The quit closes the link; the client hears the notice while the
    // player's objects are all still there.
    EXPECT_TRUE(RequestPlayerQuit(true));
    EXPECT_FALSE(manager->GetPeer().IsActive());
    EXPECT_EQ(WaitForClient(10.0), 0) << ClientOutput();
    // Its messages, with the engine's log line between them.
    const std::string output = ClientOutput();
    const size_t joined = output.find("OnConnectedToServer 0\n");
    const size_t logged = output.find("The server has disconnected from the client. Most likely the server has shut down.");
    const size_t left = output.find("OnDisconnectedFromServer 19\n");
    EXPECT_EQ(joined, 0u) << output;
    EXPECT_NE(logged, std::string::npos) << output;
    EXPECT_TRUE(joined < logged && logged < left && left != std::string::npos) << output;
    EXPECT_EQ(output.find("OnDisconnectedFromServer", left + 1), std::string::npos) << "heard once: " << output;
}

TEST_F(PlayerNetworkTest, AClientFindsAServerThroughTheMasterServerAndJoinsIt)
{
    NetworkManager* server = GetNetworkManager();
    MasterServerInterface* serverMaster = GetMasterServerInterface();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(serverMaster, nullptr) << "loaded from the bundle's global managers";
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressBytes];
    if (GetIPs(addresses) == 0)
        GTEST_SKIP() << "no IPv4 interface besides the loopback: a host has no address to register";

    net_stand_in::StandInMasterServer lobby;
    ASSERT_TRUE(lobby.Start());
    serverMaster->SetMasterServerAddress(lobby.Address());
    // Every interface: the address the list gives reaches it.
    ASSERT_TRUE(server->InitializeServer(4, 0, nullptr, nullptr));
    serverMaster->RegisterHost("orvel-end-to-end", "Player server", "joined from the list");

    // The client's managers, in slots 13 and 14 for its own frames.
    NetworkManager* client =
        static_cast<NetworkManager*>(CreateObjectOfClass(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    MasterServerInterface* clientMaster =
        static_cast<MasterServerInterface*>(CreateObjectOfClass(MasterServerInterface::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clientMaster->SetMasterServerAddress(lobby.Address());
    const auto asClient = [&](const std::function<void()>& body) {
        SetManagerInContext(kNetworkManagerSlot, client);
        SetManagerInContext(kMasterServerInterfaceSlot, clientMaster);
        body();
        SetManagerInContext(kNetworkManagerSlot, server);
        SetManagerInContext(kMasterServerInterfaceSlot, serverMaster);
    };
    // A server frame, then a client frame, each the real player loop.
    const auto framesUntil = [&](const std::function<bool()>& done, double seconds) {
        for (double waited = 0.0; waited < seconds; waited += 0.004)
        {
            lobby.Pump();
            EngineRunFrame();
            asClient([] { EngineRunFrame(); });
            if (done())
                return true;
            SleepSeconds(0.002);
        }
        return done();
    };
    ASSERT_TRUE(framesUntil([&] { return serverMaster->GetRowIdentifier() != -1; }, 10.0)) << "the registration was not taken";
    ReleaseRecords();
    asClient([&] { clientMaster->QueryHostList("orvel-end-to-end"); });
    ASSERT_TRUE(framesUntil([&] { return !clientMaster->GetHostList().empty(); }, 10.0)) << "the query listed nothing";
    const std::vector<player_test::HeardMessage> heard = player_test::HeardMessages();
    std::string heardText;
    for (const player_test::HeardMessage& message : heard)
        heardText += message.gameObject + " " + message.message + " " + std::to_string(message.argument) + "\n";
    EXPECT_NE(std::find(heard.begin(), heard.end(), player_test::HeardMessage{"Hero", "OnMasterServerEvent", 4}), heard.end()) << heardText;
    const HostData host = clientMaster->GetHostList()[0];
    EXPECT_EQ(host.gameName, "Player server");
    EXPECT_EQ(host.comment, "joined from the list");
    EXPECT_EQ(host.port, server->GetPort());
    ASSERT_FALSE(host.IP.empty());
    EXPECT_NE(host.IP[0], "127.0.0.1");

    asClient([&] { EXPECT_EQ(client->OpenConnection(host.IP[0].c_str(), static_cast<uint16_t>(host.port), nullptr), 0); });
    ASSERT_TRUE(framesUntil([&] { return client->IsClient() && server->GetConnectionCount() == 1; }, 10.0)) << "the client did not join";
    EXPECT_EQ(client->GetServerAddress(), SystemAddress::FromText(host.IP[0].c_str(), static_cast<uint16_t>(host.port)));

    asClient([&] {
        client->Disconnect(100);
        clientMaster->NetworkOnApplicationQuit();
    });
    ReleaseRecords();
    DestroyObjectImmediate(client);
    DestroyObjectImmediate(clientMaster);
}
