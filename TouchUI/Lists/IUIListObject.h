#pragma once
// What a scroll list asks of its items beyond being a control: their two
// edge offsets, visibility and clipping, their place in the list, text,
// selection and camera. The list never looks inside an item; it reads the
// item's transform and object through the control interface.
#include <cstdint>
#include <string>
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Sprites/SpriteGeometry.h"
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class Camera;
}
class BitmapText;
class ScrollList;

class IUIListObject : public IUIObject
{
public:
    // A container of other controls is cloned whole when made from a prefab.
    virtual bool IsContainer() = 0;
    virtual void ComputeEdges() = 0;
    // Offsets of the item's corners from its origin, in its local units.
    virtual OrvelEngine::Vector2 GetTopLeftExtent() = 0;
    virtual OrvelEngine::Vector2 GetBottomRightExtent() = 0;
    virtual void Hide(bool hide) = 0;
    // False for an item the list deactivates instead of hiding its quads.
    virtual bool IsBatched() = 0;
    virtual Rect3D GetClipRect() = 0;
    virtual void SetClipRect(Rect3D rect) = 0;
    virtual bool IsClipped() = 0;
    virtual void SetClipped(bool value) = 0;
    virtual void RemoveClipping() = 0;
    virtual void UpdateCollider() = 0;
    virtual void SetList(ScrollList* list) = 0;
    virtual ScrollList* GetList() = 0;
    virtual int32_t GetIndex() = 0;
    virtual void SetIndex(int32_t index) = 0;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual BitmapText* GetTextMesh() = 0;
    virtual bool IsSelected() = 0;
    virtual void SetSelected(bool value) = 0;
    // Releases the item's sprites and text before its object is destroyed.
    virtual void Delete() = 0;
    virtual OrvelEngine::Camera* GetViewCamera() = 0;
    virtual void SetViewCamera(OrvelEngine::Camera* camera) = 0;
    virtual void RefreshForCamera() = 0;
};
