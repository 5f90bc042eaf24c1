/*
 * Starts the engine's class system for component tests and answers its questions about script
 * classes from plain records. PlayerClassesTest registers the two test components beside the
 * player's classes, then runs the start-up stages in order. It does not install the script rules:
 * a test that needs them calls InstallFakeScriptRules and describes its classes with
 * DeclareScript. The rules find those records through Scripts(), passing record pointers to the
 * engine as opaque class handles and casting them back. Calls() and Scripts() are shared by the
 * whole test program, and SetUp empties Calls() for each test.
 */
#pragma once
// The engine started with the player's class list (so the rule tables see
// every built-in component), a hook component that lets tests act inside
// its callbacks, a component class whose factory gives nothing, and a
// stand-in for the scripting bridge's answers about script classes.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"

namespace ComponentRulesSupport
{
// What the hook components were told, in order ("WillDestroy A", "Deactivate A 2").
inline std::vector<std::string>& Calls()
{
    // A static inside an inline function is one object for the whole program, so every source file
    // that includes this header sees the same list.
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// A component that records its end and runs a test's code inside it.
class HookComponent : public Component
{
    // The id must not be used by another registered class; the same goes for 202 below.
    ORVEL_OBJECT_CLASS(HookComponent, Component, 201)
public:
    HookComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<HookComponent>(&ProduceObject<HookComponent>, false); }
    // This only hands RegisterClass to the engine. The class exists once CallAllClassRegistrations
    // has run, so this has to be called before it.
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }

    void WillDestroy() override
    {
        // Recorded before the test's code runs, so anything that code sets off appears later in
        // the list.
        Calls().push_back("WillDestroy " + label);
        // Calling an empty std::function throws, so a component without a hook skips it.
        if (onWillDestroy)
            onWillDestroy(*this);
    }
    void Deactivate(DeactivateMode mode) override
    {
        Calls().push_back("Deactivate " + label + " " + std::to_string(mode));
        if (onDeactivate)
            onDeactivate(*this);
    }

    // Empty until the test sets it; it tells the components apart in Calls().
    std::string label;
    std::function<void(HookComponent&)> onWillDestroy;
    std::function<void(HookComponent&)> onDeactivate;
};

