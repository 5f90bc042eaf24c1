// The text field's visible half: the text area inside the margins, the
// clipping rectangle that keeps the text and the caret inside it, the caret
// sprite with its blink, and the scrolling that keeps the insertion point in
// the area.
#include <algorithm>
#include <cmath>
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/ControlPartCalls.h"
#include "TouchUI/Controls/ControlSharedLogic.h"
#include "TouchUI/Controls/UITextField.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteManager.h"

using namespace OrvelEngine;
using ControlSharedLogic::Live;

namespace
{
// Within [a, b] whichever way round they are.
float Within(float v, float a, float b)
{
    // Sorting the bounds first lets the caller pass them in either order: Within(12, 0, 10) and
    // Within(12, 10, 0) both give 10.
    return std::min(std::max(v, std::min(a, b)), std::max(a, b));
}
} // namespace

// Entry 1 of transitions belongs to the caret, and its first transition is the blink. A field
// without one gets null, so the callers test the result before they start or stop it.
KitoTransition* UITextField::Blink()
{
    return transitions[1].list.empty() ? nullptr : transitions[1].list[0].get();
}

// --- Area and clipping ---------------------------------------------------------------

void UITextField::SetMargins(Vector2 value)
{
    // The area is kept in the field's local space with y pointing up, so topLeft.y is the larger
    // y. With the centre at (0, 0), a size of 200 by 40 and margins of (5, 4), topLeft is (-95,
    // 16) and bottomRight is (95, -16).
    margins = value;
    const Vector3 c = CenterOfQuad();
    const float w = width;
    const float h = height;
    topLeft = Vector2{c.x + value.x - w / 2.0F, c.y - value.y + h / 2.0F};
    bottomRight = Vector2{c.x - value.x + w / 2.0F, c.y + value.y - h / 2.0F};
    // Set even when there is no text object yet, because the area itself is now known; PlaceCursor
    // does nothing until this flag is true.
    textAreaReady = true;
    if (!Live(textObject))
        return;
    if (!multiline)
    {
        // A single line never wraps. It runs past the area and is scrolled sideways by PlaceCursor
        // instead.
        textObject->SetWrapWidth(0.0F);
        return;
    }
    float d = 0.0F;
    switch (textObject->get_Anchor())
    {
    // In this group the text runs from its starting x to the right edge. Starting at -95 with the
    // right edge at 95, the room is 190.
    case 0:
    case 3:
    case 6: d = bottomRight.x - initialTextPosition.x; break;
    case 1:
    case 4:
    case 7: d = 2.0F * (bottomRight.x - topLeft.x) - 2.0F * std::fabs(initialTextPosition.x); break;
    // The mirror case: the text grows leftward from its starting x, so the room ends at the left
    // edge.
    case 2:
    case 5:
    case 8: d = initialTextPosition.x - topLeft.x; break;
    default: break;
    }
    const float scale = textObject->get_transform()->get_localScale().x;
    // The distance was measured in the field's space, while the wrap width is given in the text's
    // own units. A room of 190 at a text scale of 0.5 becomes a wrap width of 380; a zero scale
    // skips the division.
    textObject->SetWrapWidth(scale != 0.0F ? d / scale : d);
}

void UITextField::UpdateClipping()
{
    if (!Live(textObject))
        return;
    float left = topLeft.x, top = topLeft.y, right = bottomRight.x, bottom = bottomRight.y;
    if (clipped)
    {
        // The field's own clipping (a scroll list's view) cuts the area.
        const Rect local = clipArea;
        // Each edge of the outer clip is pulled into the text area, so the result can only shrink.
        // An area from -95 to 95 cut by a clip from 0 to 50 leaves 0 to 50; a clip from 100 to 150
        // turns both edges into 95, which leaves no width.
        const float l = Within(local.x, left, right);
        const float r = Within(local.x + local.width, left, right);
        const float t = Within(local.y + local.height, bottom, top);
        const float b = Within(local.y, bottom, top);
        left = l, right = r, top = t, bottom = b;
    }
    const Rect3D area = Rect3D::Make(Rect::FromMinMax(left, bottom, right, top));
    // The rectangle is built in local space and stored in world space, so it has to be computed
    // again after the field moves or the area or outer clip changes. The text and the caret share
    // this one rectangle.
    clipRect = Rect3D::MultFast(area, ControlScriptCalls::LocalToWorld(ControlScriptCalls::TransformOf(*this)));
    ReapplyTextClipping();
    if (Live(caret))
        caret->set_ClipArea(clipRect);
}

