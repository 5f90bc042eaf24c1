#include "Runtime/Durnex/ScriptInvoke.h"
#include <cstdlib>
#include <cstring>
#include <string_view>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/DurnexBehaviour.h"

namespace
{
// The smallest repeat rate: below it a repetition could not move the due
// time on and would run in every pass.
constexpr float kSmallestRepeatRate = 0.00001F;

// Null for a name holding a NUL: no method name holds one, so such a name
// schedules and cancels nothing (read as a C string it would name the method
// its text before the NUL names).
char* CopyName(ScriptingStringPtr methodName)
{
    const EngineString utf8 = methodName != nullptr ? ScriptStringToUtf8(methodName) : EngineString();
    if (std::string_view(utf8.c_str(), utf8.size()).find('\0') != std::string_view::npos)
        return nullptr;
    char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}

void FreeName(void* name)
{
    std::free(name);
}

int NameEquals(void* queuedName, void* wantedName)
{
    return std::strcmp(static_cast<const char*>(queuedName), static_cast<const char*>(wantedName)) == 0 ? 1 : 0;
}
} // namespace

void ScheduleInvoke(DurnexBehaviour* behaviour, ScriptingStringPtr methodName, float time, float repeatRate)
{
    // Written so that NaN is refused too.
    if (repeatRate != 0.0F && !(repeatRate > kSmallestRepeatRate))
        ThrowOrvelException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
        return;
    char* name = CopyName(methodName);
    if (name == nullptr)
        return;
    const InstanceID object = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    manager->ScheduleDelayedCall(&InvokeDelayedCallback, object, name, &FreeName, RunAfterFixedStep | RunAfterUpdate, time,
                                 repeatRate);
}

void CancelInvoke(DurnexBehaviour* behaviour, ScriptingStringPtr methodName)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr || behaviour == nullptr)
        return;
    char* name = CopyName(methodName);
    if (name == nullptr)
        return;
    manager->CancelCalls(behaviour->GetInstanceID(), &InvokeDelayedCallback, &NameEquals, name);
    FreeName(name);
}

void InvokeDelayedCallback(Object* object, void* methodName)
{
    DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(object);
    if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
        return;
    // A missing method is silently nothing; the schedule stays either way.
    behaviour->CallMethodByNameNoArgs(static_cast<const char*>(methodName));
}
