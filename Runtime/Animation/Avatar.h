#pragma once
#include <cstdint>
#include <map>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Strings.h"

namespace palvic
{
struct AvatarConstant;
}

// The body an Animator drives: the compiled avatar constant (skeleton, poses,
// optional human, root-motion data) in an allocator of its own, and a table
// of strings by 32-bit id that is stored and copied, never looked into. Its
// users (each links its own ListenerList here) are told "OnDidModifyAvatar"
// when it is loaded and before it goes.
class Avatar : public NamedObject
{
    ORVEL_OBJECT_CLASS(Avatar, NamedObject, 90)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef std::map<uint32_t, EngineString> StringTable;

    Avatar(MemoryLabel label, ObjectCreationMode mode);
    ~Avatar() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    // Gives the constant's human-to-avatar index array one entry per human
    // skeleton node when it has another count (data stored without it).
    void CheckConsistency() override;

    // Null until the avatar is first read or written.
    palvic::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    // A constant built in this avatar's allocator (GetAllocator) takes the place of the current one.
    void SetAvatarConstant(palvic::AvatarConstant* constant) { m_Avatar = constant; }
    // A constant whose human has a skeleton of at least one node.
    bool IsHuman() const;

    // Links the user's list and this avatar's list both ways.
    void AddUser(ListenerList& userList) { ListenerList::LinkLists(m_Users, userList); }
    ListenerList& GetUserList() { return m_Users; }

    // Bytes the constant takes, as stored by the tool that made the asset;
    // reserved in one block before the constant is read, never recomputed.
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    void SetAvatarSize(uint32_t size) { m_AvatarSize = size; }
    StringTable& GetStringTable() { return m_TOS; }
    palvic::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

private:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    // "OnDidModifyAvatar" to every user, the last linked first.
    void NotifyUsers();

    palvic::memory::ChainedAllocator m_Allocator{4096};
    palvic::AvatarConstant* m_Avatar = nullptr;
    StringTable m_TOS;
    uint32_t m_AvatarSize = 0;
    ListenerList m_Users;
};