void UITextField::ReapplyTextClipping()
{
    // Text marked clipExempt keeps whatever clipping it has; only the caret is then cut by the
    // field's rectangle.
    if (Live(textObject) && !textObject->clipExempt)
        textObject->SetClipRect(clipRect);
}

// --- Caret -------------------------------------------------------------------------

void UITextField::MakeCursor()
{
    SpriteRoot* made = ControlPartCalls::CreateChildSprite(*this, ControlScriptCalls::ObjectName(*this) + KitLiterals::kCaretObjectSuffix,
                                                          Vector3{0.0F, 0.0F, 0.0F}, "StateSprite");
    // The sprite is created by class name and comes back as a SpriteRoot. If it is not a
    // StateSprite, the field goes on without a caret, and the other methods allow for that.
    caret = dynamic_cast<StateSprite*>(made);
    if (caret == nullptr)
        return;
    caret->set_plane(plane);
    caret->SetOffset(cursorOffset);
    caret->SetAnchor(static_cast<SpriteAnchor>(cursorAnchor));
    caret->persistent = persistent;
    if (batched)
    {
        if (SpriteScriptCalls::IsLive(manager))
        {
            caret->manager = manager;
            caret->set_batched(true);
            manager->AddSprite(caret);
            // One above the field's own order, so that a field at 3 has its caret at 4.
            caret->set_drawOrder(drawOrder + 1);
        }
        else
            ControlScriptCalls::LogError(std::string(KitLiterals::kCaretWithoutManagerBefore) + ControlScriptCalls::ObjectName(*this) +
                            KitLiterals::kCaretWithoutManagerAfter);
    }
    // A caret that is not drawn through a manager borrows the field's shared material. This also
    // covers a batched field whose manager is gone, after the error above is logged.
    if ((!batched || !SpriteScriptCalls::IsLive(manager)) && SpriteScriptCalls::IsLive(meshRenderer))
        caret->SetMaterial(SpriteScriptCalls::RendererSharedMaterial(meshRenderer));
    caret->sizeFromFrame = sizeFromFrame;
    if (pixelPerfect)
        caret->pixelPerfect = true;
    else
        caret->SetSize(cursorSize.x, cursorSize.y);
    // State 1 of the field holds the caret's frames. They are copied into a single state of the
    // caret's own, so its clip 0 is this state; without frames the caret keeps the states it was
    // created with.
    if (states.size() > 1 && states[1] != nullptr && !states[1]->frames.empty())
    {
        caret->states.clear();
        caret->states.push_back(std::make_unique<StateAnimation>());
        caret->states.back()->CopyFrom(states[1].get());
        caret->BuildAnimations();
        caret->PlayFrameClip(0);
    }
    caret->AttachCamera(viewCamera.Get());
    // The caret starts out hidden. ShowCursor reveals it, or Hide does when a focused field is
    // shown.
    caret->Hide(true);
    if (KitoTransition* blink = Blink())
        blink->SetMainObject(ControlScriptCalls::GameObjectOf(*caret));
    PlaceCursor(true);
    if (container != nullptr)
        container->AddAffectedObject(ControlScriptCalls::GameObjectOf(*caret));
    // Here Start is run at once and the configured size is given again after it, so cursorSize is
    // the last size applied.
    if (sizeFromFrame)
    {
        caret->Start();
        caret->SetSize(cursorSize.x, cursorSize.y);
    }
}

