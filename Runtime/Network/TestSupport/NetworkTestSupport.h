#pragma once
// Network managers in one process: a probe component that records the
// network messages every active game object gets, and a fixture that runs
// several managers, each pumped with itself in slot 13 (all networking runs
// inside NetworkUpdate), over 127.0.0.1 with bounded waits.
#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <time.h>
#include <vector>
#include "Platform/NetPeer/TestSupport/NetStandInServers.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

namespace network_test
{
struct ProbeRecord
{
    std::string side;    // the label of the manager in slot 13 when it arrived
    std::string message; // "OnPlayerConnected" ...
    int32_t value;       // its int argument; 0 without one
    int32_t connections; // the connection count of that manager then
};

inline std::vector<ProbeRecord>& ProbeRecords()
{
    static std::vector<ProbeRecord> records;
    return records;
}

inline std::string& CurrentSide()
{
    static std::string side;
    return side;
}

// Runs inside the next network message the probe gets (once).
inline std::function<void()>& OnNextProbeMessage()
{
    static std::function<void()> hook;
    return hook;
}

// Gets the six network messages of the connection life cycle and the three
// of the master server.
class NetworkMessageProbe : public Component
{
    ORVEL_OBJECT_CLASS(NetworkMessageProbe, Component, 202)
public:
    NetworkMessageProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<NetworkMessageProbe>(&ProduceObject<NetworkMessageProbe>, false); }
    static void InitializeClass()
    {
        for (const MessageIdentifier* message : {&kOnServerInitialized, &kOnPlayerConnected, &kOnConnectedToServer, &kOnPlayerDisconnected,
                                                 &kOnDisconnectedFromServer, &kOnFailedToConnect, &kOnFailedToConnectToMasterServer,
                                                 &kOnDisconnectedFromMasterServer, &kOnMasterServerEvent})
            RegisterMessageHandler(kClassID, *message, &Handle, message->parameter);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

private:
    static void Handle(Object*, int messageID, MessageData& data)
    {
        NetworkManager* manager = GetNetworkManager();
        ProbeRecords().push_back({CurrentSide(), GetMessageRegistry().MessageName(messageID), data.type != 0 ? data.GetInt() : 0,
                                  manager != nullptr ? manager->GetConnectionCount() : -1});
        if (OnNextProbeMessage())
        {
            std::function<void()> hook = std::move(OnNextProbeMessage());
            OnNextProbeMessage() = nullptr;
            hook();
        }
    }
};

// The stand-in servers' own: roomy enough that a pump paused for a while
// keeps its links, short enough that a refused attempt ends quickly.
inline NetPeerTimeouts NetworkTestTimeouts()
{
    return net_stand_in::StandInTimeouts();
}

inline void NetworkTestSleepMs(long ms)
{
    struct timespec pause = {0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}
} // namespace network_test

class NetworkManagersTest : public SceneTest
{
protected:
    struct Side
    {
        std::string label;
        NetworkManager* manager;
    };

    void RegisterExtraClassCallbacks() override
    {
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        NetworkManager::RegisterClassCallbacks();
        MasterServerInterface::RegisterClassCallbacks();
        NetworkView::RegisterClassCallbacks();
        network_test::NetworkMessageProbe::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        network_test::ProbeRecords().clear();
        network_test::OnNextProbeMessage() = nullptr;
        GameObject& listener = MakeGameObject("Listener");
        AddComponent<network_test::NetworkMessageProbe>(listener);
    }
    void TearDown() override
    {
        network_test::OnNextProbeMessage() = nullptr;
        for (Side& side : m_Sides)
            side.manager->GetPeer().Shutdown(0);
        SetManagerInContext(kNetworkManagerSlot, nullptr);
        SetManagerInContext(kMasterServerInterfaceSlot, nullptr);
        SetNetworkEnvironment(NetworkEnvironment());
        SceneTest::TearDown();
    }

    NetworkManager& AddManager(const std::string& label, int32_t debugLevel = 0)
    {
        NetworkManager& manager = Make<NetworkManager>();
        manager.SetDebugLevel(debugLevel);
        manager.SetPeerTimeouts(network_test::NetworkTestTimeouts());
        m_Sides.push_back({label, &manager});
        return manager;
    }
    const std::string& LabelOf(const NetworkManager& manager) const
    {
        for (const Side& side : m_Sides)
        {
            if (side.manager == &manager)
                return side.label;
        }
        static const std::string none;
        return none;
    }

