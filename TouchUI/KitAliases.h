#pragma once
// The kit's second names: the classes are named once, after the description
// that specifies them; names other descriptions use are kept here.
//
// | other name        | the kit's class        |
// |-------------------|------------------------|
// | PointerInfo       | POINTER_INFO           |
// | UIInputEvent      | InputEvent             |
#include "TouchUI/Input/PointerInfo.h"

using PointerInfo = POINTER_INFO;
using UIInputEvent = InputEvent;
