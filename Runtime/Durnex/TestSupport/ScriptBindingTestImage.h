#pragma once
// Script classes for the binding and script-component tests, in their own
// image ("BindingScripts.dll") over the common engine image, and a fixture
// that starts the engine the way the player does with a woken DurnexManager
// over both images. Constructors record what they saw, so tests can tell
// when they ran relative to binding.
#include <gtest/gtest.h>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace BindingTest
{
using CommonClassesTest::EngineObjectLayout;

constexpr const char* kImageName = "BindingScripts.dll";

// What the last constructor of a test class saw of its engine object.
struct ConstructorRecord
{
    int runs = 0;
    int32_t instanceId = 0;
    void* native = nullptr;
};
inline ConstructorRecord& LastConstructor()
{
    static ConstructorRecord s_Record;
    return s_Record;
}

inline void Record(const EngineObjectLayout& self)
{
    ConstructorRecord& record = LastConstructor();
    ++record.runs;
    record.instanceId = self.m_InstanceID;
    record.native = self.m_CachedPtr;
}

// A script component whose field initialiser and constructor run in its ctor.
class Counter : public EngineObjectLayout
{
public:
    int32_t start;
    void ctor()
    {
        start = 42;
        Record(*this);
    }
};

class Thrower : public EngineObjectLayout
{
public:
    void ctor()
    {
        Record(*this);
        Durnex::ThrowInvalidOperationException("constructor refused");
    }
};

// Its static constructor raises, so no object of it can be made.
class BrokenStatic : public EngineObjectLayout
{
public:
    static void cctor() { Durnex::ThrowInvalidOperationException("static constructor failed"); }
};

// Script-made assets: their constructor is ScriptableObject's, which hands
// every new instance to the engine.
class Settings : public EngineObjectLayout
{
public:
    int32_t volume;
    void ctor()
    {
        volume = 11;
        CreateScriptableObjectForScriptObject(this);
        Record(*this);
    }
};

class Config : public EngineObjectLayout
{
public:
    void ctor()
    {
        CreateScriptableObjectForScriptObject(this);
        Record(*this);
    }
};

class NotAScript : public System::Object
{
};

inline void RegisterBindingImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Image* engine = FindOpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(engine, "OrvelEngine", "DurnexBehaviour");
    Class* scriptableObject = FindClass(engine, "OrvelEngine", "ScriptableObject");
    ClassBuilder<Counter>(image, "", "Counter").Parent(behaviour).Constructor<&Counter::ctor>().Build();
    ClassBuilder<Thrower>(image, "", "Thrower").Parent(behaviour).Constructor<&Thrower::ctor>().Build();
    ClassBuilder<BrokenStatic>(image, "", "BrokenStatic").Parent(behaviour).StaticConstructor<&BrokenStatic::cctor>().Build();
    ClassBuilder<EngineObjectLayout>(image, "", "AbstractBehaviour").Parent(behaviour).Abstract().Build();
    ClassBuilder<Settings>(image, "", "Settings").Parent(scriptableObject).Constructor<&Settings::ctor>().Build();
    ClassBuilder<Config>(image, "Game.Data", "Config").Parent(scriptableObject).Constructor<&Config::ctor>().Build();
    ClassBuilder<NotAScript>(image, "", "NotAScript").Build();
}

inline ScriptClass GameClass(const char* nameSpace, const char* name)
{
    return FindScriptClassInImage(Durnex::FindOpenImage(kImageName), nameSpace, name);
}

using ScriptComponentTest::LoggedException;
using ScriptComponentTest::LoggedExceptions;
using ScriptComponentTest::RecordException;

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages(
            {{"OrvelEngine.dll", &CommonClassesTest::RegisterEngineImage}, {kImageName, &RegisterBindingImage}}));
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kImageName});
        ASSERT_NE(m_Manager, nullptr);
        SetScriptExceptionEntryWriter(&RecordException);
        LoggedExceptions().clear();
        // Waking the manager installs its own log hook: listen from here on.
        m_Log.emplace();
        LastConstructor() = ConstructorRecord();
    }
    void TearDown() override
    {
        SetScriptExceptionEntryWriter(nullptr);
        m_Log.reset();
        // Objects first: they release their caches into the manager's registry.
        {
            std::vector<Object*> leftOver;
            FindAllObjectsOfClass(DurnexBehaviour::kClassID, &leftOver, true);
            FindAllObjectsOfClass(DurnexScript::kClassID, &leftOver, true);
            for (Object* object : leftOver)
                DeleteObject(object);
        }
        DurnexTest::RemoveDurnexManager(m_Manager);
        ShutdownEngine();
    }

    template<class T>
    static T* Make(ClassID classId = T::kClassID)
    {
        Object* object = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr) << "class " << classId;
        return static_cast<T*>(object);
    }
    static DurnexBehaviour* MakeBehaviour() { return Make<DurnexBehaviour>(); }
    // A script asset for a class of the binding image, registered with the manager.
    static DurnexScript* MakeScript(const char* nameSpace, const char* name)
    {
        ScriptClass klass = GameClass(nameSpace, name);
        EXPECT_NE(klass, nullptr) << name;
        return CreateDurnexScriptForClass(klass);
    }

    // Entries logged with exactly `mode`.
    std::vector<TestSupport::LoggedEntry> EntriesWithMode(int mode) const
    {
        std::vector<TestSupport::LoggedEntry> entries;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            if (entry.mode == mode)
                entries.push_back(entry);
        return entries;
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> messages;
        for (const TestSupport::LoggedEntry& entry : EntriesWithMode(kLogModeWarning))
            messages.push_back(entry.message);
        return messages;
    }

    static size_t CountObjects(ClassID classId) { return FindAllObjectsOfClass(classId, nullptr, false); }

    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
};
} // namespace BindingTest
