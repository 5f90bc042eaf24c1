// Start-up of the runtime and the settings kept for script code.
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Durnex
{
// Brings the runtime up and keeps the settings that outside code hands it, all in the one
// RuntimeState that Runtime() returns. Start does its work under the registry mutex: heap first,
// then the calling thread, the domain, the core library and last a ready-made out-of-memory
// exception. The settings can be stored before Start, which leaves them alone; Shutdown clears
// them, so they must be set again for the next start. The setters and getters take no lock.
std::atomic<uint32_t> Detail::g_RuntimeStartCount{0};
std::atomic<uint32_t> Detail::g_MetadataVersion{0};

static const char* const kCorlibFileName = "mscorlib.dll";

void SetUnhandledExceptionPolicy(int32_t policy)
{
    Runtime().unhandledExceptionPolicy = policy;
}

int32_t UnhandledExceptionPolicy()
{
    return Runtime().unhandledExceptionPolicy;
}

// Copies the strings, so the caller's array need not outlive the call. A null entry becomes an
// empty string, which keeps later indexes in place; a null array or a count of zero or less leaves
// the list empty.
void SetCommandLineArguments(int32_t count, const char* const* arguments)
{
    std::vector<std::string>& kept = Runtime().arguments;
    kept.clear();
    for (int32_t i = 0; i < count && arguments != nullptr; ++i)
        kept.emplace_back(arguments[i] != nullptr ? arguments[i] : "");
}

int32_t CommandLineArgumentCount()
{
    return static_cast<int32_t>(Runtime().arguments.size());
}

const char* CommandLineArgument(int32_t index)
{
    const std::vector<std::string>& kept = Runtime().arguments;
    // With two arguments kept, indexes 0 and 1 give text while 2 and -1 give null. The pointer
    // belongs to the kept string and ends with the next SetCommandLineArguments or Shutdown.
    return index >= 0 && index < static_cast<int32_t>(kept.size()) ? kept[static_cast<size_t>(index)].c_str() : nullptr;
}

void SetConfigDirectory(const char* path)
{
    Runtime().configDirectory = path != nullptr ? path : "";
}

void SetDataDirectory(const char* path)
{
    Runtime().dataDirectory = path != nullptr ? path : "";
}

const char* ConfigDirectory()
{
    return Runtime().configDirectory.c_str();
}

const char* DataDirectory()
{
    return Runtime().dataDirectory.c_str();
}

Domain* Start(const char* rootDomainName)
{
    RuntimeState& runtime = Runtime();
    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    // A repeated start returns the existing domain and ignores the name passed.
    if (runtime.started)
        return runtime.domain;

    Detail::g_RuntimeStartCount.fetch_add(1, std::memory_order_relaxed);
    Detail::NoteMetadataChange();
    Gc::Initialize();
    runtime.mainThread = std::this_thread::get_id();
    // Must come before the NewObject call below, as a thread that is not attached gets no objects.
    Detail::AttachMainThread();
    runtime.domain = new Domain();
    runtime.domain->name = rootDomainName != nullptr ? rootDomainName : "";

    DeclareImage(kCorlibFileName, RegisterCorlibClasses);
    runtime.started = true;
    runtime.corlib = OpenImage(kCorlibFileName);
    if (runtime.corlib == nullptr || Defaults().object == nullptr || Defaults().exception == nullptr)
    {
        ErrorString("The script runtime could not register its core library");
        runtime.started = false;
        return nullptr;
    }
    // Made now: once the heap is exhausted there is no room to make it.
    System::Object* outOfMemory = NewObject(Defaults().outOfMemory);
    if (outOfMemory != nullptr)
    {
        // The handle keeps the exception alive across collections until Shutdown frees every
        // handle.
        NewHandle(outOfMemory);
        static_cast<System::Exception*>(outOfMemory)->_message = Literal("Out of memory.");
    }
    // Stays null when the object could not be made; Start succeeds even then.
    runtime.classes.outOfMemoryInstance = static_cast<System::Exception*>(outOfMemory);
    return runtime.domain;
}

bool IsStarted()
{
    return Runtime().started;
}

Domain* GetDomain()
{
    return Runtime().domain;
}

const char* DomainName(const Domain* domain)
{
    return domain != nullptr ? domain->name.c_str() : nullptr;
}

Image* Corlib()
{
    return Runtime().corlib;
}
} // namespace Durnex
