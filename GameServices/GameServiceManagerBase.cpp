/*
 * Gives a script receiver class its one instance, found by type or newly made. EnsureReceiver
 * looks the class up in the game services image, returns when a component of it is found, and
 * otherwise makes a game object named after the class, adds the component and hangs it under a
 * persistent root object. Nothing is remembered between calls: the lookups run again each time.
 */
#include "GameServices/GameServiceManagerBase.h"
#include <string>
#include "GameServices/GameServicesScriptImage.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "ScriptAPI/SceneClasses.h"

namespace GameCenter
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using System::String;

Ref<String> TextOfCString(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}

// The holder is a root object of exactly that name: a path lookup also
// takes a longer name whose start matches.
Ref<E::GameObject> FindOrMakeHolder(const char* holderName)
{
    Ref<E::GameObject> holder = E::GameObject::Find(TextOfCString(std::string("/") + holderName));
    // A hit on a longer name is passed over and a new holder made, so receivers do not land under
    // a foreign object.
    if (holder != nullptr && Durnex::StringToUtf8(holder->get_name().Get()) == holderName)
        return holder;
    holder = Durnex::New<E::GameObject>(TextOfCString(holderName));
    // Receivers become children of this root, so marking the holder carries them over scene loads
    // too.
    E::Object::DontDestroyOnLoad(holder);
    return holder;
}
} // namespace

void GameServiceManagerBase::EnsureReceiver(const char* className)
{
    Durnex::Class* klass = Durnex::FindClass(Durnex::FindOpenImage(kGameServicesImageName), "", className);
    if (klass == nullptr)
    {
        WarningString(std::string("Could not create the ") + className + " receiver; make sure that " + className +
                      " exists once and is not removed.");
        return;
    }
    Ref<System::Type> type(Durnex::ClassTypeObject(klass));
    // A repeated call ends here, before a holder is looked for or made.
    if (E::Object::FindFirstObjectOfType(type) != nullptr)
        return;

    Ref<E::GameObject> holder = FindOrMakeHolder(kPersistentHolderName);
    Ref<E::GameObject> receiver = Durnex::New<E::GameObject>(TextOfCString(className));
    if (receiver->AddComponent(type) == nullptr)
    {
        // The object exists before its component, so a failed add must take it away again; the
        // holder stays for later receivers.
        E::Object::DestroyImmediate(receiver);
        WarningString(std::string("Could not create the ") + className + " receiver; make sure that " + className +
                      " exists once and is not removed.");
        return;
    }
    receiver->get_transform()->SetParent(holder->get_transform());
}

Durnex::Class* GameServiceManagerBase::RegisterClass(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    return Durnex::ClassBuilder<GameServiceManagerBase>(image, "", "GameServiceManagerBase").Parent(durnexBehaviour).Build();
}
} // namespace GameCenter
