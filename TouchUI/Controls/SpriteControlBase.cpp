/*
 * Builds the shared behaviour of sprite-drawn controls by running the sprite's own operation first
 * and then repeating it on the optional text, the layer sprites and the trigger box. Awake finds
 * an existing collider and subscribes to size changes. Start then takes the manager's camera and
 * drag settings, and later size, clip and visibility changes lead to UpdateCollider. The flags
 * hidden and hasOwnCollider decide whether the box may be refitted. Copying runs through
 * CopyWithFlags, which picks parts by bit and ends with container, visibility and animation,
 * because those act on what was copied before.
 */
#include "TouchUI/Controls/SpriteControlBase.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlSharedLogic.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"

using namespace OrvelEngine;

using ControlSharedLogic::Affine;
using ControlSharedLogic::Live;

// --- Construction and lifecycle ------------------------------------------------

void SpriteControlBase::SetDefaults()
{
    // The base defaults come first, so the values below win wherever both set the same field.
    SpriteBase::SetDefaults();
    textDepthOffset = -0.1F;
    colliderCoversText = true;
    textAnchor = 4;
    textAlignment = 1;
    usable = true;
    // All bits of -1 are set, so read as a layer mask it takes in every layer.
    dropLayers = -1;
    // NaN differs from every real lift, 0 included, and has to be tested with std::isnan because
    // comparing it with == is false even against itself.
    dragLift = std::numeric_limits<float>::quiet_NaN();
    returnEasing = -1;
    returnDuration = -1.0F;
    // An existing handler is kept, so setting the defaults again does not lose its callbacks. It
    // has no host until Awake supplies one.
    if (!dragDropHandler)
        dragDropHandler = std::make_unique<DragDropHandler>();
}

void SpriteControlBase::ctor()
{
    SetDefaults();
    SpriteBase::ctor();
}

void SpriteControlBase::Finalize()
{
    // From here on the drag calls that go straight to the handler must not be used; get_IsDragging
    // stays usable once deleted is set, because it tests that first.
    dragDropHandler.reset();
    inputDelegate = InputDelegate();
    changeDelegate = ChangeDelegate();
    // Swapping with an empty temporary frees the storage at once, where clear would keep the
    // capacity. The groups and layers are only pointed to and are not destroyed here.
    std::vector<std::vector<SpriteRoot*>*>().swap(layerGroups);
    std::string().swap(text);
    SpriteBase::Finalize();
}

void SpriteControlBase::Awake()
{
    SpriteBase::Awake();
    // Covers a control that reaches Awake without the handler from SetDefaults; the host is then
    // set in either case.
    if (!dragDropHandler)
        dragDropHandler = std::make_unique<DragDropHandler>(this);
    dragDropHandler->set_host(this);
    // The search comes before Init and before any call of AddCollider, so a collider found here
    // was on the object already. hasOwnCollider then keeps AddCollider, UpdateCollider and Hide
    // from replacing or resizing it.
    collider = ControlScriptCalls::FindCollider(*this);
    if (Live(collider))
        hasOwnCollider = true;
    Init();
    // Subscribed after Init, so size changes made during Init do not reach the collider through
    // this delegate.
    AddSizeChangedDelegate({this, &SpriteControlBase::OnSpriteSizeChanged});
}

void SpriteControlBase::Init()
{
    // Read before the base Init, so it records whether a camera was assigned beforehand. Start
    // replaces the camera with the manager's first one only if none was.
    useManagerCamera = viewCamera == nullptr;
    SpriteBase::Init();
}

void SpriteControlBase::Start()
{
    SpriteBase::Start();
    if (UIManager::Exists())
    {
        UIManager* manager = UIManager::get_instance();
        if (useManagerCamera && !manager->uiCameraList.empty())
            AttachCamera(manager->uiCameraList[0].camera);
        if (ControlScriptCalls::IsPlaying())
            ControlSharedLogic::TakeManagerDragDefaults(*this, *manager);
    }
    // A text that already exists is tied to this control again, with the control's own
    // persistence.
    if (Live(textObject))
    {
        textObject->SetPersistent(persistent);
        textObject->set_Parent(this);
    }
}

