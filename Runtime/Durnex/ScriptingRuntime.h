#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "Platform/ScriptRuntime/NativeSignature.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Strings.h"

// The engine's only door to the script runtime: plain functions over script
// classes, methods, fields, types, objects, strings, arrays, collector
// handles, exceptions and threads. Engine code includes this header, never
// the runtime's own. Null handles are accepted everywhere and give null, 0,
// false or "" unless a comment says otherwise.

// ---- Handles (owned by the runtime; engine code never frees them) ---------
typedef Durnex::Class* ScriptClass;
typedef Durnex::Field* ScriptField;
typedef Durnex::Type* ScriptType;
typedef Durnex::Image* ScriptImage;
typedef Durnex::Domain* ScriptDomain;
typedef Durnex::ThreadRecord* ScriptThread;
typedef System::String* ScriptingStringPtr;
typedef System::Array* ScriptingArrayPtr;
// Null stands for "no exception" in an exception slot.
typedef System::Object* ScriptingExceptionPtr;

// A method handle: the method and a second word that stays 0. Both words 0
// stand for no method.
struct ScriptMethodRef
{
    Durnex::Method* method = nullptr;
    void* reserved = nullptr;

    bool IsNull() const { return method == nullptr; }
    explicit operator bool() const { return method != nullptr; }
    friend bool operator==(const ScriptMethodRef& a, const ScriptMethodRef& b) { return a.method == b.method; }
};

inline ScriptMethodRef MakeScriptMethodRef(Durnex::Method* method)
{
    return ScriptMethodRef{method, nullptr};
}

// ---- Constants --------------------------------------------------------------
// Method search flags of FindScriptMethodInClass; 1, 2 and 4 are only tested
// when one of them is set.
enum ScriptMethodSearchFlags : int32_t
{
    kScriptMethodInstanceOnly = 1,
    kScriptMethodStaticOnly = 2,
    kScriptMethodNoParameters = 4,
    kScriptMethodDeclaredOnly = 8,
};

// Formatted exception messages are cut to one byte less than this.
constexpr int kScriptExceptionMessageBufferSize = 5120;

// The header every script object starts with: a boxed value's bytes and a
// value type's fields (whose offsets count the header) follow it. An engine
// object's instance id and native pointer are read and written through the
// object model's side of this door (ScriptingObjectBridge.h), never in place.
constexpr int kScriptObjectHeaderSize = Durnex::kObjectHeaderSize;
constexpr int kScriptArrayBoundsOffset = 16;
constexpr int kScriptArrayLengthOffset = 24;
constexpr int kScriptArrayElementsOffset = 32;
constexpr int kScriptStringLengthOffset = 16;
constexpr int kScriptStringCharsOffset = 20;
constexpr int kScriptListItemsOffset = 16;
constexpr int kScriptListSizeOffset = 24;
constexpr int kScriptListVersionOffset = 28;
constexpr int kScriptNativeRecordPtrOffset = 16;

// Low four bits of a public field's flags.
bool IsPublicFieldAccess(uint32_t fieldFlags);

// ---- Start-up and process-wide records ---------------------------------------
// Settings kept for the script code's environment; set before start.
void SetScriptUnhandledExceptionPolicy(int32_t policy);
void SetScriptCommandLineArguments(int32_t count, const char* const* arguments);
// Folders are kept as given; code is never loaded from them.
void SetScriptConfigDirectory(const char* path);
void SetScriptDataDirectory(const char* path);
// Starts the runtime with its root domain and hands the runtime's thread
// attach/detach to Core's attachment table. Null when the start failed.
ScriptDomain StartScriptingRuntime(const char* rootDomainName);
// Stops the runtime so that the next start begins from nothing (images,
// classes, internal calls and handles forgotten) and takes the thread calls
// back from Core's attachment table. The engine's shutdown runs it, after the
// objects that hold script objects are gone. Internal calls registered before
// a start are forgotten too.
void StopScriptingRuntime();
// Counts the runtime's starts in this process; a change means classes and
// type objects of the earlier start are gone (their addresses may be reused).
uint32_t ScriptRuntimeStartCount();
// Changes whenever a script class is made or gains a method or a parent (and
// at each start and stop): methods found by name and memoized are stale once
// it does.
uint32_t ScriptMetadataVersion();
bool IsScriptingRuntimeStarted();
ScriptDomain ScriptRuntimeDomain();
ScriptImage ScriptRuntimeCorlib();
// Selects a compiled-in image by the file name at the end of the path; never
// reads a file. Null when there is no such image.
ScriptImage OpenScriptImage(const char* assemblyPath);
// Declares a compiled-in image by file name with the function that registers
// its classes on first open (the runtime keeps the first declaration).
typedef void (*ScriptImageRegistration)(ScriptImage image);
void DeclareScriptImage(const char* fileName, ScriptImageRegistration registration);
const char* ScriptImageName(ScriptImage image);
// The engine's script assembly (where "OrvelException" lives); set by the
// runtime start-up.
void SetEngineScriptImage(ScriptImage image);
ScriptImage GetEngineScriptImage();

