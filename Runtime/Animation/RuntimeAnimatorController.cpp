/*
 * Keeps two sets of links, to the users told of changes and to the clips this controller follows,
 * and drops both on destruction.
 */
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
    // Must run before m_Users is cleared, or no user would hear the message.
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
    // An override's chain may log while it lists them, and a script log
    // handler may destroy this controller there.
    const ObjectLifeCheck life(*this);
    // The list is a local copy taken before any member changes, so returning early after
    // destruction touches nothing of this object.
    const AnimationClipList clips = GetClipsToLink();
    if (!life.IsAlive())
        return;
    m_ClipLinks.Clear();
    m_ClipLinks.Reserve(clips.Size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        // References that do not resolve are skipped, so the reserved size is an upper bound.
        if (AnimationClip* clip = reference.Get())
            ListenerList::LinkLists(clip->GetUserList(), m_ClipLinks);
    }
}
