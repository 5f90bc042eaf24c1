#pragma once
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
// OrvelEngine.ScrollViewRecord: a scroll view's frame, the part of its
// content in view, the content and the scroll, kept per scroll-view id in
// the GUI's state store. A wheel scroll sets `pendingApply`: the next open
// of the view takes `offset` over the caller's scroll position.
class ScrollViewRecord : public System::Object
{
public:
    Rect frameRect;
    Rect visibleRect;
    Rect contentRect;
    Vector2 offset;
    bool pendingApply;
};

void RegisterScrollViewRecordClass(Durnex::Image* image);
} // namespace OrvelEngine
