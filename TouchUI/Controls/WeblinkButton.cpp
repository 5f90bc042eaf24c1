/*
 * Adds a web address to a button and opens it when the button's chosen event arrives. OnInputRef
 * schedules OpenLink by name after the delay, and OpenLink does nothing when the network is
 * unreachable. The address lives in a native string and crosses to script storage only around
 * serialization.
 */
#include "TouchUI/Controls/WeblinkButton.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/KitLiterals.h"

void WeblinkButton::Finalize()
{
    // Swapping with an empty string gives the buffer back; clear could keep it.
    std::string().swap(url);
    Button::Finalize();
}

WeblinkButton* WeblinkButton::Create(const std::string& name, OrvelEngine::Vector3 position)
{
    return dynamic_cast<WeblinkButton*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "WeblinkButton"));
}

WeblinkButton* WeblinkButton::Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation)
{
    return dynamic_cast<WeblinkButton*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "WeblinkButton"));
}

void WeblinkButton::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    Button::OnInputRef(ptr);
    // Tested again because the base's handling may have deleted or disabled the button.
    if (deleted || !usable || hidden || static_cast<int32_t>(ptr.eventKind) != invokeOnEvent)
        return;
    ControlScriptCalls::Invoke(*this, KitLiterals::kOpenLinkMethod, delay);
}

void WeblinkButton::OpenLink()
{
    // The engine's opener takes http and https only, as one argument of a
    // fixed program's argument vector.
    if (OrvelEngine::Application::get_internetReachability() != 0)
        OrvelEngine::Application::OpenURL(Durnex::NewString(url.c_str()));
}

void WeblinkButton::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    Button::CopyWithFlags(source, flags);
    // The address is copied only from another WeblinkButton and only with the options flag.
    auto* other = dynamic_cast<WeblinkButton*>(source);
    if (other != nullptr && (flags & kCopyOptions) != 0)
        url = other->url;
}

void WeblinkButton::OnBeforeSerialize()
{
    Button::OnBeforeSerialize();
    savedUrl = Durnex::NewString(url.c_str());
}

void WeblinkButton::OnAfterDeserialize()
{
    Button::OnAfterDeserialize();
    // A null saved string leaves the present address alone.
    if (savedUrl.Get() != nullptr)
        url = Durnex::StringToUtf8(savedUrl);
    savedUrl = nullptr;
}
