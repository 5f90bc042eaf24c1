#pragma once
// The callbacks every control and panel keeps: told of the pointer events
// it receives (all callbacks of one list share one record), and told when
// it acts or its value changes.
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Input/KitCallbackList.h"

typedef KitCallbackList<POINTER_INFO&> InputDelegate;
typedef KitCallbackList<IUIObject*> ChangeDelegate;
