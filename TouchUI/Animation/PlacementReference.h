#pragma once
// What a screen placement's x and y are measured from. Screen coordinates
// have their origin at the bottom left with y upward, so a ScreenTop
// placement normally has a negative y and a ScreenRight one a negative x.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"

class ScreenPlacement;

enum class HorizontalReference : int32_t
{
    NoChange = 0,     // keep the object's current screen x
    ScreenLeft = 1,   // x from the left edge
    ScreenRight = 2,  // x added to the screen width
    ScreenCenter = 3, // x added to half the width
    Object = 4,       // x added to the reference object's screen x
};

enum class VerticalReference : int32_t
{
    NoChange = 0,
    ScreenTop = 1,    // y added to the screen height
    ScreenBottom = 2, // y from the bottom edge
    ScreenCenter = 3,
    Object = 4,
};

// Stored with its placement's scene as a plain serializable record: the two
// alignments only. The owning placement is fixed when the placement makes
// its own record; a loaded record has none until then.
class PlacementReference : public System::Object
{
public:
    HorizontalReference horizontal;
    VerticalReference vertical;

    // Both alignments at their defaults (ScreenLeft, ScreenTop); no owner.
    void ctor()
    {
        horizontal = HorizontalReference::ScreenLeft;
        vertical = VerticalReference::ScreenTop;
    }
    // A record owned by `owner`, with the two alignments of `source` (when
    // there is one).
    static Durnex::Ref<PlacementReference> Make(ScreenPlacement* owner, const PlacementReference* source = nullptr)
    {
        Durnex::Ref<PlacementReference> made = Durnex::New<PlacementReference>();
        made->m_Script = owner;
        made->Copy(source);
        return made;
    }

    // The placement the record belongs to, fixed at construction.
    ScreenPlacement* get_script() const { return m_Script; }
    void set_script(ScreenPlacement*) {}

    bool Equals(const PlacementReference* other) const
    {
        return other != nullptr && other->horizontal == horizontal && other->vertical == vertical;
    }
    void Copy(const PlacementReference* source)
    {
        if (source == nullptr)
            return;
        horizontal = source->horizontal;
        vertical = source->vertical;
    }

private:
    // Not a field: the owner link is never stored.
    ScreenPlacement* m_Script;
};
