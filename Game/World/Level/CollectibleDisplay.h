#pragma once
// The component of a collectible's display prefab: it names the item for
// the level session and plays or stops the display's sprite animations
// when told the item was collected.
#include "Game/Player/SpriteAnimator.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/SceneClasses.h"

class CollectibleDisplay : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<System::String> itemName;
    bool mirrorGraphics = true;
    Durnex::Ref<Durnex::Array<Durnex::Ref<SpriteAnimator>>> animators;
    bool showing = false;

    // Engine callbacks: set up when the display wakes.
    void Awake() { SetUp(); }

    void SetUp();
    // The receiver of "ShowCollected": true plays every animator's first
    // animation looping, false stops them all; a repeat changes nothing.
    void ShowCollected(bool on);
};
