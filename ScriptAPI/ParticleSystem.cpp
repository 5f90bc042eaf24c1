/*
 * Forwards particle calls from script code to the engine and spreads play and stop over a tree of
 * systems. With children, the tree is first collected into an array and the engine is then called
 * once per entry, so the walk is over before the first system is played or stopped. The collection
 * is recursive, and all its levels append to one shared list. Without children, the engine is
 * called once, for this system alone.
 */
#include "ScriptAPI/ParticleSystem.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Transform.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<int32_t(System::Object*)> s_GetParticleCount("OrvelEngine.ParticleSystem::get_particleCount()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, bool)> s_SetEnableEmission("OrvelEngine.ParticleSystem::set_enableEmission(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_InternalPlay("OrvelEngine.ParticleSystem::Internal_Play(OrvelEngine.ParticleSystem)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_InternalStop("OrvelEngine.ParticleSystem::Internal_Stop(OrvelEngine.ParticleSystem)");

using SystemArray = Durnex::Array<Ref<ParticleSystem>>;

// The play and stop loops walk exactly the collected array.
void ForEachInTree(ParticleSystem* root, void (*action)(Ref<ParticleSystem>))
{
    // The result is null when the root compares equal to null, so playing or stopping a destroyed
    // system with children raises a null reference exception instead of doing nothing.
    Ref<SystemArray> tree = ParticleSystem::CollectSystemTree(Ref<ParticleSystem>(root));
    if (!tree)
        Durnex::ThrowNullReferenceException();
    for (int32_t i = 0; i < tree->get_Length(); ++i)
        action((*tree)[i]);
}
} // namespace

// Script code polls the count every frame.
int32_t ParticleSystem::get_particleCount() { return s_GetParticleCount.CallWithoutFrame(this); }
void ParticleSystem::set_enableEmission(bool enabled) { s_SetEnableEmission(this, enabled); }

void ParticleSystem::Play() { Play(true); }

void ParticleSystem::Play(bool withChildren)
{
    // Internal_Play is static and takes the system as its argument, so the same function serves as
    // the loop's action and as the single call.
    if (withChildren)
        ForEachInTree(this, &Internal_Play);
    else
        Internal_Play(Ref<ParticleSystem>(this));
}

void ParticleSystem::Stop() { Stop(true); }

void ParticleSystem::Stop(bool withChildren)
{
    if (withChildren)
        ForEachInTree(this, &Internal_Stop);
    else
        Internal_Stop(Ref<ParticleSystem>(this));
}

Ref<SystemArray> ParticleSystem::CollectSystemTree(Ref<ParticleSystem> root)
{
    if (Object::op_Equality(root, nullptr))
        return nullptr;
    Ref<List<ParticleSystem>> systems = Durnex::New<List<ParticleSystem>>();
    // The root goes in first because the recursion adds only what lies below it. For root A with
    // children B and C, and D under B, the array is A, B, D, C.
    systems->Add(root);
    CollectChildSystems(root->get_transform(), systems);
    return systems->ToArray();
}

// The system on the starting transform is not added here, so the caller must have added it
// already.
void ParticleSystem::CollectChildSystems(Ref<Transform> transform, Ref<List<ParticleSystem>> systems)
{
    Ref<TransformChildEnumerator> children = transform->GetChildEnumerator();
    while (children->MoveNext())
    {
        Ref<Transform> child = children->get_Current();
        Ref<ParticleSystem> system = child->get_ownerGameObject()->GetComponent<ParticleSystem>();
        // Skipping here also skips the recursion. If B has no system, a system on its child D is
        // not collected.
        if (Object::op_Equality(system, nullptr))
            continue;
        // Adding before recursing keeps a parent ahead of its subtree in the list.
        systems->Add(system);
        CollectChildSystems(child, systems);
    }
}

void ParticleSystem::Internal_Play(Ref<ParticleSystem> system) { s_InternalPlay(system.Get()); }
void ParticleSystem::Internal_Stop(Ref<ParticleSystem> system) { s_InternalStop(system.Get()); }

void RegisterParticleSystemClass(Durnex::Image* image)
{
    using namespace Durnex;
    using PlayWith = void (ParticleSystem::*)(bool);
    using PlayAll = void (ParticleSystem::*)();
    // These two are public in C++ but are marked private in the registered class.
    const MemberOptions internal{.flags = kMethodPrivate};
    ClassBuilder<ParticleSystem>(image, "OrvelEngine", "ParticleSystem")
        .Parent<Component>()
        .Method<&ParticleSystem::get_particleCount>("get_particleCount")
        .Method<&ParticleSystem::set_enableEmission>("set_enableEmission")
        .Method<static_cast<PlayAll>(&ParticleSystem::Play)>("Play")
        .Method<static_cast<PlayWith>(&ParticleSystem::Play)>("Play")
        .Method<static_cast<PlayAll>(&ParticleSystem::Stop)>("Stop")
        .Method<static_cast<PlayWith>(&ParticleSystem::Stop)>("Stop")
        .Method<&ParticleSystem::CollectSystemTree>("CollectSystemTree")
        .Method<&ParticleSystem::CollectChildSystems>("CollectChildSystems")
        .Method<&ParticleSystem::Internal_Play>("Internal_Play", internal)
        .Method<&ParticleSystem::Internal_Stop>("Internal_Stop", internal)
        .Build();
}
} // namespace OrvelEngine
