#pragma once
// The base of the game's scene-wide managers: find-or-create access to the
// one live component of type T. The cached reference goes stale when its
// object is destroyed (a scene change does that); the next access then
// finds the scene's own component or makes one.
#include <string>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/SceneClasses.h"
#include "Game/GameNames.h"

template<class T>
class Singleton : public OrvelEngine::DurnexBehaviour
{
public:
    // One per closed type; null until the first access.
    static Durnex::Ref<T> instance;

    static Durnex::Ref<T> get_instance()
    {
        // A destroyed object tests as null, like a missing one.
        if (!instance)
            instance = Durnex::Cast<T>(OrvelEngine::Object::FindFirstObjectOfType(Durnex::TypeOf<T>()));
        if (!instance)
        {
            Durnex::Ref<OrvelEngine::GameObject> holder = Durnex::New<OrvelEngine::GameObject>();
            holder->set_name(Durnex::NewString((FullName() + GameNames::kSingletonSuffix).c_str()));
            instance = Durnex::Cast<T>(holder->AddComponent(Durnex::TypeOf<T>()));
        }
        return instance;
    }

    // The type's full name: namespace, dot and class name (the game's
    // classes have no namespace).
    static std::string FullName()
    {
        Durnex::Class* klass = Durnex::ClassOf<T>();
        std::string space = Durnex::ClassNamespace(klass);
        return space.empty() ? std::string(Durnex::ClassName(klass)) : space + "." + Durnex::ClassName(klass);
    }

    // Engine restarts (tests): the old runtime's object is gone.
    static void ForgetInstance() { instance = nullptr; }
};

template<class T>
Durnex::Ref<T> Singleton<T>::instance;
