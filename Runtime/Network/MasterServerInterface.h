#pragma once
#include "Platform/NetPeer/NetPeer.h"
#include "Runtime/BaseObject/GameManager.h"

// No serialized fields or per-frame work yet: registered under its id, name
// and base so that data naming it loads, and listed in
// Runtime/Misc/UnbuiltClasses.h. It already owns the master server's address:
// the network manager's pump hands it every packet from there.
class MasterServerInterface : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155)
    ORVEL_OBJECT_TRANSFERS()
public:
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The manager in slot 14; null when none is loaded.
    static MasterServerInterface* Get();

    // Unassigned until a connection to the master server is made.
    const SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const SystemAddress& address) { m_MasterServerAddress = address; }
    // A packet the network manager's pump received from that address; counted
    // until the master-server protocol reads them.
    void HandleMasterServerPacket(const NetPacket& packet) { ++m_PacketsReceived; }
    uint32_t GetPacketsReceived() const { return m_PacketsReceived; }

private:
    SystemAddress m_MasterServerAddress;
    uint32_t m_PacketsReceived = 0;
};
