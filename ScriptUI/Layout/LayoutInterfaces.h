#pragma once
#include <cstddef>
#include <cstdint>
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

// The interface I of a component found by its script interface, or null.
// The layout asks this of every component of every rect it visits, so the
// answer of dynamic_cast is remembered by the object's virtual table, which
// names its complete type: a complete type's base parts sit at fixed
// offsets. Main thread only, as the layout is.
template<class I>
I* LayoutInterfaceOf(System::Object* object)
{
    struct Entry
    {
        const void* table;
        ptrdiff_t offset; // kNone: the type does not implement I
    };
    constexpr ptrdiff_t kNone = PTRDIFF_MIN;
    constexpr size_t kEntries = 64;
    static Entry s_Entries[kEntries];
    if (object == nullptr)
        return nullptr;
    const void* table = *reinterpret_cast<const void* const*>(object);
    Entry& entry = s_Entries[(reinterpret_cast<uintptr_t>(table) >> 4) % kEntries];
    if (entry.table != table)
    {
        I* found = dynamic_cast<I*>(object);
        entry.table = table;
        entry.offset = found != nullptr ? reinterpret_cast<char*>(found) - reinterpret_cast<char*>(object) : kNone;
    }
    return entry.offset == kNone ? nullptr : reinterpret_cast<I*>(reinterpret_cast<char*>(object) + entry.offset);
}

// The five interfaces' script classes, the size source first.
void RegisterLayoutInterfaces(Durnex::Image* image);
} // namespace ScriptUI
