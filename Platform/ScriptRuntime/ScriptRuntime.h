#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Platform/ScriptRuntime/NativeSignature.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Platform/ScriptRuntime/StaticDataExclusion.h"

// Services of the script runtime: start-up, compiled-in images, threads, the
// collected heap, handles, invocation and internal calls.

namespace Durnex
{
// ---- Start-up -------------------------------------------------------------
// Settings kept for the script code's environment; set before Start.
void SetUnhandledExceptionPolicy(int32_t policy);
int32_t UnhandledExceptionPolicy();
void SetCommandLineArguments(int32_t count, const char* const* arguments);
int32_t CommandLineArgumentCount();
const char* CommandLineArgument(int32_t index);
void SetConfigDirectory(const char* path);
void SetDataDirectory(const char* path);
const char* ConfigDirectory();
const char* DataDirectory();

// Starts the runtime on the calling thread, which becomes its main thread:
// the collector, the root domain and the core library. A second call gives
// the running domain.
Domain* Start(const char* rootDomainName);
// Stops the runtime on its main thread so that Start begins again from
// nothing: every handle is freed and every object's finalizer runs (whether
// the object is reachable or not), then the images, their classes, the internal calls and the
// settings above are forgotten. The collector itself runs on (it starts once
// per process). When the runtime is not running, only the internal calls and
// the settings are forgotten.
void Shutdown();
bool IsStarted();
// StartCount (how many times the runtime has been started) comes with
// ScriptTypes.h.
// Changes whenever a class is made or gains a method or a parent, and at
// every start and shutdown: a method or member found in a class and memoized
// is stale once it does.
namespace Detail
{
extern std::atomic<uint32_t> g_MetadataVersion;
inline void NoteMetadataChange()
{
    g_MetadataVersion.fetch_add(1, std::memory_order_acq_rel);
}
}
inline uint32_t MetadataVersion()
{
    return Detail::g_MetadataVersion.load(std::memory_order_acquire);
}
Domain* GetDomain();
const char* DomainName(const Domain* domain);

// ---- Images ---------------------------------------------------------------
// Images are compiled in: C++ code declares each one by file name with the
// function that registers its classes. Opening an assembly only selects a
// declared image by the file name at the end of the path (".dll" optional);
// the registration runs once, on first open.
typedef void (*ImageRegistration)(Image* image);
void DeclareImage(const char* fileName, ImageRegistration registration);
Assembly* OpenAssembly(Domain* domain, const char* path);
// OpenAssembly on the running domain, giving the image.
Image* OpenImage(const char* path);
// A declared image that is already open; null otherwise.
Image* FindOpenImage(const char* fileName);

// ---- Threads --------------------------------------------------------------
// A thread other than the main thread attaches before it touches script
// objects and detaches before it ends. Attaching twice gives the same record.
ThreadRecord* AttachThread(Domain* domain);
void DetachThread(ThreadRecord* thread);
// The calling thread's record; null when it is not attached.
ThreadRecord* CurrentThread();
bool IsMainScriptThread();

// ---- Collected heap -------------------------------------------------------
// A full collection; returns when it is done.
void CollectGarbage();
// Runs the finalizers of collected objects. Only the main thread runs them,
// between script calls, so they never race script code; other threads get 0.
int32_t RunPendingFinalizers();
// Zero-filled collector memory for plain native data a script object owns
// (nothing in it points at script objects): it goes with the last pointer to
// it, and nothing runs when it does. Null when it cannot be had, or on a
// thread not attached.
void* AllocateOwnedData(size_t size);
// True for the start of memory the collector handed out (owned data among it).
bool IsOwnedData(const void* memory);
// For an object of a class finalized on request (see ClassBuilder): the
// collector runs its Finalize once it is unreachable, as for a finalizable
// class. Asking again for the same object changes nothing.
void RegisterFinalizer(System::Object* object);
// Objects the collector is to run Finalize for and has not yet: every
// collection walks its table of them, which never shrinks.
int64_t FinalizableObjectCount();
// ExcludeStaticDataFromCollection (StaticDataExclusion.h): large static
// tables that never hold a script object are kept out of every collection.
int64_t HeapSize();
// Objects, strings, arrays and boxes made since the process started: tests
// and benchmarks count what a piece of script code allocates.
int64_t AllocationCount();
// Collections run since the process started, asked for or not. Besides a
// full heap, arrays and strings above 1 KB start one once they add up to what
// the last collection left live (at least 4 MB).
int64_t CollectionCount();

// Garbage-collector handles: 32-bit, never 0 while valid; the target stays
// alive (and in place: the collector never moves objects) until freed.
// Null gives handle 0. Freed or unknown handles give a null target.
GCHandle NewHandle(System::Object* object);
System::Object* HandleTarget(GCHandle handle);
void FreeHandle(GCHandle handle);

// ---- Objects --------------------------------------------------------------
// A new zero-filled object (a zero box for value types); the static
// constructors of the class and its bases have run first; null when one of
// them raised (now or before). No instance constructor runs.
System::Object* NewObject(Class* klass);
// Runs the static constructor once; false with the exception in the slot
// when it raised (now or before).
bool RunClassConstructor(Class* klass, System::Object** exception);
// Runs the nearest parameterless ".ctor" of the object's class or its bases.
void RunDefaultConstructor(System::Object* object, System::Object** exception);
// A boxed copy of a value of a value class.
System::Object* BoxValue(Class* valueClass, const void* value);
// The data of a box (byte 16 on).
void* UnboxData(System::Object* box);

// ---- Invocation -----------------------------------------------------------
// Calls a method. `target` is the object for instance methods (a pointer to
// the unboxed data for value-type methods), null for static ones. `args` has
// one entry per parameter: a pointer to the value for primitives, value types
// and by-reference parameters, the reference itself for reference types.
// Clears the slot; returns the result (boxed for values, null for void), or
// null with the exception in the slot. Without a slot, an exception the call
// raises goes to the domain's unhandled-exception handlers (ScriptAppDomain.h).
System::Object* Invoke(const Method* method, void* target, void** args, System::Object** exception);
// The same with every argument given as an object: value parameters are
// unboxed (null gives a zero value), by-reference value parameters write
// back into their boxes, by-reference reference parameters into `args`.
System::Object* InvokeConverting(const Method* method, void* target, System::Object** args, int32_t count,
                                 System::Object** exception);
// For callers that make the same call many times (the per-frame calls of
// script components): the invoker that Invoke goes straight to for this
// method and target (an instance method with code, called on an object of its
// own class), null when Invoke would check more. The answer holds for as
// long as the method and the target live. A caller of the invoker must catch
// everything the call throws and hand it to CaughtInvokeException.
Invoker DirectInvoker(const Method* method, const System::Object* target);
// The same for a static method: its invoker once its class constructor has
// run (that never changes back), null while Invoke would still check more.
Invoker DirectStaticInvoker(const Method* method);
// Invoke without its checks, for a method and target DirectInvoker or
// DirectStaticInvoker answered for: the exception lands in the slot.
System::Object* InvokeDirect(const Method* method, void* target, void** args, System::Object** exception);
// Only inside a catch block around a call of `callee`'s invoker: the script
// exception that Invoke would have put in its slot for what is in flight. A
// thread's cancellation is not caught: it goes on unwinding.
System::Object* CaughtInvokeException(const Method* callee);

// ---- Internal calls -------------------------------------------------------
// Native implementations of script calls by full name, each with the
// signature it was written with; a second registration of a name replaces
// the first.
void AddInternalCall(const char* name, InternalCallBody body);
// The body registered under the exact name, else under the name cut at its
// first "("; empty when neither is known.
InternalCallBody FindInternalCall(const char* name);
// The function of FindInternalCall when it was registered with the expected
// signature (NativeSignatureOf). A body of another signature is refused
// with a logged error naming the call and both signatures: null, as for an
// unknown name.
const void* ResolveInternalCall(const char* name, const NativeSignature* expectedSignature);

// ---- Reachability ---------------------------------------------------------
// A walk over registered reference fields (and statics) that reports the
// reachable objects of a filter class, for unused-asset collection.
struct ReachabilityPass;
typedef void (*ReachabilityReport)(System::Object** objects, int32_t count, void* userData);
typedef void (*WorldCallback)();
// Calls `onStop`, then stops every other attached thread. The walk must not
// allocate script objects. `batchCapacity` objects are reported per call.
ReachabilityPass* BeginReachability(Class* filterClass, int32_t batchCapacity, ReachabilityReport report, void* userData,
                                    WorldCallback onStop, WorldCallback onRestart);
void ReachabilityFromRoot(ReachabilityPass* pass, System::Object* root);
void ReachabilityFromStatics(ReachabilityPass* pass);
// Lets the other threads run again, then calls `onRestart`.
void EndReachability(ReachabilityPass* pass);
} // namespace Durnex