void UITextField::ShowCursor()
{
    if (!Live(caret))
        return;
    // The clip rectangle is brought up to date before PlaceCursor hands it to the caret.
    UpdateClipping();
    // A hidden field keeps its caret hidden until it is shown.
    caret->Hide(hidden);
    PlaceCursor(true);
    if (caret->IsHidden())
        return;
    // PlaceCursor returns early without a text object or a ready area, so the blink and the clip
    // are started here as well.
    if (KitoTransition* blink = Blink(); blink != nullptr && blink->get_ElementCount() > 0)
        blink->Start();
    if (!caret->animations.empty())
        caret->PlayFrameClip(0);
}

void UITextField::HideCursor()
{
    if (!Live(caret))
        return;
    // The blink is stopped along with hiding, and PlaceCursor does not restart it while the caret
    // is hidden.
    if (KitoTransition* blink = Blink())
        blink->Stop();
    caret->Hide(true);
}

void UITextField::Hide(bool hide)
{
    SpriteControlBase::Hide(hide);
    // Showing the field brings the caret back only if the field has the focus; hiding the field
    // always hides it.
    if (Live(caret))
        caret->Hide(hide || !hasFocus);
    if (!hide)
        UpdateClipping();
}

// --- Placing the caret and scrolling -----------------------------------------------------

// The text object answers every index before its text with the start and
// every one past it with the end; clamped first, so that its own index sums
// cannot wrap an extreme insertion point round to the other end.
int32_t UITextField::InsertionIndexInText()
{
    return std::clamp(insertionPoint, 0, static_cast<int32_t>(textObject->get_DisplayText().size()));
}

// The index goes from text to display form, then to a world position, then into the field's space,
// where it can be compared directly with topLeft and bottomRight. The text object must be live;
// PlaceCursor checks that first.
Vector3 UITextField::InsertionPointInField()
{
    const Vector3 world = textObject->GetInsertionPointPos(textObject->GetDisplayIndex(InsertionIndexInText()));
    return ControlScriptCalls::WorldToLocal(ControlScriptCalls::TransformOf(*this)).TransformPointAffine(world);
}

void UITextField::ScrollToInsertionPoint(bool scroll)
{
    PlaceCursor(scroll);
}

// Works in up to two passes. With scroll set, the text is first moved if the insertion point lies
// outside the area; the method then calls itself with scroll off, which measures the point again
// at its new place and cannot recurse further.
void UITextField::PlaceCursor(bool scroll)
{
    if (!Live(textObject) || !textAreaReady)
        return;
    const Vector3 p = InsertionPointInField();
    if (scroll)
    {
        Transform* textTransform = textObject->get_transform().Get();
        Vector3 textPosition = textTransform->get_localPosition();
        const Vector3 before = textPosition;
        if (multiline)
        {
            const float lineHeight =
                textObject->font != nullptr ? static_cast<float>(textObject->font->get_lineHeight()) * textObject->worldPerTexel : 0.0F;
            // The insertion point is taken as the bottom of its line, so the line height is added
            // to test the top edge, while the bottom edge is tested with the point itself.
            const float top = p.y + lineHeight * textTransform->get_localScale().y;
            const float spacing = textObject->get_LineDistance();
            // One line per call.
            if (top > topLeft.y)
                textPosition.y -= spacing;
            else if (p.y < bottomRight.y)
                textPosition.y += spacing;
        }
        else
        {
            // The insertion point lands at the box's centre; the text never
            // goes right of where it started.
            const Vector3 c = CenterOfQuad();
            // With the centre at 0 and the right edge at 95, a point at 100 moves the text left by
            // 100 and so lands at 0. A point at -110 asks for 110 to the right, but the move stops
            // at the text's starting x.
            if (p.x < topLeft.x)
                textPosition.x = std::min(textPosition.x + std::fabs(c.x - p.x), initialTextPosition.x);
            else if (p.x > bottomRight.x)
                textPosition.x -= std::fabs(c.x - p.x);
        }
        if (textPosition.x != before.x || textPosition.y != before.y)
        {
            textTransform->set_localPosition(textPosition);
            PlaceCursor(false);
            // The second pass does not touch the text's clipping when there is a caret, so the
            // moved text gets its rectangle here.
            ReapplyTextClipping();
            return;
        }
    }
    // Without a caret the scrolling above still takes effect; only the clipping is left to do.
    if (!Live(caret))
    {
        ReapplyTextClipping();
        return;
    }
    KitoTransition* blink = Blink();
    if (blink != nullptr)
        blink->Stop();
    caret->get_transform()->set_localPosition(p);
    // Every move restarts the blink.
    if (blink != nullptr && blink->get_ElementCount() > 0 && !caret->IsHidden())
        blink->Start();
    if (!caret->animations.empty())
        caret->PlayFrameClip(0);
    caret->set_ClipArea(clipRect);
}

