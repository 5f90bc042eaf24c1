#pragma once
// The row the kit's list tests on the player bench give a scroll list: a
// plain entry on a real object whose transform the list moves under its
// real mover.
#include <string>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/TestSupport/InertControl.h"

namespace kit_player
{
using OrvelEngine::Vector2;

// A list row on a real object of its own, with fixed edge offsets: it
// answers the list's questions and keeps what the list tells it. The rows
// live with the test (the list holds them through their interface).
class ListPlayerRow : public InertControlOf<IUIListObject>
{
public:
    ListPlayerRow(Durnex::Ref<OrvelEngine::GameObject> object, Vector2 topLeft, Vector2 bottomRight)
        : m_Object(object.Get()), m_Transform(object->get_transform().Get()), m_TopLeft(topLeft), m_BottomRight(bottomRight)
    {
    }

    bool IsContainer() override { return false; }
    void ComputeEdges() override {}
    Vector2 GetTopLeftExtent() override { return m_TopLeft; }
    Vector2 GetBottomRightExtent() override { return m_BottomRight; }
    void Hide(bool hide) override { m_Hidden = hide; }
    bool IsBatched() override { return true; }
    Rect3D GetClipRect() override { return m_Clip; }
    void SetClipRect(Rect3D rect) override
    {
        m_Clip = rect;
        m_Clipped = true;
    }
    bool IsClipped() override { return m_Clipped; }
    void SetClipped(bool value) override { m_Clipped = value; }
    void RemoveClipping() override { m_Clipped = false; }
    void UpdateCollider() override {}
    void SetList(ScrollList* list) override { m_List = list; }
    ScrollList* GetList() override { return m_List; }
    int32_t GetIndex() override { return m_Index; }
    void SetIndex(int32_t index) override { m_Index = index; }
    std::string GetText() override { return m_Text; }
    void SetText(const std::string& text) override { m_Text = text; }
    BitmapText* GetTextMesh() override { return textMesh; }
    bool IsSelected() override { return m_Selected; }
    void SetSelected(bool value) override { m_Selected = value; }
    void Delete() override {}
    OrvelEngine::Camera* GetViewCamera() override { return m_Camera; }
    void SetViewCamera(OrvelEngine::Camera* camera) override { m_Camera = camera; }
    void RefreshForCamera() override {}

    OrvelEngine::GameObject* get_gameObject() override { return m_Object; }
    OrvelEngine::Transform* get_transform() override { return m_Transform; }
    std::string get_name() override { return Durnex::StringToUtf8(m_Object->get_name().Get()); }

    // The text the row answers the list it has (none unless a test sets one).
    BitmapText* textMesh = nullptr;

private:
    OrvelEngine::GameObject* m_Object;
    OrvelEngine::Transform* m_Transform;
    Vector2 m_TopLeft;
    Vector2 m_BottomRight;
    ScrollList* m_List = nullptr;
    int32_t m_Index = -1;
    bool m_Hidden = false;
    bool m_Clipped = false;
    bool m_Selected = false;
    Rect3D m_Clip{};
    std::string m_Text;
    OrvelEngine::Camera* m_Camera = nullptr;
};

} // namespace kit_player
