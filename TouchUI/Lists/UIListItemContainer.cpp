/*
 * Gathers an entry's sprites and texts into two lists of raw pointers, which the visual calls then
 * walk, skipping whatever Live rejects. Start fills the lists once through CollectChildren; the
 * name lookups and ComputeEdges call Start themselves, so they also work before the engine has
 * started the object. Input runs the other way: OnInput sorts taps from drags, runs the callbacks,
 * then hands the record to the scroll list and on towards the outer container. The camera and the
 * clip rectangle are also stored here, so that they can be applied again later.
 */
#include "TouchUI/Lists/UIListItemContainer.h"
#include <algorithm>
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Lists/ScrollList.h"
#include "TouchUI/Panels/PanelScriptCalls.h"
#include "TouchUI/Sprites/SpriteRoot.h"

using namespace OrvelEngine;

namespace
{
// Applies the upper three rows of the matrix to a point, the fourth column being the translation.
// There is no divide by w, so it suits affine transforms only. With e03 = 5 and identity
// otherwise, (1, 2, 3) becomes (6, 2, 3).
Vector3 Affine(const Matrix4x4& m, Vector3 p)
{
    return Vector3{m.e00 * p.x + m.e01 * p.y + m.e02 * p.z + m.e03, m.e10 * p.x + m.e11 * p.y + m.e12 * p.z + m.e13,
                   m.e20 * p.x + m.e21 * p.y + m.e22 * p.z + m.e23};
}

// Every component of the kind on the object and below it, inactive ones
// included, in the engine's order.
template<class T>
std::vector<T*> Below(GameObject* root)
{
    std::vector<T*> found;
    // A null root or a null array gives an empty list, so callers can loop over the result
    // unchecked.
    if (root == nullptr)
        return found;
    // The query asks for the base Component type and the cast below does the filtering, so classes
    // derived from T are found too.
    Ref<Durnex::Array<Ref<Component>>> all = root->GetComponentsInSelfAndChildren(Durnex::TypeOf<Component>(), true);
    if (all.Get() == nullptr)
        return found;
    for (int32_t i = 0; i < all->Length(); ++i)
        if (T* component = dynamic_cast<T*>((*all)[i].Get()))
            found.push_back(component);
    return found;
}

// Looks at this one object, not below it. The answer is null for a null object or when the cast
// fails, which lets AddChild and RemoveChild use it as a condition.
template<class T>
T* On(GameObject* go)
{
    if (go == nullptr)
        return nullptr;
    return dynamic_cast<T*>(go->GetComponent(Durnex::TypeOf<T>()).Get());
}

// Removes one occurrence and keeps the order of the rest; an absent entry changes nothing. A list
// of A, B, A becomes B, A.
template<class T>
void EraseFirst(std::vector<T*>& list, T* entry)
{
    auto found = std::find(list.begin(), list.end(), entry);
    if (found != list.end())
        list.erase(found);
}
} // namespace

void ListItemContainer::Finalize()
{
    // Swapping with an empty temporary gives back the vector's storage, which clear() would keep.
    // The sprites and texts pointed to are not deleted.
    std::vector<SpriteRoot*>().swap(childSprites);
    std::vector<BitmapText*>().swap(childTexts);
    ControlBase::Finalize();
}

GameObject* ListItemContainer::ObjectOf(DurnexBehaviour& component)
{
    return ControlScriptCalls::GameObjectOf(component);
}

// --- Start and gathering -----------------------------------------------------------------

void ListItemContainer::Start()
{
    if (started)
        return;
    // Set before the work below, so a call that comes back into Start meanwhile returns at once
    // instead of gathering again.
    started = true;
    ControlBase::Start();
    CollectChildren();
}

// Moves an object to the UI manager's layer only if the entry itself is already on that layer. An
// entry placed on another layer leaves its children's layers as they are.
void ListItemContainer::PutOnUILayer(GameObject* go)
{
    GameObject* manager = PanelScriptCalls::UIManagerObject();
    if (manager == nullptr || go == nullptr)
        return;
    const int32_t layer = manager->get_layer();
    if (get_gameObject()->get_layer() == layer)
        PanelScriptCalls::SetLayerRecursively(go, layer);
}

// Here container is the one that holds this entry, not the entry itself. This class's own
// AddAffectedObject is empty, so children are reported one level up.
void ListItemContainer::TellOuterAdded(GameObject* go)
{
    if (container != nullptr && go != nullptr)
        container->AddAffectedObject(go);
}

