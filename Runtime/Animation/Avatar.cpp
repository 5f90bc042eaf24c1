#include "Runtime/Animation/Avatar.h"
#include <algorithm>
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/HumanBody.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Avatar, &ProduceObject<Avatar>, false)

Avatar::Avatar(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this)
{
}

Avatar::~Avatar()
{
    // Users let go of the constant while it is still there.
    NotifyUsers();
    m_Users.Clear();
    m_TOS.clear();
    // Reports are kept per human address: one made later where this one was
    // has its faults reported again.
    if (m_Avatar != nullptr)
        palvic::ForgetHumanReport(m_Avatar->m_Human.Get());
    m_Avatar = nullptr;
    m_Allocator.Reset();
}

void Avatar::NotifyUsers()
{
    m_Users.SendMessageToAll([](Object* user) {
        if (user == nullptr)
            return;
        MessageData none;
        SendMessageToObject(*user, kOnDidModifyAvatar, none);
    });
}

void Avatar::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Damaged data is kept as stored; the evaluation steps around it.
    if (const char* fault = m_Avatar != nullptr ? palvic::FindAvatarConstantFault(*m_Avatar) : nullptr)
        ErrorStringObject(FormatString("The avatar '%s' is damaged: %s.", GetName(), fault), GetInstanceID());
    NotifyUsers();
}

bool Avatar::IsHuman() const
{
    return m_Avatar != nullptr && palvic::IsHumanoid(*m_Avatar);
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (!IsHuman())
        return;
    const palvic::Skeleton& humanSkeleton = *m_Avatar->m_Human->m_Skeleton;
    palvic::OffsetArray<int32_t>& indices = m_Avatar->m_HumanSkeletonIndexArray;
    if (indices.Data() != nullptr && indices.Size() == humanSkeleton.m_Count)
        return;
    // The old entries stay behind in the allocator.
    int32_t* entries = static_cast<int32_t*>(m_Allocator.Allocate(sizeof(int32_t) * humanSkeleton.m_Count, 4));
    if (entries == nullptr)
        return;
    const palvic::Skeleton* avatarSkeleton = m_Avatar->m_AvatarSkeleton.Get();
    if (avatarSkeleton != nullptr)
        palvic::SkeletonBuildIndexArray(entries, humanSkeleton, *avatarSkeleton);
    else
        std::fill_n(entries, humanSkeleton.m_Count, -1);
    indices.m_Count = humanSkeleton.m_Count;
    indices.m_Data.Set(entries);
}

template<class TransferFunction>
void Avatar::TransferConstant(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
    {
        // The whole constant goes into one block of the size stored beside it.
        if (m_Avatar == nullptr)
        {
            if constexpr (TransferFunction::kIsReading)
                m_Allocator.Reserve(palvic::ConstantReserveSize(m_AvatarSize, transfer));
            else
                m_Allocator.Reserve(m_AvatarSize);
            m_Avatar = palvic::CreateDefaultAvatarConstant(m_Allocator, 16);
        }
    }
    palvic::TransferRuntimeConstant(transfer, m_Avatar, m_Allocator, "m_Avatar");
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    TransferConstant(transfer);
    transfer.Transfer(m_TOS, "m_TOS");
}
ORVEL_INSTANTIATE_TRANSFER(Avatar);