void SpriteControlBase::OnEnable()
{
    SpriteBase::OnEnable();
    // Taking a quad of the batch again would show it.
    if (batched && hidden && spriteQuad != nullptr)
        spriteQuad->Hide(true);
}

void SpriteControlBase::OnDisable()
{
    SpriteBase::OnDisable();
    ControlSharedLogic::ReleaseOnDisable(*this, static_cast<SpriteRoot*>(this), releasePointerOnDisable);
}

// --- Text ------------------------------------------------------------------------

void SpriteControlBase::set_Text(const std::string& value)
{
    // A new text lives as long as the sprite and looks through its camera.
    ControlSharedLogic::SetControlText(*this, value, [this](BitmapText& made) {
        made.SetPersistent(persistent);
        made.SetCamera(viewCamera.Get());
        if (ControlScriptCalls::IsPlaying())
            made.SetPersistent(persistent);
    });
}

void SpriteControlBase::set_colliderCoversText(bool value)
{
    // The flag is stored before the refit, which reads it to decide whether the text's corners
    // count.
    colliderCoversText = value;
    UpdateCollider();
}

GameObject* SpriteControlBase::TextGameObject()
{
    // Null means there is no live text; set_Container relies on that to skip the text.
    return Live(textObject) ? ControlScriptCalls::GameObjectOf(*textObject) : nullptr;
}

// --- Collider and extent ------------------------------------------------------------

bool SpriteControlBase::ColliderIsOwnBox()
{
    // This tells only that the collider is alive and a box, not who made it, so callers test
    // hasOwnCollider as well.
    return Live(collider) && ControlScriptCalls::ShapeOf(collider) == ColliderShape::Box;
}

void SpriteControlBase::AddCollider()
{
    // The box is made only in play, after Start, and only if the object brought no collider of its
    // own.
    if (!ControlScriptCalls::IsPlaying() || !started || hasOwnCollider)
        return;
    collider = ControlScriptCalls::AddCollider(*this, ColliderShape::Box);
    if (collider == nullptr)
        return;
    ControlScriptCalls::SetTrigger(collider, true);
    // A hidden control gets an empty box, so it cannot be hit. Hide(false) fits it later through
    // UpdateCollider, which would return early here.
    if (hidden)
        ControlScriptCalls::SetBoxSize(collider, Vector3{0.0F, 0.0F, 0.0F});
    else
        UpdateCollider();
}

void SpriteControlBase::UpdateCollider()
{
    // While hidden the box must stay empty, so a size or clip change arriving then is not applied;
    // Hide refits the box when the control is shown again.
    if (deleted || spriteQuad == nullptr || hidden || hasOwnCollider || !ColliderIsOwnBox())
        return;
    const std::vector<Vector3> v = GetVertices();
    // Vertices 1 and 3 are read below, so fewer than four means there is no complete quad to fit.
    if (v.size() < 4)
        return;
    // Corners by their extremes: a mirrored quad has vertex 3 left of and
    // below vertex 1, and its box must not come out with a negative size.
    Vector3 a = Vector3::ComponentMin(v[1], v[3]);
    // These two vertices are opposite corners, so their extremes span the quad. With (5, -2) and
    // (-5, 2), a becomes (-5, -2) and b becomes (5, 2).
    Vector3 b = Vector3::ComponentMax(v[1], v[3]);
    if (colliderCoversText && Live(textObject))
    {
        // The text is started first, as its corners are read just below.
        if (!textObject->started)
            textObject->Start();
        const Matrix4x4 toControl = ControlScriptCalls::WorldToLocal(ControlScriptCalls::TransformOf(*this));
        const Matrix4x4 fromText = ControlScriptCalls::LocalToWorld(ControlScriptCalls::TransformOf(*textObject));
        // The text sits on its own object, so its corners go through world space into the
        // control's space, where the box is measured.
        const Vector3 topLeft = Affine(toControl, Affine(fromText, textObject->get_UpperLeft()));
        const Vector3 bottomRight = Affine(toControl, Affine(fromText, textObject->get_LowerRight()));
        // A text without area is left out; otherwise an empty one at (9, 9) would stretch a box
        // that ends at x = 5 out to 9. For a quad from (-5, -2) to (5, 2) and a text from (-7, 1)
        // to (3, -1), the box runs from (-7, -2) to (5, 2): size 12 by 4, centre (-1, 0).
        if (bottomRight.x - topLeft.x > 0.0F && topLeft.y - bottomRight.y > 0.0F)
        {
            a.x = std::min(a.x, topLeft.x);
            a.y = std::min(a.y, bottomRight.y);
            b.x = std::max(b.x, bottomRight.x);
            b.y = std::max(b.y, topLeft.y);
        }
    }
    const Vector3 size = b - a;
    ControlScriptCalls::SetBoxSize(collider, size);
    ControlScriptCalls::SetBoxCenter(collider, a + size * 0.5F);
    ControlScriptCalls::SetTrigger(collider, true);
}