    // Runs `body` with `manager` in slot 13, as the player loop would see it.
    void AsCurrent(NetworkManager& manager, const std::function<void()>& body)
    {
        Object* previous = ManagerSlotAt(kNetworkManagerSlot);
        const std::string previousSide = network_test::CurrentSide();
        SetManagerInContext(kNetworkManagerSlot, &manager);
        network_test::CurrentSide() = LabelOf(manager);
        body();
        network_test::CurrentSide() = previousSide;
        SetManagerInContext(kNetworkManagerSlot, previous);
    }
    void Pump(NetworkManager& manager)
    {
        AsCurrent(manager, [&] { manager.NetworkUpdate(); });
    }
    // Pumps `managers` (all of them when empty) until `done` holds or
    // `limitMs` pass; whether it held.
    bool PumpUntil(const std::function<bool()>& done, std::initializer_list<NetworkManager*> managers = {}, uint64_t limitMs = 3000)
    {
        const uint64_t deadline = NetPeer::GetTimeMs() + limitMs;
        while (NetPeer::GetTimeMs() < deadline)
        {
            PumpOnce(managers);
            if (done())
                return true;
            network_test::NetworkTestSleepMs(1);
        }
        return done();
    }
    void PumpFor(uint64_t ms, std::initializer_list<NetworkManager*> managers = {})
    {
        const uint64_t deadline = NetPeer::GetTimeMs() + ms;
        while (NetPeer::GetTimeMs() < deadline)
        {
            PumpOnce(managers);
            network_test::NetworkTestSleepMs(1);
        }
    }
    void PumpOnce(std::initializer_list<NetworkManager*> managers)
    {
        for (const std::function<void()>& extra : m_ExtraPumps)
            extra();
        if (managers.size() == 0)
        {
            for (Side& side : m_Sides)
                Pump(*side.manager);
        }
        for (NetworkManager* manager : managers)
            Pump(*manager);
    }

    // A server on 127.0.0.1 and an ephemeral port.
    NetworkManager& StartServer(const std::string& label = "server", int maxConnections = 8, const char* password = nullptr,
                                int32_t debugLevel = 0)
    {
        NetworkManager& server = AddManager(label, debugLevel);
        EXPECT_TRUE(server.InitializeServer(maxConnections, 0, password, "127.0.0.1"));
        return server;
    }
    // A client that has joined `server` (its client init taken).
    NetworkManager& JoinClient(NetworkManager& server, const std::string& label, int32_t debugLevel = 0, const char* password = nullptr)
    {
        NetworkManager& client = AddManager(label, debugLevel);
        EXPECT_EQ(client.OpenConnection("127.0.0.1", server.GetPort(), password), 0);
        EXPECT_TRUE(PumpUntil([&] { return client.IsClient(); })) << label << " did not join";
        return client;
    }

    // A packet as the peer would deliver it, dispatched by `manager`'s pump.
    void Inject(NetworkManager& manager, std::vector<uint8_t> bytes, const SystemAddress& from)
    {
        NetPacket packet;
        packet.systemAddress = from;
        packet.length = static_cast<uint32_t>(bytes.size());
        packet.bitSize = packet.length * 8;
        packet.data = bytes.data();
        AsCurrent(manager, [&] { manager.ProcessPacket(packet); });
    }

    // The probe's records of one side, as "message value".
    static std::vector<std::string> MessagesOf(const std::string& side)
    {
        std::vector<std::string> messages;
        for (const network_test::ProbeRecord& record : network_test::ProbeRecords())
        {
            if (record.side == side)
                messages.push_back(record.message + " " + std::to_string(record.value));
        }
        return messages;
    }
    static size_t CountMessages(const std::string& side, const std::string& messageAndValue)
    {
        size_t count = 0;
        for (const std::string& message : MessagesOf(side))
            count += message == messageAndValue ? 1 : 0;
        return count;
    }

    std::vector<Side> m_Sides;
    // Run with every pump round: stand-in servers, other peers.
    std::vector<std::function<void()>> m_ExtraPumps;
};
