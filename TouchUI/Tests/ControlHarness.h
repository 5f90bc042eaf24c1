#pragma once
// Sprite controls on the kit's input bench: made as the runtime makes
// components, over the text bench's recording sprite and text engines (a
// grid font as the UI manager's fallback font), the recording animation
// engine (whose manual clock runs transitions) and the fake control engine
// (objects, colliders, text objects, sounds and delayed calls).
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/TestSupport/FakeControlEngine.h"
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/TestSupport/KitTestControls.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"
#include "TouchUI/TestSupport/TextBench.h"
#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
// A container that is a control on an object of the fake hierarchy; it
// records what it is told and the input passed up to it.
class RecordingContainer : public InertControl, public IControlContainer
{
public:
    explicit RecordingContainer(FakeControlObject& object) : m_Object(object) { object.hasContainer = true; }
    std::vector<OrvelEngine::GameObject*> added, removed;
    std::vector<POINTER_INFO> received;
    void AddChild(OrvelEngine::GameObject* g) override { added.push_back(g); }
    void RemoveChild(OrvelEngine::GameObject* g) override { removed.push_back(g); }
    void AddAffectedObject(OrvelEngine::GameObject*) override {}
    void RemoveAffectedObject(OrvelEngine::GameObject*) override {}
    OrvelEngine::Transform* get_transform() override { return m_Object.AsTransform(); }
    void OnInput(POINTER_INFO ptr) override { received.push_back(ptr); }

private:
    FakeControlObject& m_Object;
};

// The input bench's engine run, its base, holds the text bench's fonts too:
// everything the harness allocates goes before it stops.
class ControlHarness : public KitHarness
{
protected:
    TextBenchAssets fontAssets{TextBenchAssets::InRunningEngine{}};
    // Declared in this order so the sprites go before the animations do.
    RecordingAnimationEngine animations;
    TextBench bench{fontAssets};
    FakeControlEngine controls{bench, animations};

    void SetUp() override
    {
        KitHarness::SetUp();
        bench.sprites.MarkLive(bench.camera);
        bench.objects.uiManagerExists = true;
        bench.objects.defaultFontAsset = bench.fontAsset;
        bench.objects.defaultFontMaterial = bench.material;
    }

    // How often the sound was played as a one-shot.
    int Plays(FakeAnimatedObject& sound) const
    {
        int n = 0;
        for (OrvelEngine::AudioSource* s : controls.oneShots)
            n += s == sound.AsAudio() ? 1 : 0;
        return n;
    }

    // A control of the size, woken (and started unless asked not to),
    // drawn for the bench's camera.
    template<class T>
    T& Make(const std::string& name, float w = 2.0F, float h = 1.0F, bool start = true)
    {
        T* control = bench.sprites.NewSprite<T>(name);
        control->width = w;
        control->height = h;
        control->viewCamera = RecordingSpriteEngine::As<OrvelEngine::Camera>(bench.camera);
        control->Awake();
        if (start)
            control->Start();
        return *control;
    }

    // A plain state sprite with named states of `frames` frames each.
    StateSprite& Layer(const std::string& name, std::vector<std::string> stateNames, int frames = 1)
    {
        StateSprite* layer = bench.sprites.NewSprite<StateSprite>(name);
        for (const std::string& stateName : stateNames)
        {
            layer->states.push_back(std::make_unique<StateAnimation>(stateName));
            AddFrames(*layer->states.back(), frames);
        }
        layer->width = layer->height = 1.0F;
        layer->viewCamera = RecordingSpriteEngine::As<OrvelEngine::Camera>(bench.camera);
        layer->Awake();
        layer->Start();
        return *layer;
    }

    // Frames side by side along a row of the atlas.
    static void AddFrames(StateAnimation& state, int count) { AddAtlasRowFrames(state, count); }

    // A box collider the UI manager would hit, as a ray pointer record.
    static POINTER_INFO Pointer(InputEvent kind, int32_t type, OrvelEngine::Collider* hit = nullptr)
    {
        POINTER_INFO ptr{};
        ptr.eventKind = kind;
        ptr.pointerType = type;
        ptr.hit.m_Collider = Durnex::Ref<OrvelEngine::Collider>(hit);
        return ptr;
    }

    // A slide of the control's object by `duration` seconds on a transition.
    static void Slide(KitoTransition& transition, float duration)
    {
        AnimationParams* p = transition.AddElement(AnimationKind::Slide);
        p->mode = AnimationMode::By;
        p->easing = EasingKind::Linear;
        p->duration = duration;
        p->delay = 0.0F;
        p->vector1 = OrvelEngine::Vector3{0.0F, 1.0F, 0.0F};
    }
};
} // namespace kit_test
