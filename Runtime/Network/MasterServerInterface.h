#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform/NetPeer/LightweightDatabase.h"
#include "Platform/NetPeer/NetPeer.h"
#include "Runtime/BaseObject/Managers.h"

// One host of a list the master server sent.
struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// The events "OnMasterServerEvent" reports.
enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

// The lobby service's messages beside the database ones.
enum : uint8_t
{
    kMasterMsgRowIdentifier = 200,
    kMasterMsgRedirect = 201,
    kMasterMsgText = 202,
};

// Talks to a master server: a server registers its game as a row of the
// table of its game type and keeps it current over the network manager's own
// peer; a client asks for the table over a small peer of its own. It persists
// nothing; the network manager hands it every packet from the master server's
// address, and the player loop runs its NetworkUpdate every frame.
class MasterServerInterface : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr int kHostRowCells = 8;

    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The manager in slot 14; null when none is loaded.
    static MasterServerInterface* Get();

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void QueryHostList(const std::string& gameType);
    void UnregisterHost();
    void ShutdownQueryPeer();
    void HandleMasterServerPacket(const NetPacket& packet);
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    // Where the master server is: its address (binary address 0 until set,
    // redirected or resolved from the host name, which is empty until set).
    const SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const SystemAddress& address) { m_MasterServerAddress = address; }
    void SetMasterServerHostName(const std::string& host) { m_MasterServerHostName = host; }
    int32_t GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    int32_t GetRowIdentifier() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsConnectingForRegistration() const { return m_ConnectingForRegistration; }
    bool IsQueryPending() const { return m_QueryPending; }
    const std::string& GetGameType() const { return m_GameType; }
    const NetCellUpdate* GetHostRow() const { return m_HostRow; }
    NetPeer& GetQueryPeer() { return *m_QueryPeer; }
    // Packets the network manager's pump handed over.
    uint32_t GetPacketsReceived() const { return m_PacketsReceived; }

    // Replaces the host list with the hosts of a 78 reply's table (the bytes
    // after the id); false, the list left empty, when the table cannot be read.
    bool DecodeHostList(const uint8_t* data, uint32_t length);

private:
    bool ResolveMasterServerAddress();
    bool EnsureRegistrationConnection();
    bool RefreshHostRow();
    void SendRowUpdate(bool withRowID);
    bool MasterServerIsLinked(NetPeer& peer) const;
    // `via`: the query peer when it took the packet, else the manager's.
    void HandleMasterServerPacket(const NetPacket& packet, const NetPeer* via);

    std::unique_ptr<NetPeer> m_QueryPeer;
    LightweightDatabaseClient m_QueryClient;
    std::unique_ptr<LightweightDatabaseClient> m_RegistrationClient;
    bool m_ConnectingForRegistration = false;
    bool m_QueryPending = false;
    // The connect handler's "update pending" case: nothing sets this flag.
    bool m_UpdatePending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_RowID = -1;
    bool m_Registered = false;
    double m_LastUpdateTime = 0.0;
    bool m_UpdateSent = false; // the 2 s between registrations count from the first one sent
    SystemAddress m_MasterServerAddress;
    std::string m_MasterServerHostName;
    uint8_t m_Version[3] = {2, 0, 0};
    int32_t m_UpdateRate = 10;
    NetCellUpdate m_HostRow[kHostRowCells];
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0.0;
    uint32_t m_PacketsReceived = 0;
};

MasterServerInterface* GetMasterServerInterface();
