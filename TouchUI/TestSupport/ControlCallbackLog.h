#pragma once
// Counts the calls of a control's change or input callback list, and
// records the order in which the change callbacks of several controls ran.
#include <vector>
#include "TouchUI/Input/ControlDelegates.h"
#include "TouchUI/Input/IUIObject.h"

namespace kit_test
{
struct CallbackLog
{
    int changes = 0;
    int inputs = 0;
    std::vector<InputEvent> inputKinds;
    static void Changed(void* self, IUIObject*) { ++static_cast<CallbackLog*>(self)->changes; }
    static void Input(void* self, POINTER_INFO& ptr)
    {
        ++static_cast<CallbackLog*>(self)->inputs;
        static_cast<CallbackLog*>(self)->inputKinds.push_back(ptr.eventKind);
    }
    ChangeDelegate::Entry ChangeEntry() { return {this, &CallbackLog::Changed}; }
    InputDelegate::Entry InputEntry() { return {this, &CallbackLog::Input}; }
};

struct ChangeOrder
{
    std::vector<IUIObject*> seen;
    static void Heard(void* self, IUIObject* who) { static_cast<ChangeOrder*>(self)->seen.push_back(who); }
    ChangeDelegate::Entry Entry() { return {this, &ChangeOrder::Heard}; }
};
} // namespace kit_test