// Internal calls: registration under the full name with the body's
// signature; lookup by name, checked against the signature the caller
// expects (a mismatch logs and gives null).
void AddScriptInternalCall(const char* name, Durnex::InternalCallBody body);
Durnex::InternalCallBody FindScriptInternalCall(const char* name);
const void* ResolveScriptInternalCall(const char* name, const Durnex::NativeSignature* expectedSignature);

// ---- Classes and types ----------------------------------------------------
ScriptClass GetScriptClassFromTypeObject(ScriptingObjectPtr typeObject);
const char* ScriptClassName(ScriptClass klass);
const char* ScriptClassNamespace(ScriptClass klass);
ScriptClass ScriptClassParent(ScriptClass klass);
ScriptImage ScriptClassImage(ScriptClass klass);
const char* ScriptClassAssemblyName(ScriptClass klass);
ScriptType ScriptClassType(ScriptClass klass);
ScriptClass ScriptClassOfType(ScriptType type);
ScriptClass ScriptTypeClassOrElementClass(ScriptType type);
int32_t ScriptTypeKind(ScriptType type);
// The caller frees the text with FreeScriptTypeName.
char* ScriptTypeName(ScriptType type);
void FreeScriptTypeName(char* name);
// The type name as an engine string; "" for null.
EngineString ScriptTypeNameString(ScriptType type);
ScriptingObjectPtr ScriptClassTypeObject(ScriptClass klass);
uint32_t ScriptClassFlags(ScriptClass klass);
bool ScriptClassIsAbstract(ScriptClass klass);
bool ScriptClassIsInterface(ScriptClass klass);
bool ScriptClassIsValueType(ScriptClass klass);
bool ScriptClassIsEnum(ScriptClass klass);
bool ScriptClassIsGenericDefinition(ScriptClass klass);
ScriptType ScriptEnumBaseType(ScriptClass klass);
int32_t ScriptClassInstanceSize(ScriptClass klass);
int32_t ScriptClassArrayElementSize(ScriptClass klass);
ScriptClass ScriptArrayClass(ScriptClass elementClass, int32_t rank);
int32_t ScriptArrayClassElementSize(ScriptClass arrayClass);
bool ScriptClassDerivesFrom(ScriptClass klass, ScriptClass base);
// The interface the class, one of its bases or one of their interfaces
// implements whose name ("IName") or full name ("Space.IName") is `name`;
// null when none.
ScriptClass FindImplementedInterfaceNamed(ScriptClass klass, const char* name);
bool ScriptClassHasAttribute(ScriptClass klass, ScriptClass attributeClass);
// The attribute objects the class declares itself (not its bases'), in
// declaration order; null outside 0 to count - 1.
int32_t ScriptClassAttributeCount(ScriptClass klass);
ScriptingObjectPtr ScriptClassAttributeAt(ScriptClass klass, int32_t index);
ScriptClass FindScriptClassInImage(ScriptImage image, const char* nameSpace, const char* name);
bool IsCorlibGenericList(ScriptClass klass);
ScriptField GenericListItemsField(ScriptClass klass);

// ---- Methods and fields -----------------------------------------------------
ScriptMethodRef FindScriptMethodInClass(ScriptClass klass, const char* name, int32_t parameterCount, int32_t flags);
void CollectScriptMethods(ScriptClass klass, std::vector<ScriptMethodRef>& methods);
const char* ScriptMethodName(ScriptMethodRef method);
int32_t ScriptMethodParamCount(ScriptMethodRef method);
ScriptType ScriptMethodParamType(ScriptMethodRef method, int32_t index);
ScriptType ScriptMethodReturnType(ScriptMethodRef method);
ScriptClass ScriptMethodClass(ScriptMethodRef method);
bool ScriptMethodIsInstance(ScriptMethodRef method);
bool ScriptMethodHasAttribute(ScriptMethodRef method, ScriptClass attributeClass);
ScriptMethodRef ScriptObjectVirtualMethod(ScriptingObjectPtr object, ScriptMethodRef method);
void CollectScriptFields(ScriptClass klass, std::vector<ScriptField>& fields);
ScriptField FindScriptField(ScriptClass klass, const char* name);
const char* ScriptFieldName(ScriptField field);
uint32_t ScriptFieldFlags(ScriptField field);
ScriptClass ScriptFieldClass(ScriptField field);
// Bytes from the object start, header included; -1 for null or static.
int32_t ScriptFieldOffset(ScriptField field);
ScriptType ScriptFieldType(ScriptField field);
bool ScriptFieldHasAttribute(ScriptField field, ScriptClass attributeClass);
// "Unsupported enum type ..." for the caller to log.
EngineString FormatUnsupportedEnumTypeMessage(ScriptField field);

