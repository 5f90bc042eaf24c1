#pragma once
#include <cstdint>
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Strings.h"


// What an Animator reads of any controller: the compiled state machine, the
// bindings of its clips, the clips and the names of hashed ids. Keeps the
// objects that use it (each registers a ListenerNode of its own in
// GetUserList) and the links through which it follows its clips' changes.
// Users hear "OnDidModifyAnimatorController" before it goes.
class RuntimeAnimatorController : public NamedObject
{
    ORVEL_OBJECT_CLASS(RuntimeAnimatorController, NamedObject, 93)
    ORVEL_OBJECT_TRANSFERS()
public:
    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // Null when the controller has nothing to play.
    virtual const palvic::ControllerConstant* GetControllerConstant() const = 0;
    virtual AnimationSetBindings* GetAnimationSetBindings() = 0;
    // The clips in the order of the animation set's clip records.
    virtual AnimationClipList GetAnimationClips() const = 0;
    // The same clips one at a time, without a copy of the list, for the
    // readers of every frame; a null reference past the end.
    virtual size_t GetAnimationClipCount() const = 0;
    virtual PPtr<AnimationClip> GetAnimationClipAt(size_t index) const = 0;
    // "" for an id without a name.
    virtual EngineString StringFromID(uint32_t id) const = 0;
    // Follows every clip GetClipsToLink names that resolves (the links made before are dropped).
    virtual void LinkToClips();
    virtual AnimationClipList GetClipsToLink() const = 0;

    ListenerList& GetUserList() { return m_Users; }
    // Clip user lists this controller is linked into.
    const ListenerList& GetClipLinks() const { return m_ClipLinks; }

protected:
    // "OnDidModifyAnimatorController" to every user, the last registered first.
    void NotifyUsers();

private:
    ListenerList m_Users;
    ListenerList m_ClipLinks;
};
