#pragma once
#include <algorithm>
#include <vector>
#include "Runtime/Camera/RenderObjectList.h"

// The draw order the forward and vertex-lit loops share: sorting layer,
// sorting order and queue first, then for opaque objects the first pass and
// the loop's own state order before the distance (near first), and for
// transparent ones the distance (far first) before the first pass and the
// state order; the object index settles the rest. Each loop gives its own
// state order, which is where they differ.
namespace PassEntryOrder
{
// Negative when a comes first, positive when b does, 0 when undecided.
template<class T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

inline int Compare(float a, float b)
{
    return SortDistanceLess(a, b) ? -1 : (SortDistanceLess(b, a) ? 1 : 0);
}

inline int CompareSortingPrefix(const RenderObject& a, const RenderObject& b)
{
    if (int c = Compare(a.SortingLayerValue(), b.SortingLayerValue()))
        return c;
    if (int c = Compare(a.SortingOrder(), b.SortingOrder()))
        return c;
    return Compare(a.queue, b.queue);
}

template<class Entry>
int CompareFirstPass(const Entry& a, const Entry& b)
{
    return Compare(a.IsFirstPass() ? 0 : 1, b.IsFirstPass() ? 0 : 1);
}

// stateTail(a, b, ea, eb) compares two objects' draw state as the loop orders it.
template<class Entry, class StateTail>
bool OpaqueLess(const RenderObjectList& objects, const Entry& ea, const Entry& eb, StateTail stateTail)
{
    const RenderObject& a = objects[static_cast<size_t>(ea.objectIndex)];
    const RenderObject& b = objects[static_cast<size_t>(eb.objectIndex)];
    int c = CompareSortingPrefix(a, b);
    if (c == 0)
        c = CompareFirstPass(ea, eb);
    if (c == 0)
        c = stateTail(a, b, ea, eb);
    if (c == 0)
        c = Compare(b.sortDistance, a.sortDistance);
    if (c == 0)
        c = Compare(b.distanceSortingOrder, a.distanceSortingOrder);
    if (c == 0)
        c = Compare(ea.objectIndex, eb.objectIndex);
    return c < 0;
}

template<class Entry, class StateTail>
bool TransparentLess(const RenderObjectList& objects, const Entry& ea, const Entry& eb, StateTail stateTail)
{
    const RenderObject& a = objects[static_cast<size_t>(ea.objectIndex)];
    const RenderObject& b = objects[static_cast<size_t>(eb.objectIndex)];
    int c = CompareSortingPrefix(a, b);
    if (c == 0)
        c = Compare(a.sortDistance, b.sortDistance);
    if (c == 0)
        c = Compare(a.distanceSortingOrder, b.distanceSortingOrder);
    if (c == 0)
        c = CompareFirstPass(ea, eb);
    if (c == 0)
        c = stateTail(a, b, ea, eb);
    if (c == 0)
        c = Compare(ea.objectIndex, eb.objectIndex);
    return c < 0;
}

template<class Entry, class StateTail>
void Sort(const RenderObjectList& objects, std::vector<Entry>& entries, bool opaque, StateTail stateTail)
{
    if (opaque)
        std::sort(entries.begin(), entries.end(),
                  [&](const Entry& a, const Entry& b) { return OpaqueLess(objects, a, b, stateTail); });
    else
        std::sort(entries.begin(), entries.end(),
                  [&](const Entry& a, const Entry& b) { return TransparentLess(objects, a, b, stateTail); });
}
} // namespace PassEntryOrder
