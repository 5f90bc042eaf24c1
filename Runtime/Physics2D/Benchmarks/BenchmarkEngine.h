/*
 * Brings up the runtime for benchmarks in one fixed sequence: class callbacks, registrations,
 * manager slots, messages, class inits, handler tables and last the settings object. Calls after
 * the first return at once, so each benchmark can ask for the engine without knowing whether
 * another already did.
 */
#pragma once
// The engine started once per benchmark run, headless, with the scene and
// 2D physics classes and the 2D settings in their manager slot.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

inline void StartBenchmarkEngine()
{
    // A static local of an inline function is one variable across all sources that include this
    // header.
    static bool started = false;
    if (started)
        return;
    started = true;
    RuntimeInitialize();
    // A class that a benchmark creates needs its line here, ahead of CallAllClassRegistrations.
    EditorExtension::RegisterClassCallbacks();
    GameObject::RegisterClassCallbacks();
    Component::RegisterClassCallbacks();
    Transform::RegisterClassCallbacks();
    GameManager::RegisterClassCallbacks();
    GlobalGameManager::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
    Physics2DSettings::RegisterClassCallbacks();
    Rigidbody2D::RegisterClassCallbacks();
    PhysicsMaterial2D::RegisterClassCallbacks();
    Collider2D::RegisterClassCallbacks();
    BoxCollider2D::RegisterClassCallbacks();
    EdgeCollider2D::RegisterClassCallbacks();
    CallAllClassRegistrations();
    InitManagerSlots();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    Object* settings = CreateObjectOfClass(Physics2DSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    settings->ResetToDefaults();
    // The slot is filled after the defaults are set and before the awake call, so a lookup through
    // it during that call finds usable settings.
    SetManagerInContext(kPhysics2DSettingsSlot, static_cast<Physics2DSettings*>(settings));
    settings->AwakeAfterLoad(kAwakeLoadedFromFile);
}
