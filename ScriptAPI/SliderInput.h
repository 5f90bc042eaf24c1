#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/Rect.h"

namespace OrvelEngine
{
// OrvelEngine.SliderDragState: where the pointer and the value were when a
// slider's drag began; kept per slider id in the GUI's state store.
class SliderDragState : public System::Object
{
public:
    float grabPosition;
    float grabValue;
    bool dragging;
};

// OrvelEngine.SliderInput: one slider call: its rect, value and range,
// its two styles and direction. Made on the caller's stack for the call.
// The range may run backwards (start > end); `size` is the thumb's extent
// in value units (0 for a plain slider).
struct SliderInput
{
    Rect rect;
    float value;
    float size;
    float start;
    float end;
    Ref<GUIStyle> trackStyle;
    Ref<GUIStyle> thumbStyle;
    bool horizontal;
    int32_t controlId;

    // The new value after the current event.
    float Handle();
    // The same for a control that already knows the event's type as this
    // slider's id sees it.
    float HandleAs(EventType type);

    // The value kept inside the range, less the thumb's size at the top.
    float Clamp(float v) const;
    // The thumb where the clamped value puts it.
    Rect ThumbRect() const;
    // The thumb grown to at least 12 pixels each way about its centre.
    Rect HitRect() const;

private:
    // What the thumb's place is made of: the track's padding and the
    // thumb's length, read from the styles once per calculation.
    struct Geometry
    {
        float left;
        float top;
        float horizontalPadding;
        float verticalPadding;
        float thumbLength;
    };

    Geometry ReadGeometry() const;
    Rect ThumbRectIn(const Geometry& geometry) const;
    float PixelsPerValueIn(const Geometry& geometry) const;

    float Press();
    float Drag();
    float Release();
    float Paint();

    bool IsEmpty() const { return start == end; }
    float ThumbLength() const;
    float PixelsPerValue() const;
    float PointerOffset() const;
    float ValueUnderPointer() const;
    int32_t PointerSide() const;
    float PageStepValue() const;
    bool PagingAllowed() const;
    void BeginDrag(float grabbedValue) const;
    Ref<SliderDragState> DragState() const;
};

void RegisterSliderClasses(Durnex::Image* image);
} // namespace OrvelEngine
