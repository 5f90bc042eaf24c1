#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
using Durnex::Ref;

// The script classes of networking. No script call reaches the network
// modules: the engine makes these values and hands them to script methods
// (remote procedure calls, state serialization, network messages), laid out
// as the engine's own records.

// OrvelEngine.NetworkPlayer: a player id (0 the server, -1 nobody).
struct NetworkPlayer
{
    int32_t index;
    int32_t get_index() const { return index; }
};

// OrvelEngine.NetworkViewID: the engine's view identifier, field by field.
struct NetworkViewID
{
    uint32_t m_LevelPrefix;
    uint32_t m_ID;
    uint32_t m_Type;
    uint32_t get_id() const { return m_ID; }
};

// OrvelEngine.NetworkMessageInfo: when a message was sent (seconds), by
// whom, and to which view.
struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;
    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
    NetworkViewID get_networkViewID() const { return m_ViewID; }
};

// OrvelEngine.BitStream: the state stream an OnSerializeNetworkView call
// reads or writes. The engine sets the native pointer for the length of
// the call and clears it afterwards.
class BitStream : public System::Object
{
public:
    void* m_Ptr;
};

// OrvelEngine.HostData: one host of a master-server list.
class HostData : public System::Object
{
public:
    bool m_Nat;
    Ref<System::String> m_GameType;
    Ref<System::String> m_GameName;
    int32_t m_ConnectedPlayers;
    int32_t m_PlayerLimit;
    Ref<Durnex::Array<Ref<System::String>>> m_IP;
    int32_t m_Port;
    bool m_PasswordProtected;
    Ref<System::String> m_Comment;
    Ref<System::String> m_GUID;
};

// OrvelEngine.RPC: marks a script method that remote peers may call.
class RPC : public System::Attribute
{
};

void RegisterNetworkClasses(Durnex::Image* image);
} // namespace OrvelEngine
