/*
 * Exposes a scroll view's stored state to the script runtime as plain data: the rectangles, scroll
 * offset and pending flag are registered by name, with no constructor or methods.
 */
#include "ScriptAPI/ScrollViewRecord.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterScrollViewRecordClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<ScrollViewRecord>(image, "OrvelEngine", "ScrollViewRecord")
        .Field("frameRect", &ScrollViewRecord::frameRect)
        .Field("visibleRect", &ScrollViewRecord::visibleRect)
        .Field("contentRect", &ScrollViewRecord::contentRect)
        .Field("offset", &ScrollViewRecord::offset)
        .Field("pendingApply", &ScrollViewRecord::pendingApply)
        .Build();
}
} // namespace OrvelEngine
