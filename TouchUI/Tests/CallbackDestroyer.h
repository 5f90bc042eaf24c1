#pragma once
// A receiver of a control's callbacks that destroys a game object at once,
// from the input callback on one event kind or from a change callback, and
// counts what it still hears afterwards. Once the object is gone it keeps no
// pointer to it, so a test never touches a destroyed control through it.
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/ControlDelegates.h"
#include "TouchUI/Input/PointerInfo.h"

namespace kit_test
{
struct CallbackDestroyer
{
    OrvelEngine::GameObject* owner = nullptr;
    // The input event that destroys, unless a change callback does.
    InputEvent onInput = InputEvent::Tap;
    bool onChange = false;
    int changes = 0;
    int inputsAfter = 0;
    int changesAfter = 0;

    void DestroyNow()
    {
        OrvelEngine::GameObject* gone = owner;
        owner = nullptr;
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(gone));
    }
    static void Heard(void* self, POINTER_INFO& ptr)
    {
        auto* me = static_cast<CallbackDestroyer*>(self);
        if (me->owner == nullptr)
            ++me->inputsAfter;
        else if (!me->onChange && ptr.eventKind == me->onInput)
            me->DestroyNow();
    }
    static void Changed(void* self, IUIObject*)
    {
        auto* me = static_cast<CallbackDestroyer*>(self);
        ++me->changes;
        if (me->owner == nullptr)
            ++me->changesAfter;
        else if (me->onChange)
            me->DestroyNow();
    }
    InputDelegate::Entry InputEntry() { return {this, &CallbackDestroyer::Heard}; }
    ChangeDelegate::Entry ChangeEntry() { return {this, &CallbackDestroyer::Changed}; }
};
} // namespace kit_test