void SpriteControlBase::OnSpriteSizeChanged(void* self, float, float, SpriteRoot*)
{
    // The pointer comes back from void, so whoever registers this callback must pass a
    // SpriteControlBase pointer, as Awake does. One to another base of the same object could hold
    // a different address.
    static_cast<SpriteControlBase*>(self)->UpdateCollider();
}

// Measures sprite, text and visible layers together in the control's own space and leaves the
// result in outerTopLeft and outerBottomRight. These are not kept up to date by themselves: after
// a change they hold the old extent until this runs again.
void SpriteControlBase::ComputeOuterExtent()
{
    if (deleted)
        return;
    if (!started)
        Start();
    const Vector3 tl = get_FullTopLeft();
    const Vector3 br = get_FullBottomRight();
    outerTopLeft = Vector2{tl.x, tl.y};
    outerBottomRight = Vector2{br.x, br.y};
    const Matrix4x4 toControl = ControlScriptCalls::WorldToLocal(ControlScriptCalls::TransformOf(*this));
    // Grows the extent by one child's corners. Y points up, so the top takes the larger y and the
    // bottom the smaller: a sprite from (-5, 2) to (5, -2) and a layer from (-6, 1) to (4, -3)
    // give (-6, 2) to (5, -3).
    auto widen = [&](const Matrix4x4& toWorld, Vector3 topLeft, Vector3 bottomRight) {
        topLeft = Affine(toControl, Affine(toWorld, topLeft));
        bottomRight = Affine(toControl, Affine(toWorld, bottomRight));
        outerTopLeft.x = std::min(outerTopLeft.x, topLeft.x);
        outerTopLeft.y = std::max(outerTopLeft.y, topLeft.y);
        outerBottomRight.x = std::max(outerBottomRight.x, bottomRight.x);
        outerBottomRight.y = std::min(outerBottomRight.y, bottomRight.y);
    };
    if (Live(textObject))
    {
        if (!textObject->started)
            textObject->Start();
        widen(ControlScriptCalls::LocalToWorld(ControlScriptCalls::TransformOf(*textObject)), textObject->get_UpperLeft(), textObject->get_LowerRight());
    }
    EachLayer([&](SpriteRoot& layer) {
        // Layers that do not show must not enlarge the extent.
        if (layer.IsHidden() || !ControlScriptCalls::ActiveInHierarchy(layer))
            return;
        widen(ControlScriptCalls::LocalToWorld(ControlScriptCalls::TransformOf(layer)), layer.get_FullTopLeft(), layer.get_FullBottomRight());
    });
}

// --- Sprite operations passed on ------------------------------------------------

void SpriteControlBase::CutRight(float pct)
{
    // The layers receive the same pct as the sprite, while the text is left whole. The other cuts
    // and Uncut work the same way.
    SpriteBase::CutRight(pct);
    EachLayer([&](SpriteRoot& layer) { layer.CutRight(pct); });
}

