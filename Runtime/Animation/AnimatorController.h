#pragma once
#include <cstdint>
#include <map>
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

// The compiled controller: the controller constant in an allocator of its
// own, the names of its hashed ids, the clips it plays and the animation set
// bindings built from them when it is loaded. Read-only after loading. When
// a clip it follows changes, its users hear "OnDidModifyAnimatorController"
// and the bindings are built afresh on the next request (they sit in an
// allocator apart from the constant, so only they are dropped).
class AnimatorController : public RuntimeAnimatorController
{
    ORVEL_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController, 91)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef std::map<uint32_t, EngineString> StringTable;

    AnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~AnimatorController() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    // Links the clips and builds the bindings once, when there is a constant.
    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override {}

    const palvic::ControllerConstant* GetControllerConstant() const override { return m_Controller; }
    AnimationSetBindings* GetAnimationSetBindings() override;
    AnimationClipList GetAnimationClips() const override { return m_AnimationClips; }
    size_t GetAnimationClipCount() const override { return m_AnimationClips.Size(); }
    PPtr<AnimationClip> GetAnimationClipAt(size_t index) const override
    {
        return index < m_AnimationClips.Size() ? m_AnimationClips[index] : PPtr<AnimationClip>();
    }
    EngineString StringFromID(uint32_t id) const override;
    AnimationClipList GetClipsToLink() const override { return GetAnimationClips(); }

    // For building a controller in code: a constant made in GetAllocator
    // takes the place of the current one.
    void SetControllerConstant(palvic::ControllerConstant* constant) { m_Controller = constant; }
    palvic::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    void SetControllerSize(uint32_t size) { m_ControllerSize = size; }
    StringTable& GetStringTable() { return m_TOS; }
    AnimationClipList& GetClipList() { return m_AnimationClips; }

private:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    void BuildBindings();
    // A followed clip changed (or goes): users let go, the bindings go.
    void OnClipModified();

    AnimationClipList m_AnimationClips{kMemAnimation};
    palvic::memory::ChainedAllocator m_Allocator{4096};
    palvic::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    StringTable m_TOS;
    // The bindings' own memory, reset when they are dropped.
    palvic::memory::ChainedAllocator m_BindingAllocator{4096};
    bool m_RebuildOnRequest = false;
};