// A registered, creatable component class whose factory gives nothing.
class UnproducibleComponent : public Component
{
    ORVEL_OBJECT_CLASS(UnproducibleComponent, Component, 202)
public:
    UnproducibleComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // The class looks normal to the rule tables and to registration; creation fails only when this
    // factory is reached.
    static Object* ProduceNothing(MemoryLabel, ObjectCreationMode) { return nullptr; }
    static void RegisterClass() { RegisterObjectClass<UnproducibleComponent>(&ProduceNothing, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

// Stand-in for the bridge's answers: script classes are records of this
// table, and the script components' classes are kept per instance id.
struct FakeScriptClass
{
    std::string name;
    std::string nameSpace = "";
    FakeScriptClass* parent = nullptr;
    // When false, the asset check answers false and the search by name passes over the class.
    bool hasAsset = true;
    ScriptComponentRules::Validity validityCode = ScriptComponentRules::kScriptValid;
    bool isEditorScript = false;
    // Name reported by the asset check; when empty, the class name is used.
    std::string assetName;
    // Derived classes inherit this through the parent chain.
    bool allowsOneOnly = false;
    // Direct requirements only; those of a parent are not added.
    std::vector<FakeScriptClass*> required;
    // Native class id this script class stands for (engine classes).
    ClassID nativeClassId = -1;
};

struct FakeScripts
{
    std::map<InstanceID, FakeScriptClass*> behaviourClasses;
    // A component without an entry counts as not being destroyed, because the lookup creates a
    // false one.
    std::map<InstanceID, bool> beingDestroyed;
    // Searched from the front, so with two matching records the one declared first is found.
    std::vector<FakeScriptClass*> classes;
    // Runs when a new script component gets its script.
    std::function<void(Component&, FakeScriptClass*)> onBind;
    // Class names in the order the scripts were bound, with "null" for a missing class.
    std::vector<std::string> bound;
};

inline FakeScripts& Scripts()
{
    static FakeScripts s_Scripts;
    return s_Scripts;
}

// A handle is never read as a Durnex::Class. It must come from AsHandle, because a pointer to
// anything else would be read here as a record.
inline FakeScriptClass* AsFake(Durnex::Class* klass)
{
    return reinterpret_cast<FakeScriptClass*>(klass);
}
inline Durnex::Class* AsHandle(FakeScriptClass* klass)
{
    return reinterpret_cast<Durnex::Class*>(klass);
}

inline void InstallFakeScriptRules()
{
    // Static because the engine is given the table's address. The entries are positional and must
    // keep the order of ScriptComponentRules; the lambdas capture nothing and reach their state
    // through Scripts().
    static const ScriptComponentRules rules = {
        [](const Component& c) -> Durnex::Class* {
            auto found = Scripts().behaviourClasses.find(c.GetInstanceID());
            return found != Scripts().behaviourClasses.end() ? AsHandle(found->second) : nullptr;
        },
        [](const Component& c) -> std::string {
            auto found = Scripts().behaviourClasses.find(c.GetInstanceID());
            return found != Scripts().behaviourClasses.end() ? found->second->name : std::string();
        },
        [](const Component& c) { return Scripts().beingDestroyed[c.GetInstanceID()]; },
        [](Durnex::Class* klass, ScriptComponentRules::ScriptAssetCheck& out) {
            FakeScriptClass* fake = AsFake(klass);
            if (fake == nullptr || !fake->hasAsset)
                return false;
            // Filled in only for a class with an asset; otherwise the caller's struct stays as it
            // was.
            out.validityCode = fake->validityCode;
            out.isEditorScript = fake->isEditorScript;
            out.name = fake->assetName.empty() ? fake->name : fake->assetName;
            return true;
        },
        [](Durnex::Class* klass) -> Durnex::Class* {
            // The walk starts at the class itself and returns the class that carries the flag. If
            // A has it and B derives from A, asking about B gives A.
            for (FakeScriptClass* walk = AsFake(klass); walk != nullptr; walk = walk->parent)
                if (walk->allowsOneOnly)
                    return AsHandle(walk);
            return nullptr;
        },
        [](Durnex::Class* klass, std::vector<Durnex::Class*>& out) {
            // Appends to the caller's list without clearing it, and adds nothing for a null class.
            if (FakeScriptClass* fake = AsFake(klass))
                for (FakeScriptClass* required : fake->required)
                    out.push_back(AsHandle(required));
        },
        [](ClassID classId) -> Durnex::Class* {
            for (FakeScriptClass* klass : Scripts().classes)
                if (klass->nativeClassId == classId)
                    return AsHandle(klass);
            return nullptr;
        },
        [](Durnex::Class* klass, Durnex::Class* base) {
            // A class counts as derived from itself. A null class gives false whatever the base
            // is.
            for (FakeScriptClass* walk = AsFake(klass); walk != nullptr; walk = walk->parent)
                if (walk == AsFake(base))
                    return true;
            return false;
        },
        [](Durnex::Class* klass) { return AsFake(klass) != nullptr ? AsFake(klass)->name.c_str() : ""; },
        [](Durnex::Class* klass) { return AsFake(klass) != nullptr ? AsFake(klass)->nameSpace.c_str() : ""; },
        [](const char* name) -> Durnex::Class* {
            for (FakeScriptClass* klass : Scripts().classes)
                if (klass->hasAsset && klass->name == name)
                    return AsHandle(klass);
            return nullptr;
        },
        [](Component& behaviour, Durnex::Class* klass) {
            // The class is stored before onBind runs, so the test's code can already ask the rules
            // about this component.
            Scripts().behaviourClasses[behaviour.GetInstanceID()] = AsFake(klass);
            Scripts().bound.push_back(AsFake(klass) != nullptr ? AsFake(klass)->name : "null");
            if (Scripts().onBind)
                Scripts().onBind(behaviour, AsFake(klass));
        },
    };
    SetScriptComponentRules(&rules);
}

// The player's classes, messages and managers, plus the test classes.
class PlayerClassesTest : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        RegisterPlayerClasses();
        // The test classes must be added before CallAllClassRegistrations, or they would be
        // missing from the tables built after it.
        HookComponent::RegisterClassCallbacks();
        UnproducibleComponent::RegisterClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
        Calls().clear();
        // Capture starts after start-up, so a test's log holds none of the start-up messages;
        // TearDown ends it before the class cleanups for the same reason.
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        CallAllClassCleanups();
    }

    // A fake script class kept for the test's life.
    FakeScriptClass& DeclareScript(const std::string& name)
    {
        // Each record has its own allocation, so the returned reference and the pointers in
        // Scripts() stay valid when the vector grows.
        m_ScriptClasses.push_back(std::make_unique<FakeScriptClass>());
        FakeScriptClass& klass = *m_ScriptClasses.back();
        klass.name = name;
        Scripts().classes.push_back(&klass);
        return klass;
    }

    static ClassID Id(const char* name)
    {
        const ClassID id = ClassNameToId(name);
        // An EXPECT, because GoogleTest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_GE(id, 0) << name << " is not registered";
        return id;
    }

    // A new, active game object with a Transform.
    static GameObject& MakeGameObject(const char* name, bool active = true)
    {
        // The object is created inactive and is switched on only when asked.
        GameObject& gameObject = CreateGameObjectWithHideFlags(name, false, 0, {"Transform"});
        if (active)
            gameObject.Activate();
        return gameObject;
    }

    static Component& Add(GameObject& gameObject, const char* className)
    {
        std::string error;
        Component* component = AddComponent(gameObject, Id(className), nullptr, &error);
        EXPECT_NE(component, nullptr) << className << ": " << error;
        // Success has to leave the error text empty as well.
        EXPECT_EQ(error, "") << className;
        return *component;
    }

    static std::vector<std::string> ClassNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(ClassIdToName(gameObject.GetComponentClassIDAtIndex(i)));
        return names;
    }

    // Takes an id and not a pointer, so it can be asked after the object is gone.
    static bool Alive(InstanceID id) { return FindLiveObject(id) != nullptr; }

    std::optional<TestSupport::LogCapture> m_Log;

private:
    std::vector<std::unique_ptr<FakeScriptClass>> m_ScriptClasses;
};
} // namespace ComponentRulesSupport
