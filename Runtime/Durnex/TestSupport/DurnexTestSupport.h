#pragma once
// Shared by the bridge's tests: the real script runtime with script classes
// written in C++ (see ScriptClassBuilder.h), started on the test's thread,
// and a DurnexManager in slot 5 woken over the test's images the way the
// player wakes it. The tests of one executable share a process: a fixture
// starts the engine and ends with its shutdown (ShutdownEngine), which also
// stops the script runtime, so every test starts from scratch. Extend
// this file with further helpers as the bridge grows.
#include <gtest/gtest.h>
#include <initializer_list>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Core/Utilities.h"

namespace DurnexTest
{
struct TestImage
{
    const char* fileName; // "OrvelEngine.dll" for the engine's script classes
    Durnex::ImageRegistration registration;
};

// The classes the script layer stands on: the object model's and the
// bridge's own.
inline void RegisterScriptLayerClasses()
{
    RegisterBaseObjectClasses();
    RegisterDurnexClasses();
}

// The classes the fixtures hand over: the script layer's, unless the test
// executable of a higher layer installs its own (the player's tests install
// the player's class list before any test runs).
typedef void (*ClassRegistrationStep)();
inline ClassRegistrationStep& FixtureClassRegistration()
{
    static ClassRegistrationStep s_Step = &RegisterScriptLayerClasses;
    return s_Step;
}

inline void RegisterFixtureClasses()
{
    FixtureClassRegistration()();
}

// Starts the engine (when the test has not yet) and the runtime on the
// calling thread, which becomes the main thread, with the images declared
// (not yet opened). ShutdownEngine stops both.
inline bool StartRuntimeWithImages(std::initializer_list<TestImage> images)
{
    RuntimeInitialize();
    RecordMainThread();
    if (StartScriptingRuntime("Test Domain") == nullptr)
        return false;
    for (const TestImage& image : images)
        Durnex::DeclareImage(image.fileName, image.registration);
    return true;
}

// A DurnexManager over the listed assemblies (the engine's first), put in
// slot 5 and woken: the images open, the common script classes resolve (the
// missing ones are logged) and the class table is built.
inline DurnexManager* InstallDurnexManager(std::initializer_list<const char*> assemblies)
{
    auto* manager = new DurnexManager(kMemManager, kCreateObjectDefault);
    for (const char* name : assemblies)
        manager->GetAssemblyNames().push_back(name);
    SetManagerInContext(kDurnexManagerSlot, manager);
    manager->AwakeAfterLoad(kAwakeFromCode);
    return manager;
}

inline void RemoveDurnexManager(DurnexManager* manager)
{
    if (ManagerSlotAt(kDurnexManagerSlot) == manager)
        SetManagerInContext(kDurnexManagerSlot, nullptr);
    delete manager;
}
} // namespace DurnexTest