void SpriteControlBase::CutLeft(float pct)
{
    SpriteBase::CutLeft(pct);
    EachLayer([&](SpriteRoot& layer) { layer.CutLeft(pct); });
}

void SpriteControlBase::CutTop(float pct)
{
    SpriteBase::CutTop(pct);
    EachLayer([&](SpriteRoot& layer) { layer.CutTop(pct); });
}

void SpriteControlBase::CutBottom(float pct)
{
    SpriteBase::CutBottom(pct);
    EachLayer([&](SpriteRoot& layer) { layer.CutBottom(pct); });
}

void SpriteControlBase::Uncut()
{
    SpriteBase::Uncut();
    EachLayer([&](SpriteRoot& layer) { layer.Uncut(); });
}

void SpriteControlBase::RemoveClipping()
{
    // An exempt control returns before anything is passed on, so its text and layers keep their
    // clipping too. The two clip setters below follow the same rule.
    if (exemptFromClipping)
        return;
    SpriteBase::RemoveClipping();
    if (Live(textObject))
        textObject->SetClipped(false);
    EachLayer([&](SpriteRoot& layer) { layer.RemoveClipping(); });
    // The refit comes last because it reads the vertices and text corners that the steps above may
    // have changed.
    UpdateCollider();
}

void SpriteControlBase::set_ClipOn(bool value)
{
    if (exemptFromClipping)
        return;
    SpriteBase::set_ClipOn(value);
    if (Live(textObject))
        textObject->SetClipped(value);
    EachLayer([&](SpriteRoot& layer) { layer.set_ClipOn(value); });
    UpdateCollider();
}

void SpriteControlBase::set_ClipArea(Rect3D r)
{
    if (exemptFromClipping)
        return;
    SpriteBase::set_ClipArea(r);
    if (Live(textObject))
        textObject->SetClipRect(r);
    EachLayer([&](SpriteRoot& layer) { layer.set_ClipArea(r); });
    UpdateCollider();
}

void SpriteControlBase::set_ViewCamera(Camera* camera)
{
    SpriteBase::set_ViewCamera(camera);
    if (Live(textObject))
        textObject->SetCamera(camera);
}

void SpriteControlBase::AttachCamera(Camera* camera)
{
    SpriteBase::AttachCamera(camera);
    if (Live(textObject))
        textObject->SetCamera(camera);
    // With pixelPerfect the size is computed rather than given, so the box is fitted again after
    // the camera changes.
    if (pixelPerfect)
        UpdateCollider();
}

void SpriteControlBase::Hide(bool hide)
{
    if (!started)
        Start();
    // Taken before the base call changes it, since the box must react only to a real change of
    // visibility.
    const bool wasHidden = hidden;
    if (!hasOwnCollider && ColliderIsOwnBox())
    {
        // Only the step from shown to hidden saves the size. A second Hide(true) would otherwise
        // save the zero size written by the first.
        if (!wasHidden && hide && ControlScriptCalls::IsPlaying())
        {
            colliderSizeBeforeHide = ControlScriptCalls::BoxSize(collider);
            ControlScriptCalls::SetBoxSize(collider, Vector3{0.0F, 0.0F, 0.0F});
        }
        else if (wasHidden && !hide)
            ControlScriptCalls::SetBoxSize(collider, colliderSizeBeforeHide);
    }
    SpriteBase::Hide(hide);
    EachLayer([&](SpriteRoot& layer) { layer.Hide(hide); });
    if (Live(textObject))
        textObject->Hide(hide);
    // This has to follow the base call, because UpdateCollider gives up while hidden is set. It
    // also replaces the restored size if the quad or text changed in the meantime.
    if (!hide)
        UpdateCollider();
}

// --- Container -----------------------------------------------------------------------

