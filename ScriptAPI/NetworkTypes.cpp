/*
 * Describes the networking types to the script runtime and pins the memory layout of the records
 * that the engine fills. The compile-time checks come first, so a changed field stops the build
 * instead of shifting data at run time. Registration then maps each type's fields and getters to
 * their script names.
 */
#include "ScriptAPI/NetworkTypes.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
// The engine writes these records in place.
static_assert(sizeof(NetworkPlayer) == 4);
// Three 32-bit fields of 4 bytes each, with no padding.
static_assert(sizeof(NetworkViewID) == 12);
// The 8-byte time comes first, the 4-byte sender follows at 8 and the 12-byte view id at 12, so
// the record ends at 12 + 12 = 24.
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, m_Sender) == 8 &&
              offsetof(NetworkMessageInfo, m_ViewID) == 12);

void RegisterNetworkClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // One option set serves all the fields below, which keeps them private to scripts.
    const MemberOptions isPrivate{.flags = kFieldPrivate};
    ClassBuilder<NetworkPlayer>(image, "OrvelEngine", "NetworkPlayer")
        .Field("index", &NetworkPlayer::index, isPrivate)
        .Method<&NetworkPlayer::get_index>("get_index")
        .Build();
    ClassBuilder<NetworkViewID>(image, "OrvelEngine", "NetworkViewID")
        .Field("m_LevelPrefix", &NetworkViewID::m_LevelPrefix, isPrivate)
        .Field("m_ID", &NetworkViewID::m_ID, isPrivate)
        .Field("m_Type", &NetworkViewID::m_Type, isPrivate)
        .Method<&NetworkViewID::get_id>("get_id")
        .Build();
    ClassBuilder<NetworkMessageInfo>(image, "OrvelEngine", "NetworkMessageInfo")
        .Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, isPrivate)
        .Field("m_Sender", &NetworkMessageInfo::m_Sender, isPrivate)
        .Field("m_ViewID", &NetworkMessageInfo::m_ViewID, isPrivate)
        .Method<&NetworkMessageInfo::get_timestamp>("get_timestamp")
        .Method<&NetworkMessageInfo::get_sender>("get_sender")
        .Method<&NetworkMessageInfo::get_networkViewID>("get_networkViewID")
        .Build();
    // Only the native pointer is described, with no methods.
    ClassBuilder<BitStream>(image, "OrvelEngine", "BitStream").Field("m_Ptr", &BitStream::m_Ptr, isPrivate).Build();
    ClassBuilder<HostData>(image, "OrvelEngine", "HostData")
        .Field("m_Nat", &HostData::m_Nat, isPrivate)
        .Field("m_GameType", &HostData::m_GameType, isPrivate)
        .Field("m_GameName", &HostData::m_GameName, isPrivate)
        .Field("m_ConnectedPlayers", &HostData::m_ConnectedPlayers, isPrivate)
        .Field("m_PlayerLimit", &HostData::m_PlayerLimit, isPrivate)
        .Field("m_IP", &HostData::m_IP, isPrivate)
        .Field("m_Port", &HostData::m_Port, isPrivate)
        .Field("m_PasswordProtected", &HostData::m_PasswordProtected, isPrivate)
        .Field("m_Comment", &HostData::m_Comment, isPrivate)
        .Field("m_GUID", &HostData::m_GUID, isPrivate)
        .Build();
    // Derives from System::Attribute so that it can be attached to script methods; it carries no
    // data.
    ClassBuilder<RPC>(image, "OrvelEngine", "RPC").Parent<System::Attribute>().Build();
}
} // namespace OrvelEngine