void ListItemContainer::CollectChildren()
{
    GameObject* self = get_gameObject();
    // Both lists are emptied before they are refilled, so a repeated call replaces the entries
    // instead of doubling them.
    childSprites.clear();
    for (SpriteRoot* sprite : Below<SpriteRoot>(self))
    {
        GameObject* go = ObjectOf(*sprite);
        PutOnUILayer(go);
        auto* control = dynamic_cast<SpriteControlBase*>(sprite);
        // A control that belongs to a nearer container stays out of the
        // list; its object still takes part in the outer transitions.
        if (control == nullptr || control->AcceptContainer(this))
            childSprites.push_back(sprite);
        TellOuterAdded(go);
        // A null camera is not passed on: the sprite then keeps the one it has.
        if (viewCamera != nullptr)
            sprite->viewCamera = viewCamera;
    }
    // This pass offers the container to controls and reports them outward, but adds them to
    // neither list.
    for (ControlBase* control : Below<ControlBase>(self))
    {
        GameObject* go = ObjectOf(*control);
        PutOnUILayer(go);
        control->AcceptContainer(this);
        TellOuterAdded(go);
    }
    childTexts.clear();
    for (BitmapText* text : Below<BitmapText>(self))
    {
        // A control's own text is the control's business.
        if (text->get_Parent() != nullptr)
            continue;
        GameObject* go = ObjectOf(*text);
        PutOnUILayer(go);
        childTexts.push_back(text);
        TellOuterAdded(go);
        if (viewCamera != nullptr)
            text->viewCamera = viewCamera;
    }
}

// --- Children --------------------------------------------------------------------------

void ListItemContainer::AddChild(GameObject* go)
{
    // Sprites are tested first, so an object with both a sprite and a text is entered as a sprite
    // only.
    if (auto* sprite = On<SpriteRoot>(go))
    {
        if (auto* control = dynamic_cast<SpriteControlBase*>(sprite))
            if (control->get_Container() != this)
            {
                control->set_Container(this);
                TellOuterAdded(go);
            }
        childSprites.push_back(sprite);
    }
    else if (auto* text = On<BitmapText>(go))
    {
        childTexts.push_back(text);
        TellOuterAdded(go);
    }
}

void ListItemContainer::RemoveChild(GameObject* go)
{
    if (auto* sprite = On<SpriteRoot>(go))
    {
        EraseFirst(childSprites, sprite);
        // The link is cleared only while it still names this entry. A control that has already
        // moved to another container keeps its new one.
        if (auto* control = dynamic_cast<SpriteControlBase*>(sprite))
            if (control->get_Container() == this)
                control->set_Container(nullptr);
    }
    else if (auto* text = On<BitmapText>(go))
        EraseFirst(childTexts, text);
    else
        return;
    // Reached for sprites and texts only; an object that has neither returned above.
    if (container != nullptr)
        container->RemoveAffectedObject(go);
}

// The parent is set first, so the object already sits under this entry when AddChild registers it.
void ListItemContainer::AdoptChild(GameObject* go)
{
    PanelScriptCalls::SetParent(PanelScriptCalls::TransformOf(go), get_transform());
    AddChild(go);
}

// The lists are filled by Start, so an entry not yet started is started first. Names need not be
// unique: the earliest live sprite with an exact match wins, and null means there was none.
SpriteRoot* ListItemContainer::FindChildSprite(const std::string& name)
{
    if (!started)
        Start();
    for (SpriteRoot* sprite : childSprites)
        if (Live(sprite) && ControlScriptCalls::ObjectName(*sprite) == name)
            return sprite;
    return nullptr;
}

// CollectChildren leaves out texts that have a parent control, so those are not found here unless
// AddChild entered them.
BitmapText* ListItemContainer::FindChildText(const std::string& name)
{
    if (!started)
        Start();
    for (BitmapText* text : childTexts)
        if (Live(text) && ControlScriptCalls::ObjectName(*text) == name)
            return text;
    return nullptr;
}

// Visits the objects of live children, sprites before texts. The visitor must not add or remove
// children, because that would invalidate the iterators of these loops.
template<class Visit>
void ListItemContainer::EachChildObject(Visit visit)
{
    for (SpriteRoot* sprite : childSprites)
        if (Live(sprite))
            visit(ControlScriptCalls::GameObjectOf(*sprite));
    for (BitmapText* text : childTexts)
        if (Live(text))
            visit(ControlScriptCalls::GameObjectOf(*text));
}

// Moves the children's registration from the old outer container to the new one. The old one is
// read from the container field, so the base call that receives the new value has to come last.
// Null simply leaves the children unregistered.
void ListItemContainer::set_Container(IControlContainer* value)
{
    if (container != nullptr)
        EachChildObject([&](GameObject* go) { container->RemoveAffectedObject(go); });
    if (value != nullptr)
        EachChildObject([&](GameObject* go) { value->AddAffectedObject(go); });
    ControlBase::set_Container(value);
}

// --- Extent --------------------------------------------------------------------------