void SpriteControlBase::set_Container(IControlContainer* value)
{
    // The old container gives up the layers and the text before the new one receives them. The
    // control's own object is not handed over here, only its parts.
    if (container != nullptr)
    {
        EachLayer([&](SpriteRoot& layer) { container->RemoveChild(ControlScriptCalls::GameObjectOf(layer)); });
        if (GameObject* textObjectOwner = TextGameObject())
            container->RemoveChild(textObjectOwner);
    }
    if (value == nullptr)
    {
        container = nullptr;
        return;
    }
    EachLayer([&](SpriteRoot& layer) { value->AddChild(ControlScriptCalls::GameObjectOf(layer)); });
    if (GameObject* textObjectOwner = TextGameObject())
        value->AddChild(textObjectOwner);
    container = value;
}

bool SpriteControlBase::AcceptContainer(IControlContainer* candidate)
{
    // A candidate that is not the nearest container is refused, and the current container stays as
    // it is.
    if (!ControlSharedLogic::IsNearestContainer(ControlScriptCalls::TransformOf(*this), candidate))
        return false;
    set_Container(candidate);
    return true;
}

GameObject* SpriteControlBase::get_gameObject()
{
    return ControlScriptCalls::GameObjectOf(*this);
}

Transform* SpriteControlBase::get_transform()
{
    return ControlScriptCalls::TransformOf(*this);
}

std::string SpriteControlBase::get_name()
{
    return ControlScriptCalls::ObjectName(*this);
}

void SpriteControlBase::OnInputRef(POINTER_INFO& ptr)
{
    // The base does no handling of its own; the record goes on to the container, by reference, so
    // changes made to it here would be seen there.
    ControlSharedLogic::PassInputUp(container, ptr);
}

// --- States and labels ---------------------------------------------------------------

std::vector<std::string> SpriteControlBase::ListStateNames()
{
    std::vector<std::string> names;
    // A null entry yields an empty name, so position i in the result still belongs to state i.
    for (const std::unique_ptr<StateAnimation>& state : get_StateTable())
        names.push_back(state != nullptr ? state->name : std::string());
    return names;
}

ControlStatusInfo SpriteControlBase::GetStateInfo(int32_t index)
{
    ControlStatusInfo info;
    StateAnimationList& states = get_StateTable();
    // An index outside the table leaves stateObject null, while the two virtual getters below
    // still receive that index and must cope with it. The pointer is borrowed from the table and
    // lasts only as long as the entry does.
    if (index >= 0 && static_cast<size_t>(index) < states.size())
        info.stateObject = states[static_cast<size_t>(index)].get();
    info.transitions = GetTransitions(index);
    info.label = GetStateLabel(index);
    return info;
}

void SpriteControlBase::ApplyStateLabel(int32_t index)
{
    const std::string label = GetStateLabel(index);
    if (ControlSharedLogic::LabelReplacesText(label, Live(textObject)))
        set_Text(label);
}

// --- Drag and drop ---------------------------------------------------------------

void SpriteControlBase::set_DragLift(float value)
{
    // Stored before following again, so that a drag in progress uses the new lift.
    dragLift = value;
    ControlSharedLogic::FollowPointerAgain(*this, dragDropHandler->get_IsDragging());
}

// --- Copying ---------------------------------------------------------------------

void SpriteControlBase::Copy(SpriteRoot* source)
{
    CopyWithFlags(source, kCopyEveryPart);
}

void SpriteControlBase::CopyControl(IUIObject* source)
{
    // The cast yields null for a null source or another kind of control, and then nothing is
    // copied.
    if (auto* control = dynamic_cast<SpriteControlBase*>(source))
        Copy(control);
}

void SpriteControlBase::CopyControlWithFlags(IUIObject* source, int32_t flags)
{
    if (auto* control = dynamic_cast<SpriteControlBase*>(source))
        CopyWithFlags(control, flags);
}