// Forwards used by the small containers: the same answers as above under
// the names those callers use.
int32_t GetScriptMethodParameterCount(ScriptMethodRef method);
ScriptClass GetScriptObjectClass(ScriptingObjectPtr object);
// Null beyond the parameter count.
ScriptType GetScriptMethodParameterType(ScriptMethodRef method, int32_t index);

// ---- Objects, strings and arrays -----------------------------------------------
// Zero-filled, static constructor run first; null when it raised.
ScriptingObjectPtr NewScriptObject(ScriptClass klass);
// An object of the script class of the engine class id or of its nearest
// mapped base; null when nothing is mapped.
ScriptingObjectPtr NewScriptObjectForClassId(int32_t classId);
// The class table NewScriptObjectForClassId reads; the script manager owns
// its contents and installs its lookup here.
typedef ScriptClass (*ScriptClassForClassIdFunction)(int32_t classId);
void SetScriptClassForClassIdLookup(ScriptClassForClassIdFunction lookup);
void RunScriptObjectConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
// An exception is logged as a script exception without context.
void RunDefaultConstructorLogged(ScriptingObjectPtr object);
ScriptClass ScriptObjectClass(ScriptingObjectPtr object);
// A boxed copy of a value of a value class (null when it cannot be made).
ScriptingObjectPtr BoxScriptValue(ScriptClass valueClass, const void* value);
// True for an object of the class or of one derived from it (null is none).
bool ScriptObjectIsInstanceOf(ScriptingObjectPtr object, ScriptClass klass);
EngineString ScriptStringToUtf8(ScriptingStringPtr string);
// A script text for a message that quotes it: engine messages are C strings,
// so each NUL it holds is written as the two characters "\0".
inline std::string ScriptTextWithNulsShown(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size() + 8);
    for (const char c : text)
    {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}
// A string of ASCII text up to its first NUL (all of it when none), with
// 'A'-'Z' lowered, written to `out` in one pass; false (nothing promised in
// `out`) when a character before that NUL is not ASCII or the text does not
// fit. Null and empty strings give an empty text.
bool LowerAsciiScriptString(ScriptingStringPtr string, char* out, size_t capacity, size_t& outLength);
// A script string's UTF-8 text for the length of a native call, without a
// heap block: short texts (names of inputs, tags, layers) are converted into
// the object itself, longer ones onto the thread's temporary stack.
class ScopedScriptStringUtf8
{
public:
    explicit ScopedScriptStringUtf8(ScriptingStringPtr string);
    ~ScopedScriptStringUtf8();
    ScopedScriptStringUtf8(const ScopedScriptStringUtf8&) = delete;
    ScopedScriptStringUtf8& operator=(const ScopedScriptStringUtf8&) = delete;

    std::string_view View() const { return std::string_view(m_Text, m_Size); }
    // The text ended by a NUL (read as a C string it ends at the first NUL
    // it holds).
    const char* CString() const { return m_Text; }

private:
    static constexpr size_t kInlineBytes = 128;
    char m_Inline[kInlineBytes];
    char* m_Text = m_Inline;
    size_t m_Size = 0;
};
// A text longer than a script string holds raises the runtime's
// out-of-memory exception.
ScriptingStringPtr NewScriptString(const char* utf8);
ScriptingStringPtr NewScriptStringWithLength(const char* utf8, int32_t byteCount);
// A string of UTF-16 units as they stand, lone surrogates included.
ScriptingStringPtr NewScriptStringFromUtf16(const char16_t* units, int32_t unitCount);
// A negative length raises the runtime's overflow exception.
ScriptingArrayPtr NewScriptArray(ScriptClass elementClass, int32_t length);
// For a caller that writes every element at once: plain-data elements are
// left unzeroed (a copy of engine data into a new array pays one pass).
ScriptingArrayPtr NewScriptArrayToFill(ScriptClass elementClass, int32_t length);
int32_t ScriptArrayLength(ScriptingArrayPtr array);
// No bounds test: callers keep the index in range. Null for a null array.
void* ScriptArrayElementAddress(ScriptingArrayPtr array, int32_t index, int32_t elementSize);
void SetScriptArrayRef(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value);
ScriptingObjectPtr GetScriptArrayRef(ScriptingArrayPtr array, int32_t index);

