/*
 * Passes menu subscriptions and requests from the game core to the one installed source. Without a
 * source, adding and removing handlers do nothing.
 */
#include "Game/Core/MenuEventSource.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"

namespace
{
// Not owned: nothing here deletes it, so it must be replaced or set to null before the object it
// points to goes away.
MenuEventSource* s_Source = nullptr;
}

void SetMenuEventSource(MenuEventSource* source)
{
    s_Source = source;
}

MenuEventSource* GetMenuEventSource()
{
    return s_Source;
}

void AddMenuHandler(MenuEvent event, const Durnex::Ref<MenuEventSource::Handler>& handler)
{
    // A handler added while no source is installed is dropped, not kept for a later one.
    if (s_Source != nullptr)
        s_Source->Add(event, handler);
}

void RemoveMenuHandler(MenuEvent event, const Durnex::Ref<MenuEventSource::Handler>& handler)
{
    if (s_Source != nullptr)
        s_Source->Remove(event, handler);
}

Durnex::Ref<OrvelEngine::Transform> HudUiRoot()
{
    return s_Source != nullptr ? s_Source->HudUiRoot() : nullptr;
}

void StartEndingLoad()
{
    if (s_Source == nullptr || !s_Source->StartEndingLoad())
        OrvelEngine::Debug::WriteWarning(Durnex::NewString("The ending load was asked for, but no screen fader is there to run it"));
}

void OnBossDefeated()
{
    if (s_Source == nullptr || !s_Source->OnBossDefeated())
        OrvelEngine::Debug::WriteWarning(Durnex::NewString("A boss was defeated, but no screen fader is there to end the level"));
}
