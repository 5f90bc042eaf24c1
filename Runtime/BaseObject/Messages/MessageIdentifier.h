#pragma once
#include <cstdint>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"

class Object;

// One built-in message, declared once as a static record; its constructor
// appends it to the global list of messages. The registry numbers the
// messages at engine start (ids in byte-wise order of the names).
struct MessageIdentifier
{
    enum Options : int32_t
    {
        kSendToScripts = 1,
        kDontNumber = 2,
        kDontSendToDisabledScripts = 4,
    };
    // Special parameter codes (what the data word holds); below them a
    // parameter is the class id of the object passed.
    enum ParameterCode : int32_t
    {
        kNoParameter = 0,
        kIntParameter = 100000,
        kBoolParameter = 100001,
        kFloatParameter = 100002,
        kScriptObjectParameter = 100003,
        kCollisionParameter = 100004,
        kVelocityParameter = 100005,
        // A RootMotionRecord (Messages/RootMotionRecord.h).
        kAnimatorMoveParameter = 100006,
        kCollision2DParameter = 100007,
    };

    MessageIdentifier(const char* name, int32_t options, int32_t parameter = kNoParameter,
                      const char* scriptParameterClassName = nullptr);

    const char* name;
    const char* scriptParameterClassName;
    int32_t messageID;
    int32_t parameter;
    int32_t options;
};

// The argument of every message.
struct MessageData
{
    MessageData() : type(0), data(0), scriptObject(nullptr) {}
    MessageData(int32_t parameterType, intptr_t word) : type(parameterType), data(word), scriptObject(nullptr) {}

    static MessageData FromInt(int32_t value);
    static MessageData FromBool(bool value);
    static MessageData FromFloat(float value);
    // The object pointer with its class id as the type.
    static MessageData FromObject(Object* object, ClassID classId);

    int32_t GetInt() const;
    bool GetBool() const;
    float GetFloat() const;
    template<class T>
    T* GetPointer() const { return reinterpret_cast<T*>(data); }

    int32_t type;
    intptr_t data;
    ScriptingObjectPtr scriptObject;
};

// Handler of one message for one class; forwarder of a class (for any
// message without a handler of its own); can-handle question of a forwarder.
typedef void (*MessageHandler)(Object* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessageFunction)(Object* receiver, int messageID, MessageData& data);
