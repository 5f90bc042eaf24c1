#pragma once
// The scripts of the animated button scene: "ButtonLamp" (on the button's
// child, switched off and on by the idle clip's "m_Enabled" curve) counts
// its updates and how often it joined and left its lists; "ButtonPresser"
// (beside the button's Animator) reads the controller in Start and calls
// Animator.SetTrigger("Pressed") in the first Update after the test asks.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "ScriptAPI/Animator.h"
#include "ScriptAPI/DurnexBehaviour.h"

namespace animatedbutton
{
constexpr const char* kButtonImage = "ButtonScripts.dll";

class ButtonLamp : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t updates;
    int32_t enables;
    int32_t disables;
    void Update() { ++updates; }
    void OnEnable() { ++enables; }
    void OnDisable() { ++disables; }
};

struct PresserNotes
{
    bool press = false;
    int32_t presses = 0;
    Durnex::Ref<OrvelEngine::RuntimeAnimatorController> controller;
};
inline PresserNotes& Notes()
{
    static PresserNotes s_Notes;
    return s_Notes;
}

class ButtonPresser : public OrvelEngine::DurnexBehaviour
{
public:
    void Start() { Notes().controller = GetComponent<OrvelEngine::Animator>()->get_runtimeAnimatorController(); }
    void Update()
    {
        PresserNotes& notes = Notes();
        if (!notes.press)
            return;
        notes.press = false;
        ++notes.presses;
        GetComponent<OrvelEngine::Animator>()->SetTrigger(Durnex::NewString("Pressed"));
    }
};

inline void RegisterButtonScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage(kEngineScriptImageFileName);
    const MemberOptions counter{.flags = kFieldPrivate | kFieldNotSerialized};
    ClassBuilder<ButtonLamp>(image, "", "ButtonLamp")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Field("updates", &ButtonLamp::updates, counter)
        .Field("enables", &ButtonLamp::enables, counter)
        .Field("disables", &ButtonLamp::disables, counter)
        .Method<&ButtonLamp::Update>("Update")
        .Method<&ButtonLamp::OnEnable>("OnEnable")
        .Method<&ButtonLamp::OnDisable>("OnDisable")
        .Build();
    ClassBuilder<ButtonPresser>(image, "", "ButtonPresser")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Method<&ButtonPresser::Start>("Start")
        .Method<&ButtonPresser::Update>("Update")
        .Build();
}
} // namespace animatedbutton
