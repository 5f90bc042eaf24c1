#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(RuntimeAnimatorController, nullptr, true)

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this), m_ClipLinks(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    NotifyUsers();
    m_ClipLinks.Clear();
    m_Users.Clear();
}

void RuntimeAnimatorController::NotifyUsers()
{
    m_Users.SendMessageToAll([](Object* user) {
        if (user == nullptr)
            return;
        MessageData none;
        SendMessageToObject(*user, kOnDidModifyAnimatorController, none);
    });
}

void RuntimeAnimatorController::LinkToClips()
{
    const AnimationClipList clips = GetClipsToLink();
    m_ClipLinks.Clear();
    m_ClipLinks.Reserve(clips.Size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        if (AnimationClip* clip = reference.Get())
            ListenerList::LinkLists(clip->GetUserList(), m_ClipLinks);
    }
}
