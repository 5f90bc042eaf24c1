// Start-up of the runtime, its process-wide records and internal calls.
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/ScriptRuntimeStartCounter.h"

// The setters before start-up pass straight through to the runtime and none of them checks that it
// is started.
void SetScriptUnhandledExceptionPolicy(int32_t policy)
{
    Durnex::SetUnhandledExceptionPolicy(policy);
}

void SetScriptCommandLineArguments(int32_t count, const char* const* arguments)
{
    // A count of 0 may come with a null vector. A count of 2 with a null vector, or a negative
    // count, stops here and never reaches the runtime.
    ORVEL_GUARD(!(count < 0 || (count > 0 && arguments == nullptr)),
                "Script command-line arguments were given without their vector");
    Durnex::SetCommandLineArguments(count, arguments);
}

void SetScriptConfigDirectory(const char* path)
{
    // Null is passed on as an empty path, so the call still reaches the runtime instead of being
    // skipped.
    Durnex::SetConfigDirectory(path != nullptr ? path : "");
}

void SetScriptDataDirectory(const char* path)
{
    Durnex::SetDataDirectory(path != nullptr ? path : "");
}

ScriptDomain StartScriptingRuntime(const char* rootDomainName)
{
    ScriptDomain domain = Durnex::Start(rootDomainName != nullptr ? rootDomainName : "");
    // The thread hooks are installed only once a domain exists. After a failed start they stay as
    // they were and the caller gets null.
    if (domain != nullptr)
        SetScriptingThreadRuntimeCalls(&Durnex::AttachThread, &Durnex::DetachThread);
    return domain;
}

void StopScriptingRuntime()
{
    // The engine image is cleared before the shutdown. The thread hooks go last, so they stay
    // installed while the shutdown runs.
    SetEngineScriptImage(nullptr);
    Durnex::Shutdown();
    SetScriptingThreadRuntimeCalls(nullptr, nullptr);
}

// Runs late in the engine's shutdown: the object world (order INT_MAX) has
// released its script objects by then, and the tables at order 0 still exist.
static RegisterStartupShutdown s_RegisterScriptingRuntimeStop(nullptr, &StopScriptingRuntime, 1);

uint32_t ScriptRuntimeStartCount()
{
    return Durnex::StartCount();
}

const std::atomic<uint32_t>& ScriptRuntimeStartCounter()
{
    // This is the live atomic, not a copy: a caller can keep the reference and load it again to
    // notice another start, where ScriptRuntimeStartCount gives one reading.
    return Durnex::Detail::g_RuntimeStartCount;
}

uint32_t ScriptMetadataVersion()
{
    return Durnex::MetadataVersion();
}

bool IsScriptingRuntimeStarted()
{
    return Durnex::IsStarted();
}

ScriptDomain ScriptRuntimeDomain()
{
    return Durnex::GetDomain();
}

ScriptImage ScriptRuntimeCorlib()
{
    return Durnex::Corlib();
}

ScriptImage OpenScriptImage(const char* assemblyPath)
{
    // A null path and a runtime that is not started both give null, without an attempt to open
    // anything.
    if (assemblyPath == nullptr || !Durnex::IsStarted())
        return nullptr;
    return Durnex::OpenImage(assemblyPath);
}

void DeclareScriptImage(const char* fileName, ScriptImageRegistration registration)
{
    Durnex::DeclareImage(fileName, registration);
}

const char* ScriptImageName(ScriptImage image)
{
    return Durnex::ImageName(image);
}

void AddScriptInternalCall(const char* name, Durnex::InternalCallBody body)
{
    ORVEL_GUARD(!(name == nullptr || body.function == nullptr),
                "An internal call was registered without a name or a function");
    Durnex::AddInternalCall(name, body);
}

Durnex::InternalCallBody FindScriptInternalCall(const char* name)
{
    // A null name gives a default-constructed body and skips the lookup.
    return name != nullptr ? Durnex::FindInternalCall(name) : Durnex::InternalCallBody();
}

const void* ResolveScriptInternalCall(const char* name, const Durnex::NativeSignature* expectedSignature)
{
    return name != nullptr ? Durnex::ResolveInternalCall(name, expectedSignature) : nullptr;
}