// ---- Calls -----------------------------------------------------------------
// Without conversion `arguments` holds one pointer per parameter (the value's
// address, or the reference itself); with conversion each entry is an object
// whose value parameters are unboxed. `count` must equal the parameter count.
// The result (boxed for values), or null with the exception in the slot.
ScriptingObjectPtr InvokeScriptMethod(ScriptMethodRef method, void* target, void** arguments, int32_t count,
                                      ScriptingExceptionPtr* exception, bool convertArguments);
// The per-frame form: a method known to take no parameters, on its target.
ScriptingObjectPtr InvokeParameterlessScriptMethod(ScriptMethodRef method, ScriptingObjectPtr target,
                                                   ScriptingExceptionPtr* exception);
// For a caller that makes the same parameterless call every frame: the
// runtime's invoker it may call itself (catching everything, see
// Durnex::CaughtInvokeException), null when the call must go through the
// runtime's checks. Holds while the method and the target live.
Durnex::Invoker DirectScriptInvoker(const Durnex::Method* method, ScriptingObjectPtr target);
// For a caller that makes the same static call many times: whether it may
// go straight to the method's code (its class constructor has run, which
// holds from then on while the method lives) with CallScriptMethodDirectly.
bool CanCallStaticScriptMethodDirectly(ScriptMethodRef method);
// A call without the runtime's checks, for a method the question above
// answered true for; `arguments` as InvokeScriptMethod's without conversion,
// one per parameter. The exception lands in the slot.
ScriptingObjectPtr CallScriptMethodDirectly(ScriptMethodRef method, void* target, void** arguments,
                                            ScriptingExceptionPtr* exception);

// ---- Exceptions ---------------------------------------------------------------
// Raise a script exception with a printf-style message cut to 5119 bytes;
// none of them returns. Only for native code that script code called.
[[noreturn]] void ThrowScriptException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void ThrowOrvelException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void ThrowNullReferenceForObject(ScriptingObjectPtr object);
// The pointer when not null; else raises the null-reference exception "(null)".
void* RequireNonNull(void* pointer);
template<class T>
T* RequireNonNull(T* pointer)
{
    return static_cast<T*>(RequireNonNull(static_cast<void*>(pointer)));
}
// Raises an exception object; null raises the null-reference exception.
[[noreturn]] void RaiseScriptException(ScriptingExceptionPtr exception);
// The message of an exception object; "" for null.
EngineString ScriptExceptionMessage(ScriptingExceptionPtr exception);

// ---- Handles and the collector ------------------------------------------------
// NewPinnedObjectHandle and FreeObjectHandle come with ScriptingObjectBridge.h.
ScriptingObjectPtr ObjectHandleTarget(ScriptObjectHandle handle);
// A full collection of the script heap; nothing while no script runtime runs.
void CollectScriptGarbage();
// Runs the finalizers the collector queued since the last call (on the
// runtime's main thread; elsewhere, or without a runtime, nothing); how many.
int32_t RunQueuedScriptFinalizers();
// Collector memory for plain engine data a script object owns through a
// pointer field, which must hold no script pointer: zero-filled, it goes with
// the object and nothing runs then. Null when it cannot be had.
void* AllocateScriptOwnedData(size_t size);
// True for memory AllocateScriptOwnedData handed out (its start).
bool IsScriptOwnedData(const void* memory);
// For an object of a class finalized on request, once it owns native memory
// (a class registered FinalizedOnRequest): its finalizer runs after it is
// unreachable. Asking again changes nothing.
void RegisterScriptFinalizer(ScriptingObjectPtr object);

// ---- Threads ----------------------------------------------------------------
ScriptThread AttachThreadToScriptRuntime(ScriptDomain domain);
void DetachThreadFromScriptRuntime(ScriptThread thread);
// Null when the calling thread is not attached.
ScriptThread CurrentScriptThread();

// ---- Reachability ---------------------------------------------------------------
namespace Durnex
{
struct ReachabilityPass;
}
typedef Durnex::ReachabilityPass ScriptReachabilityPass;
typedef void (*ScriptReachabilityReport)(ScriptingObjectPtr* objects, int32_t count, void* userData);
typedef void (*ScriptWorldCallback)();
ScriptReachabilityPass* BeginScriptReachability(ScriptClass filterClass, int32_t batchCapacity, ScriptReachabilityReport report,
                                                void* userData, ScriptWorldCallback onStop, ScriptWorldCallback onRestart);
void ScriptReachabilityFromRoot(ScriptReachabilityPass* pass, ScriptingObjectPtr root);
void ScriptReachabilityFromStatics(ScriptReachabilityPass* pass);
void EndScriptReachability(ScriptReachabilityPass* pass);
