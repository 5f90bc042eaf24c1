// The engine's side of the manager base's script calls: finding a script
// component by class name in the loaded scenes, and making a receiver object
// under the persistent holder.
#include <string>
#include <vector>
#include "GameServices/GameServiceManagerBase.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/LoadedLevel.h"

namespace GameCenter
{
namespace
{
// Compares bare class names, so classes of the same name in two namespaces count as the same.
// Returns at the first match.
bool ScriptComponentExists(String* className)
{
    std::string name = Durnex::StringToUtf8(className);
    std::vector<Object*> behaviours;
    FindAllObjectsOfClass(DurnexBehaviour::kClassID, &behaviours, false);
    for (Object* object : behaviours)
    {
        auto* behaviour = static_cast<DurnexBehaviour*>(object);
        ScriptClass klass = behaviour->GetScriptClass();
        // The null test comes first because ClassName needs a class. A behaviour without a game
        // object does not count as present.
        if (klass != nullptr && name == Durnex::ClassName(klass) && behaviour->GetGameObjectPtr() != nullptr)
            return true;
    }
    return false;
}

// Returns true once the receiver has its component. It does not look for an existing one, so two
// calls with the same class make two receivers; ScriptComponentExists is the question to ask
// first.
bool CreateWithScriptUnderPersistentHolder(String* className, String* holderName)
{
    std::string name = Durnex::StringToUtf8(className);
    std::string holder = Durnex::StringToUtf8(holderName);
    ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kGameServicesImageName), "", name.c_str());
    // Stops before any object is made, so an unknown class or an empty name leaves the scene as it
    // was.
    if (klass == nullptr || name.empty() || holder.empty())
        return false;
    // The holder is a root object of exactly that name (a path lookup would
    // also take a longer name's prefix).
    Transform* holderTransform = FindTransformFromRoot(("/" + holder).c_str());
    // With the holder name "Holder", a hit on "Holder2" is treated as no hit, and the next block
    // makes a root of the exact name.
    if (holderTransform != nullptr && holder != holderTransform->GetGameObjectPtr()->GetName())
        holderTransform = nullptr;
    if (holderTransform == nullptr)
    {
        GameObject& holderObject = CreateGameObjectWithComponents(holder.c_str(), {"Transform"});
        RegisterDontDestroyOnLoad(&holderObject);
        holderTransform = holderObject.GetTransform();
    }
    GameObject& receiver = CreateGameObjectWithComponents(name.c_str(), {"Transform"});
    std::string error;
    if (AddComponent(receiver, DurnexBehaviour::kClassID, klass, &error) == nullptr)
    {
        // The receiver has no parent yet, so destroying it undoes this call except for a holder
        // made above, which stays.
        DestroyObjectImmediate(&receiver);
        return false;
    }
    if (holderTransform != nullptr)
        receiver.GetTransform()->SetParent(holderTransform);
    return true;
}
} // namespace

void RegisterGameServiceObjectCalls()
{
    // The parameter list in the text must agree with the C++ function by hand, since the cast to a
    // plain pointer drops the function's type and the compiler cannot compare them.
    RegisterInternalCall("OrvelEngine.GameObject::ScriptComponentExists(System.String)",
                         reinterpret_cast<const void*>(&ScriptComponentExists));
    RegisterInternalCall("OrvelEngine.GameObject::CreateWithScriptUnderPersistentHolder(System.String,System.String)",
                         reinterpret_cast<const void*>(&CreateWithScriptUnderPersistentHolder));
}
} // namespace GameCenter
