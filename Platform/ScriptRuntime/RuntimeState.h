#pragma once
// Private: process-wide state of the runtime and the core library's classes.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/MetadataRecords.h"

namespace Durnex
{
// The core library classes the runtime itself needs.
struct CorlibClasses
{
    Class* object = nullptr;
    Class* valueType = nullptr;
    Class* enumClass = nullptr;
    Class* voidClass = nullptr;
    Class* boolean = nullptr;
    Class* charClass = nullptr;
    Class* sbyte = nullptr;
    Class* byte = nullptr;
    Class* int16 = nullptr;
    Class* uint16 = nullptr;
    Class* int32 = nullptr;
    Class* uint32 = nullptr;
    Class* int64 = nullptr;
    Class* uint64 = nullptr;
    Class* single = nullptr;
    Class* doubleClass = nullptr;
    Class* intPtr = nullptr;
    Class* string = nullptr;
    Class* array = nullptr;
    Class* type = nullptr;
    Class* methodInfo = nullptr;
    Class* attribute = nullptr;
    Class* delegate = nullptr;
    Class* multicastDelegate = nullptr;
    Class* iEnumerator = nullptr;
    Class* iDisposable = nullptr;
    Class* listDefinition = nullptr;
    Class* dictionaryDefinition = nullptr;

    Class* exception = nullptr;
    Class* nullReference = nullptr;
    Class* indexOutOfRange = nullptr;
    Class* invalidCast = nullptr;
    Class* argument = nullptr;
    Class* argumentNull = nullptr;
    Class* argumentOutOfRange = nullptr;
    Class* overflow = nullptr;
    Class* divideByZero = nullptr;
    Class* invalidOperation = nullptr;
    Class* notSupported = nullptr;
    Class* format = nullptr;
    Class* outOfMemory = nullptr;
    Class* executionEngine = nullptr;
    Class* typeInitialization = nullptr;
    Class* typeLoad = nullptr;
    Class* targetParameterCount = nullptr;
    Class* targetInvocation = nullptr;
    Class* security = nullptr;
    Class* keyNotFound = nullptr;

    // Raised when the heap is exhausted, made before it can be.
    System::Exception* outOfMemoryInstance = nullptr;
};

struct RuntimeState
{
    // Guards images, class creation, array classes and generic instances.
    std::recursive_mutex registryMutex;
    bool started = false;
    Domain* domain = nullptr;
    // The domain's script object (System.AppDomain), made on first use.
    System::Object* domainObject = nullptr;
    Image* corlib = nullptr;
    std::vector<Image*> images; // every declared image
    CorlibClasses classes;
    // The C++ types' class slots bound to a class, and the enumeration values
    // kept for literal fields: both belong to this start of the runtime.
    std::vector<std::atomic<Class*>*> boundSlots;
    std::vector<void*> keptValues;
    std::thread::id mainThread;

    int32_t unhandledExceptionPolicy = 0;
    std::vector<std::string> arguments;
    std::string configDirectory;
    std::string dataDirectory;
};

RuntimeState& Runtime();
inline const CorlibClasses& Defaults() { return Runtime().classes; }

// Registers the core library's classes (the image's registration function).
void RegisterCorlibClasses(Image* corlib);
} // namespace Durnex
