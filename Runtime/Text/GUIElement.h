#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"

// A screen-space GUI element: placed by its transform in viewport units,
// drawn over a camera's picture by the camera's GUILayer and found under a
// screen point by its hit test. Abstract: GUIText and GUITexture are the
// kinds. While enabled and active it is in the GUI layer's registry; joining
// and leaving take effect at the next render.
class GUIElement : public Behaviour
{
    ORVEL_OBJECT_CLASS(GUIElement, Behaviour, 133)
    ORVEL_OBJECT_TRANSFERS()
public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    // Draws the element inside the camera's pixel rectangle.
    virtual void DrawElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in screen pixels, y growing upwards.
    virtual Rectf ComputeScreenRect(const Rectf& cameraRect) = 0;
    // Whether the point lies in the screen rectangle (right and top edges
    // outside).
    bool ContainsPoint(const Vector2f& point, const Rectf& cameraRect);
};