void UITextField::PositionInsertionPoint(Vector3 worldPoint)
{
    if (!Live(textObject))
        return;
    // The hit is an index into the displayed text and is turned back into an index into the stored
    // text, the reverse of what InsertionPointInField does.
    insertionPoint = textObject->GetTextIndex(textObject->GetNearestInsertionPoint(worldPoint));
    // The manager holds its own caret index, counted the keyboard's way, and has to follow each
    // move made here.
    if (UIManager::Exists())
        UIManager::get_instance()->set_caretIndex(KeyboardIndexOf(get_Text(), insertionPoint));
    PlaceCursor(true);
}

// Moves by geometry rather than by counting characters: it takes a world point the given number of
// lines above or below the insertion point and lets PositionInsertionPoint find the nearest place
// in the text.
void UITextField::MoveInsertionPointBy(float lines)
{
    if (!Live(textObject))
        return;
    const Matrix4x4 toWorld = SpriteScriptCalls::LocalToWorldMatrix(SpriteScriptCalls::TransformOf(*textObject));
    const Vector3 up{toWorld.e01, toWorld.e11, toWorld.e21};
    const float upLength = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    // The text's up axis follows its rotation. It is reduced to length 1 because the scale is
    // already in the step; a zero-length axis falls back to straight up.
    const Vector3 upAxis = upLength > 0.0F ? up * (1.0F / upLength) : Vector3{0.0F, 1.0F, 0.0F};
    // A line distance of 10 at a world scale of 2 gives a step of 20 upward for 1 line and 20
    // downward for -1.
    const float step = textObject->get_LineDistance() * textObject->get_transform()->get_lossyScale().y * lines;
    const Vector3 here = textObject->GetInsertionPointPos(textObject->GetDisplayIndex(InsertionIndexInText()));
    PositionInsertionPoint(here + upAxis * step);
}

void UITextField::MoveInsertionPointUp()
{
    MoveInsertionPointBy(1.0F);
}

void UITextField::MoveInsertionPointDown()
{
    MoveInsertionPointBy(-1.0F);
}

// --- What the caret follows -----------------------------------------------------------

void UITextField::RemoveClipping()
{
    if (exemptFromClipping)
        return;
    // The base runs first, here and in the two setters below, so that UpdateClipping works from
    // the new clipping state. An exempt field ignores all three calls.
    SpriteControlBase::RemoveClipping();
    UpdateClipping();
}

void UITextField::set_ClipOn(bool value)
{
    if (exemptFromClipping)
        return;
    SpriteControlBase::set_ClipOn(value);
    UpdateClipping();
}

void UITextField::set_ClipArea(Rect3D r)
{
    if (exemptFromClipping)
        return;
    SpriteControlBase::set_ClipArea(r);
    UpdateClipping();
}

void UITextField::set_Container(IControlContainer* value)
{
    // The caret is an object of its own and must change containers with the field. The base call
    // comes last because container has to name the old one here; setting the same container again
    // moves nothing.
    if (Live(caret) && value != container)
    {
        GameObject* caretObject = ControlScriptCalls::GameObjectOf(*caret);
        if (container != nullptr)
            container->RemoveChild(caretObject);
        if (value != nullptr)
            value->AddChild(caretObject);
    }
    SpriteControlBase::set_Container(value);
}

void UITextField::ResetUVs()
{
    // The field's own look is the first frame of state 0. Without such a frame, frameData stays as
    // it is, and the base works from that.
    if (!states.empty() && states[0] != nullptr && !states[0]->frames.empty() && states[0]->frames[0] != nullptr)
        frameData = states[0]->frames[0]->ToStruct();
    SpriteControlBase::ResetUVs();
}