// Each part is copied only if its bit is set. Flags of 12, for example, are kCopyCaption with
// kCopyUserData: text and data are taken, while look, collider, container and animation stay.
// Derived controls can override this, and Copy, CopyControl and CopyControlWithFlags all come
// through it.
void SpriteControlBase::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    if (source == nullptr)
        return;
    const bool playing = ControlScriptCalls::IsPlaying();
    auto* other = dynamic_cast<SpriteControlBase*>(source);
    if ((flags & kCopyVisuals) != 0)
    {
        SpriteBase::Copy(source);
        // A plain sprite can give only its look and size. A computed size is worked out again
        // instead of being taken from the source.
        if (other == nullptr)
        {
            if (pixelPerfect || sizeFromFrame)
                RecomputeSize();
            else
                SetSize(source->width, source->height);
            return;
        }
    }
    // Every other part comes only from a control.
    if (other == nullptr)
        return;
    if ((flags & kCopyTransitionSet) != 0)
    {
        std::vector<TransitionGroup*> mine = get_Transitions();
        std::vector<TransitionGroup*> theirs = other->get_Transitions();
        // Groups are paired by position, and those without a partner stay unchanged: with 4 here
        // and 3 in the source, the fourth keeps its settings.
        const size_t both = std::min(mine.size(), theirs.size());
        for (size_t i = 0; i < both; ++i)
        {
            if (mine[i] == nullptr || theirs[i] == nullptr)
                continue;
            if (!playing)
                mine[i]->CloneFrom(theirs[i]);
            else
                mine[i]->CopySettingsFrom(theirs[i]);
        }
    }
    if ((flags & kCopyCaption) != 0)
    {
        // A text this control already has takes the source's settings.
        if (!ControlSharedLogic::CloneTextFrom(*this, *other) && Live(textObject) && Live(other->textObject))
            textObject->CopyFrom(*other->textObject);
        text = other->text;
        textDepthOffset = other->textDepthOffset;
        colliderCoversText = other->colliderCoversText;
    }
    if ((flags & kCopyUserData) != 0)
        data = other->data;
    // The collider comes before CopyStatus, whose Hide saves the box size and empties it when the
    // source is hidden.
    if ((flags & kCopyVisuals) != 0)
        CopyCollider(other, source, true);
    if ((flags & kCopyDragSettings) != 0)
    {
        isDraggable = other->isDraggable;
        dragLift = other->dragLift;
        returnEasing = other->returnEasing;
        returnDuration = other->returnDuration;
    }
    if ((flags & kCopyOptions) != 0)
        releasePointerOnDisable = other->releasePointerOnDisable;
    if ((flags & kCopyHandlers) != 0)
    {
        // The source's callbacks replace the ones set here; they are not added to them.
        changeDelegate = other->changeDelegate;
        inputDelegate = other->inputDelegate;
    }
    // Status is last because it starts an animation, which should run on the visuals and
    // transitions already copied. Copying only the visuals also brings it along, container
    // included.
    if ((flags & (kCopyVisuals | kCopyStatus)) != 0)
        CopyStatus(other);
}

// Both pointers name the same source, once as a control and once as a sprite. A live source
// collider is copied; without one, a box or sphere is fitted to the source sprite, but only in
// play.
void SpriteControlBase::CopyCollider(SpriteControlBase* source, SpriteRoot* sprite, bool)
{
    if (Live(source->collider))
    {
        const ColliderShape shape = ControlScriptCalls::ShapeOf(source->collider);
        // hasOwnCollider is taken over only together with a newly made collider; one that was here
        // already keeps its own rule for refitting.
        if (!Live(collider))
        {
            collider = ControlScriptCalls::AddCollider(*this, shape);
            hasOwnCollider = source->hasOwnCollider;
        }
        if (!Live(collider))
            return;
        // Shape data is copied only between equal shapes. If they differ, the existing collider
        // keeps its form and takes just the trigger setting.
        if (ControlScriptCalls::ShapeOf(collider) == shape)
            ControlScriptCalls::CopyShape(source->collider, collider);
        ControlScriptCalls::SetTrigger(collider, ControlScriptCalls::IsTrigger(source->collider));
        return;
    }
    if (!ControlScriptCalls::IsPlaying())
        return;
    const Vector3 size{sprite->width, sprite->height, 0.001F};
    const Vector3 centre = sprite->CenterOfQuad();
    if (!Live(collider))
    {
        // A control whose width or height is zero or NaN has no area to hit, so it gets no
        // collider.
        if (width == 0.0F || height == 0.0F || std::isnan(width) || std::isnan(height))
            return;
        collider = ControlScriptCalls::AddCollider(*this, ColliderShape::Box);
        if (collider == nullptr)
            return;
        ControlScriptCalls::SetTrigger(collider, true);
        ControlScriptCalls::SetBoxSize(collider, size);
        ControlScriptCalls::SetBoxCenter(collider, centre);
        return;
    }
    switch (ControlScriptCalls::ShapeOf(collider))
    {
    case ColliderShape::Box:
        ControlScriptCalls::SetBoxSize(collider, size);
        ControlScriptCalls::SetBoxCenter(collider, centre);
        break;
    case ColliderShape::Sphere: ControlScriptCalls::SetSphere(collider, centre, std::max(sprite->width, sprite->height)); break;
    default: break;
    }
}

