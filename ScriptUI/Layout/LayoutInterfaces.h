#pragma once
#include "ScriptUI/Layout/ILayoutSizeSource.h"

// The other four interfaces of the layout. A driver sets rect transforms
// when the layout is applied, horizontal first; a self driver sets its own
// rect (the fitters) and runs before the other drivers of its object; a group
// driver sets its children's rects (the groups), and marks the rects that
// can be layout roots; an exclusion can take its object out of its parent
// group's layout.
namespace ScriptUI
{
class ILayoutDriver
{
public:
    virtual ~ILayoutDriver() = default;
    virtual void ApplyHorizontalLayout() = 0;
    virtual void ApplyVerticalLayout() = 0;
};

class ILayoutSelfDriver : public ILayoutDriver
{
};

class ILayoutGroupDriver : public ILayoutDriver
{
};

class ILayoutExclusion
{
public:
    virtual ~ILayoutExclusion() = default;
    virtual bool GetIgnoreLayout() = 0;
};

// The five interfaces' script classes, the size source first.
void RegisterLayoutInterfaces(Durnex::Image* image);
} // namespace ScriptUI