void ListItemContainer::ComputeEdges()
{
    if (!started)
        Start();
    // The union starts at the origin, so it always holds it.
    outerTopLeft = Vector2{0.0F, 0.0F};
    outerBottomRight = Vector2{0.0F, 0.0F};
    // Corners go from the child's space to world space and from there into the container's, so
    // children with different transforms can be compared.
    const Matrix4x4 toContainer = ControlScriptCalls::WorldToLocal(get_transform());
    auto widen = [&](DurnexBehaviour& child, Vector3 topLeft, Vector3 bottomRight) {
        const Matrix4x4 toWorld = ControlScriptCalls::LocalToWorld(ControlScriptCalls::TransformOf(child));
        const Vector3 tl = Affine(toContainer, Affine(toWorld, topLeft));
        const Vector3 br = Affine(toContainer, Affine(toWorld, bottomRight));
        // The top is the larger y, hence max for the top and min for the bottom. A lone child from
        // (2, 3) to (6, -1) gives (0, 3) and (6, -1): its left edge lies right of the origin, so x
        // stays 0.
        outerTopLeft.x = std::min(outerTopLeft.x, tl.x);
        outerTopLeft.y = std::max(outerTopLeft.y, tl.y);
        outerBottomRight.x = std::max(outerBottomRight.x, br.x);
        outerBottomRight.y = std::min(outerBottomRight.y, br.y);
    };
    auto widenText = [&](BitmapText* text) {
        if (!Live(text))
            return;
        // The text is started before its corners are read below.
        if (!text->started)
            text->Start();
        widen(*text, text->get_UpperLeft(), text->get_LowerRight());
    };
    widenText(textObject);
    for (BitmapText* text : childTexts)
        widenText(text);
    for (SpriteRoot* sprite : childSprites)
    {
        if (!Live(sprite))
            continue;
        if (auto* control = dynamic_cast<SpriteControlBase*>(sprite))
        {
            // Recomputed before the two getters are read, so the corners are current. They are
            // two-dimensional, so z is filled with zero.
            control->ComputeOuterExtent();
            const Vector2 tl = control->get_OuterTopLeft();
            const Vector2 br = control->get_OuterBottomRight();
            widen(*sprite, Vector3{tl.x, tl.y, 0.0F}, Vector3{br.x, br.y, 0.0F});
        }
        else
            widen(*sprite, sprite->get_FullTopLeft(), sprite->get_FullBottomRight());
    }
}

// --- What the list asks ---------------------------------------------------------------

void ListItemContainer::Hide(bool hide)
{
    for (SpriteRoot* sprite : childSprites)
        if (Live(sprite))
            sprite->Hide(hide);
    for (BitmapText* text : childTexts)
        if (Live(text))
            text->Hide(hide);
    if (Live(textObject))
        textObject->Hide(hide);
}

// The rectangle is stored as well as handed on, so SetClipped(true) can apply it again after
// clipping was removed.
void ListItemContainer::SetClipRect(Rect3D r)
{
    clipped = true;
    clipRect = r;
    for (SpriteRoot* sprite : childSprites)
        if (Live(sprite))
            sprite->set_ClipArea(r);
    // A text marked clipExempt is passed over here and in RemoveClipping alike, so neither call
    // touches its clip.
    auto clip = [&](BitmapText* text) {
        if (Live(text) && !text->clipExempt)
            text->SetClipRect(r);
    };
    for (BitmapText* text : childTexts)
        clip(text);
    clip(textObject);
}

// Only the flag is reset. clipRect keeps its value, which GetClipRect still returns.
void ListItemContainer::RemoveClipping()
{
    clipped = false;
    for (SpriteRoot* sprite : childSprites)
        if (Live(sprite))
            sprite->RemoveClipping();
    auto unclip = [&](BitmapText* text) {
        if (Live(text) && !text->clipExempt)
            text->ClearClip();
    };
    for (BitmapText* text : childTexts)
        unclip(text);
    unclip(textObject);
}

// Acts on a change only; asking for the state already held does not touch the children.
void ListItemContainer::SetClipped(bool value)
{
    if (value && !clipped)
        SetClipRect(clipRect);
    else if (!value && clipped)
        RemoveClipping();
}

void ListItemContainer::UpdateCollider()
{
    // The children's boxes follow them; the container's own is left alone.
    for (SpriteRoot* sprite : childSprites)
        if (auto* control = dynamic_cast<SpriteControlBase*>(sprite); control != nullptr && Live(control))
            control->UpdateCollider();
}

// The text is set before the edges are measured, since the extent depends on it. Only a wrapping
// text makes the list lay out again, as new content can change its number of lines.
void ListItemContainer::SetText(const std::string& value)
{
    set_Text(value);
    ComputeEdges();
    if (Live(textObject) && textObject->wrapWidth > 0.0F && list != nullptr)
        list->RelayoutItems();
}