void SpriteControlBase::CopyStatus(SpriteControlBase* source)
{
    // Joining the source's container moves this control's layers and text from the old container
    // to the new one.
    set_Container(source->container);
    if (ControlScriptCalls::IsPlaying())
    {
        set_isUsable(source->get_isUsable());
        Hide(source->hidden);
    }
    // The look is shown again: the current animation by its index, one
    // without an index as a copy of the source's, else the first state.
    if (currentAnimation != nullptr && currentAnimation->index >= 0)
        StartAnimation(currentAnimation->index);
    else if (currentAnimation != nullptr && source->currentAnimation != nullptr)
    {
        // The list owns the clone, so the source's animation is not shared. The pointer is read
        // back from the list after the append.
        animations.emplace_back(source->currentAnimation->Clone());
        StartAnimation(animations.back().get());
    }
    else if (!animations.empty())
        StartAnimation(0);
}

// --- Scenes ------------------------------------------------------------------------

void SpriteControlBase::SaveControlFields()
{
    // Scenes store savedText rather than the text field; LoadControlFields does the reverse.
    savedText = ControlSharedLogic::SaveText(text);
}

void SpriteControlBase::LoadControlFields()
{
    ControlSharedLogic::LoadText(savedText, text);
}

// --- Edit-time snapshot ------------------------------------------------------------

void SpriteControlSnapshot::Capture(SpriteRoot* s)
{
    SettingsSnapshot::Capture(s);
    if (auto* control = dynamic_cast<SpriteControlBase*>(s))
        ControlSharedLogic::CaptureText(*control, text, textDepthOffset);
}

bool SpriteControlSnapshot::HasChanged(SpriteRoot* s)
{
    auto* control = dynamic_cast<SpriteControlBase*>(s);
    if (control == nullptr)
        return SettingsSnapshot::HasChanged(s);
    // The text is checked first, and a difference is applied to the control as part of the check.
    // Only when nothing differs there does the answer come from the sprite settings.
    if (ControlSharedLogic::ReapplyChangedText(*control, text, textDepthOffset) == ControlSharedLogic::TextChange::None)
        return SettingsSnapshot::HasChanged(s);
    return true;
}

SpriteControlBase::PointerLook SpriteControlBase::LookAfterPointerEvent(const POINTER_INFO& ptr, bool highlightsOff) const
{
    switch (ptr.eventKind)
    {
    case InputEvent::Press:
    case InputEvent::Drag: return highlightsOff ? PointerLook::Keep : PointerLook::Pressed;
    case InputEvent::Release:
    case InputEvent::Tap:
        // The null test matters because a hit on nothing could also hold a null collider, and the
        // two would compare equal. A mouse released over the control gives Hovered, while a touch
        // released at the same spot gives Own.
        if (ptr.pointerType != kPointerTouch && collider != nullptr && ptr.hit.m_Collider.Get() == collider && !highlightsOff)
            return PointerLook::Hovered;
        return PointerLook::Own;
    case InputEvent::Move: return highlightsOff ? PointerLook::Keep : PointerLook::Hovered;
    case InputEvent::LeftTarget:
    case InputEvent::ReleasedOutside: return PointerLook::Own;
    default: return PointerLook::Keep;
    }
}
