#pragma once
// The menus' test scripts. A kit button that only notes the pointer events it
// is handed (kinds in a fixed array, so noting allocates nothing): what the
// controller navigation sends, without any look or sound of a real button.
#include <cstdint>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/Button.h"

namespace GameTest
{
class RecordingMenuControl : public Button
{
public:
    static constexpr int kMaxEvents = 4096;
    int32_t eventCount = 0;
    int32_t events[kMaxEvents] = {};

    void OnInputRef(POINTER_INFO& ptr) override
    {
        if (eventCount < kMaxEvents)
            events[eventCount++] = static_cast<int32_t>(ptr.eventKind);
    }
    std::vector<int32_t> Events() const { return std::vector<int32_t>(events, events + eventCount); }
    void Forget() { eventCount = 0; }
};

// A script whose Update does nothing: the engine's cost of one script Update.
class EmptyUpdateScript : public OrvelEngine::DurnexBehaviour
{
public:
    void Update() {}
};

// The shop entry's side of the purchase message: counts it.
class PurchaseReceiver : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t purchases = 0;
    void Purchase() { ++purchases; }
};

inline void RegisterMenuTestControls(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<PurchaseReceiver>(image, "", "PurchaseReceiver")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&PurchaseReceiver::Purchase>(GameNames::kPurchaseMessage)
        .Build();
    ClassBuilder<EmptyUpdateScript>(image, "", "EmptyUpdateScript")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&EmptyUpdateScript::Update>("Update", {.flags = kMethodPrivate})
        .Build();
    Class* button = FindClass(FindOpenImage("TouchUI.dll"), "", "Button");
    ClassBuilder<RecordingMenuControl>(image, "", "RecordingMenuControl")
        .Parent(button)
        .Constructor<&Button::ctor>()
        .Build();
}
} // namespace GameTest
