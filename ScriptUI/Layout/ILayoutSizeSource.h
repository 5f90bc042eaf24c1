#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

// OrvelEngine.UI.ILayoutSizeSource: what a component of a rect tells the
// layout about the size it wants. The two compute calls come first,
// horizontal before vertical, so a source can work its sizes out before it
// is asked; a negative size means the source has no value for it.
namespace ScriptUI
{
class ILayoutSizeSource
{
public:
    virtual ~ILayoutSizeSource() = default;
    virtual void ComputeHorizontalInput() = 0;
    virtual void ComputeVerticalInput() = 0;
    virtual float GetMinWidth() = 0;
    virtual float GetPreferredWidth() = 0;
    virtual float GetFlexibleWidth() = 0;
    virtual float GetMinHeight() = 0;
    virtual float GetPreferredHeight() = 0;
    virtual float GetFlexibleHeight() = 0;
    virtual int32_t GetLayoutPriority() = 0;
};

// The interface's script class, in slot order.
Durnex::Class* RegisterLayoutSizeSourceInterface(Durnex::Image* image);
} // namespace ScriptUI