void ListItemContainer::OnDestroy()
{
    // Runs before the base's teardown, so the list is handed an entry that is still intact.
    if (list != nullptr)
        list->ForgetItem(this);
    ControlBase::OnDestroy();
}

void ListItemContainer::Delete()
{
    for (SpriteRoot* sprite : childSprites)
        if (Live(sprite))
            sprite->Delete();
    // Text meshes are destroyed in play mode only; otherwise the work ends with the sprites.
    if (!ControlScriptCalls::IsPlaying())
        return;
    for (BitmapText* text : childTexts)
        if (Live(text))
            text->DestroyMesh();
}

// The camera is also kept in viewCamera, from where CollectChildren gives it to children it
// gathers later.
void ListItemContainer::SetViewCamera(Camera* camera)
{
    viewCamera = camera;
    for (SpriteRoot* sprite : childSprites)
        if (Live(sprite))
            sprite->set_ViewCamera(camera);
    for (BitmapText* text : childTexts)
        if (Live(text))
            text->SetCamera(camera);
    if (Live(textObject))
        textObject->SetCamera(camera);
}

void ListItemContainer::RefreshForCamera()
{
    for (SpriteRoot* sprite : childSprites)
        if (Live(sprite))
            sprite->RefreshForCamera();
    for (BitmapText* text : childTexts)
        if (Live(text))
            text->ReapplyCamera();
    if (Live(textObject))
        textObject->ReapplyCamera();
}

// --- Input ----------------------------------------------------------------------------

void ListItemContainer::ApplyTapTest(POINTER_INFO& ptr)
{
    // Without a list there is no drag threshold, so every record stays a tap candidate.
    if (list == nullptr)
    {
        ptr.tapCandidate = true;
        return;
    }
    const float threshold = list->dragThreshold;
    const Vector3 moved = Vector3::op_Subtraction(ptr.pointerPos, ptr.pressPos);
    // Comparing squares avoids a square root. With a threshold of 8, a move of (6, 8, 0) gives 100
    // > 64 and is no tap, while (4, 4, 0) gives 32 and still is. A distance equal to the threshold
    // counts as a tap.
    if (Vector3::LengthSquaredOf(moved) > threshold * threshold)
    {
        ptr.tapCandidate = false;
        // A tap that strayed becomes a release, so PassToList lets go without choosing anything.
        if (ptr.eventKind == InputEvent::Tap)
            ptr.eventKind = InputEvent::Release;
    }
    else
        ptr.tapCandidate = true;
}

// Turns a record into calls on the list. A false chooses suppresses the choice alone; drags,
// releases and the wheel still get through.
void ListItemContainer::PassToList(POINTER_INFO& ptr, bool chooses)
{
    if (list == nullptr)
        return;
    switch (ptr.eventKind)
    {
    case InputEvent::None:
        // A pointer that is held down without an event is still reported as a drag, so the list
        // keeps hearing from it.
        if (ptr.isDown)
            list->OnItemDragged(ptr);
        break;
    case InputEvent::Release:
    case InputEvent::ReleasedOutside: list->OnItemReleased(); break;
    case InputEvent::Tap:
        // A tap a child control passed up chooses that control.
        if (chooses && ptr.passedUp)
            list->ItemChosen(ptr.target);
        list->OnItemReleased();
        break;
    case InputEvent::Drag:
        // Movement within the threshold is held back, so a slightly shaky tap does not scroll the
        // list.
        if (!ptr.tapCandidate)
            list->OnItemDragged(ptr);
        break;
    default: break;
    }
    // The wheel arrives in delta.z whatever the event kind, so it is tested after the switch. Ray
    // pointers are left out.
    if (ptr.delta.z != 0.0F && ptr.pointerType != kPointerRay)
        list->OnWheel(ptr.delta.z);
}

void ListItemContainer::OnInput(POINTER_INFO ptr)
{
    if (deleted)
        return;
    if (usable)
    {
        // Comes first, so the callbacks already see a strayed tap as a release.
        ApplyTapTest(ptr);
        inputDelegate.Invoke(ptr);
        // An entry a callback destroyed is not chosen; the list still lets go.
        PassToList(ptr, !deleted);
        POINTER_INFO upward = ptr;
        ControlBase::OnInputRef(upward);
        return;
    }
    // Disabled: the list still scrolls and lets go, nothing is chosen.
    PassToList(ptr, false);
    // The container is held by its container interface, so the cast asks whether it takes input
    // too. passedUp marks the record as a child's, the same mark PassToList tests before choosing.
    if (auto* parent = dynamic_cast<IUIObject*>(container))
    {
        ptr.passedUp = true;
        parent->OnInput(ptr);
    }
}
