// Fuzz entry over the network manager's message pump: the first byte picks
// the receiving manager (a server with one joined player, or a client
// connecting to a server) and whether the packet comes from the known peer
// (the player, or the server connected to) or from a stranger; the rest is
// the packet as the peer layer would deliver it. The client holds two views
// observing transforms (scene ids 1 and 2, delta and unreliable), so state
// messages reach them; the server relays the RPC "NetworkPumpFuzzCall" by the
// mode its first parameter byte names, so calls reach the RPC buffer, and
// both dispatch the script RPC "NetworkPumpFuzzScriptCall" on their view 1
// (for one player, relayed to it). Both
// have a prefab (asset GUID 1 2 3 4, one view) for the engine's instantiate
// RPC; its copies are taken away after each input.
// Nothing may crash, and the player table must stay consistent with the
// slot bits.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Network/NetworkRPCDispatch.h"
#include "Runtime/Network/TestSupport/NetworkEngineStart.h"

namespace
{
void NetworkPumpFuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}

int NetworkPumpFuzzQuiet(int, const char*, va_list)
{
    return 0;
}

const SystemAddress kNetworkPumpFuzzPlayer = SystemAddress::FromText("127.0.0.1", 4100);
const SystemAddress kNetworkPumpFuzzStranger = SystemAddress::FromText("127.0.0.1", 4200);

struct NetworkPumpFuzzWorld
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
};

void NetworkPumpFuzzDeliver(NetworkManager& manager, std::vector<uint8_t> bytes, const SystemAddress& from)
{
    NetPacket packet;
    packet.systemAddress = from;
    packet.length = static_cast<uint32_t>(bytes.size());
    packet.bitSize = packet.length * 8;
    packet.data = bytes.data();
    SetManagerInContext(kNetworkManagerSlot, &manager);
    manager.ProcessPacket(packet);
    SetManagerInContext(kNetworkManagerSlot, nullptr);
}

void NetworkPumpFuzzCall(RpcParameters* parameters)
{
    NetworkManager* manager = GetNetworkManager();
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, true);
    uint8_t mode = 0;
    stream.Read(mode);
    if (manager != nullptr)
        manager->RelayRPC(parameters->name, mode, NetworkViewID::MakeSceneID(1), mode % 32, nullptr, parameters->sender, &stream);
}

void NetworkPumpFuzzAddView(NetworkManager& manager, uint32_t sceneID, int32_t mode)
{
    SetManagerInContext(kNetworkManagerSlot, &manager);
    MakeNetworkViewObject(sceneID, mode);
    SetManagerInContext(kNetworkManagerSlot, nullptr);
}

NetworkPumpFuzzWorld& NetworkPumpFuzzSetUp()
{
    static NetworkPumpFuzzWorld world = [] {
        SetConsolePrintHook(&NetworkPumpFuzzQuiet);
        StartNetworkEngine();
        NetworkPumpFuzzWorld made;
        made.server = MakeNetworkManager();
        made.client = MakeNetworkManager();
        NetworkPumpFuzzCheck(made.server->InitializeServer(4, 0, nullptr, "127.0.0.1"));
        made.server->RegisterRPC("NetworkPumpFuzzCall", &NetworkPumpFuzzCall);
        // A script RPC name, dispatched by the views' handler on both sides;
        // the server's view 1 has no script to run it.
        RegisterScriptRPC("NetworkPumpFuzzScriptCall");
        NetworkPumpFuzzAddView(*made.server, 1, 0);
        NetworkPumpFuzzAddView(*made.client, 1, 1);
        NetworkPumpFuzzAddView(*made.client, 2, 2);
        // Made with no manager in slot 13: the prefab's view links to none.
        NetworkView* prefabView = MakeNetworkViewObject(1000, 1);
        GUID asset;
        asset.data[0] = 1;
        asset.data[1] = 2;
        asset.data[2] = 3;
        asset.data[3] = 4;
        made.server->AddPrefab(asset, *prefabView->GetGameObjectPtr());
        made.client->AddPrefab(asset, *prefabView->GetGameObjectPtr());
        return made;
    }();
    return world;
}

// The server has the known player joined; the client is connecting to the
// server's address with its connection accepted.
void NetworkPumpFuzzRestore(NetworkPumpFuzzWorld& world)
{
    if (!world.server->IsServer())
        NetworkPumpFuzzCheck(world.server->InitializeServer(4, 0, nullptr, "127.0.0.1"));
    if (world.server->GetPlayerIDForAddress(kNetworkPumpFuzzPlayer) == -1)
        NetworkPumpFuzzDeliver(*world.server, {131, 0, 0, 0, 1}, kNetworkPumpFuzzPlayer);
    NetworkPumpFuzzCheck(world.server->GetPlayerIDForAddress(kNetworkPumpFuzzPlayer) != -1);
    if (world.client->GetPeerType() != NetworkManager::kDisconnected || world.client->GetServerAddress() != world.server->GetOwnAddress())
    {
        world.client->Disconnect(0);
        NetworkPumpFuzzCheck(world.client->OpenConnection("127.0.0.1", world.server->GetPort(), nullptr) == 0);
        NetworkPumpFuzzDeliver(*world.client, {14}, world.server->GetOwnAddress());
    }
}

// The copies an input instantiated: views with allocated identifiers.
void NetworkPumpFuzzRemoveCopies(NetworkManager& manager)
{
    std::vector<InstanceID> copies;
    for (NetworkView* view : manager.GetAllViews())
        if (!view->GetViewID().IsSceneID() && view->GetGameObjectPtr() != nullptr)
            copies.push_back(view->GetGameObjectPtr()->GetInstanceID());
    for (InstanceID id : copies)
        if (Object* copy = FindLiveObject(id))
            DestroyGameObjectHierarchyImmediate(*static_cast<GameObject*>(copy));
}

void NetworkPumpFuzzCheckTable(const NetworkManager& manager)
{
    const std::vector<PlayerRecord> records = manager.GetPlayerRecords();
    const std::vector<bool>& slots = manager.GetPlayerSlotBits();
    for (size_t i = 0; i < records.size(); ++i)
    {
        for (size_t j = i + 1; j < records.size(); ++j)
            NetworkPumpFuzzCheck(records[i].address != records[j].address && records[i].playerID != records[j].playerID);
        if (manager.IsServer())
            NetworkPumpFuzzCheck(records[i].slotIndex >= 0 && static_cast<size_t>(records[i].slotIndex) < slots.size() &&
                                 slots[static_cast<size_t>(records[i].slotIndex)]);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    NetworkPumpFuzzWorld& world = NetworkPumpFuzzSetUp();
    NetworkPumpFuzzRestore(world);
    const bool toClient = (data[0] & 1) != 0;
    const bool fromKnown = (data[0] & 2) != 0;
    NetworkManager& receiver = toClient ? *world.client : *world.server;
    const SystemAddress known = toClient ? world.server->GetOwnAddress() : kNetworkPumpFuzzPlayer;
    NetworkPumpFuzzDeliver(receiver, std::vector<uint8_t>(data + 1, data + size), fromKnown ? known : kNetworkPumpFuzzStranger);
    NetworkPumpFuzzCheckTable(*world.server);
    NetworkPumpFuzzCheckTable(*world.client);
    NetworkPumpFuzzRemoveCopies(*world.server);
    NetworkPumpFuzzRemoveCopies(*world.client);
    // The buffer stays bounded by what the input could add.
    if (world.server->GetRPCBuffer().size() > 64)
        world.server->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    return 0;
}
