#pragma once
// The kit's scrolling list: items laid out one after another along one axis
// inside a rectangular view, moved as one block (the mover) by drags,
// flicks, the scroll wheel, a scroll bar or eased glides to an item, with
// only the items inside the view shown and the two at its edges clipped.
// The scroll position is 0 at the start of the content and 1 at its end;
// one unit is `overflowLength` of distance.
//
// A script component: scenes carry its settings, the engine runs its Awake,
// Start and Update. Code can also make one over a given transform and object.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/KitoAnimation.h"
#include "TouchUI/Input/ControlDelegates.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/Lists/IUIListObject.h"

namespace OrvelEngine
{
class Camera;
class Collider;
} // namespace OrvelEngine
class Slider;
class SpriteBatchManager;

typedef KitCallbackList<IUIListObject*> ItemSettledDelegate;

// A prefab the list makes an item of at start, with the text it gets
// (empty: the item keeps its own).
struct ItemPrefabEntry
{
    OrvelEngine::GameObject* item = nullptr;
    std::string itemText;
};

// An entry of the prefab list as scenes carry it.
class ItemPrefabRecord : public System::Object
{
public:
    Durnex::Ref<OrvelEngine::GameObject> item;
    Durnex::Ref<System::String> itemText;
};

// A duration in seconds, so the glide form taking (item, duration, easing)
// can never be confused with the (item, easing, duration) form.
struct GlideSeconds
{
    explicit GlideSeconds(float s) : value(s) {}
    float value;
};

class ScrollList : public OrvelEngine::DurnexBehaviour, public IUIObject
{
public:
    enum Orientation : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum Direction : int32_t
    {
        Forward = 0,
        Reverse = 1,
    };
    enum Alignment : int32_t
    {
        LeftOrTop = 0,
        Center = 1,
        RightOrBottom = 2,
    };

    // Settings.
    bool scrollByDrag = true;
    float wheelScrollFactor = 100.0F;
    float inertiaFriction = 0.04F;
    bool snapToItems = false;
    float shortestSnapTime = 1.0F;
    EasingKind settleEasing = static_cast<EasingKind>(22);
    Slider* slider = nullptr;
    Orientation orientation = Horizontal;
    Direction direction = Forward;
    Alignment alignment = Center;
    OrvelEngine::Vector2 viewSize{0.0F, 0.0F};
    OrvelEngine::Vector2 worldViewSize{0.0F, 0.0F};
    bool viewSizeInPixels = false;
    OrvelEngine::Camera* viewCamera = nullptr;
    Rect3D clipRect{};
    float itemSpacing = 0.0F;
    float worldItemSpacing = 0.0F;
    bool spaceAtEnds = true;
    float endPadding = 0.0F;
    float worldEndPadding = 0.0F;
    bool activateOnAdd = true;
    bool clipItems = true;
    bool layOutAtOnce = true;
    float dragThreshold = std::numeric_limits<float>::quiet_NaN();
    // Scene objects added at start, then items made of prefabs.
    std::vector<OrvelEngine::GameObject*> presetItems;
    std::vector<ItemPrefabEntry> itemPrefabs;
    OrvelEngine::DurnexBehaviour* invokeTarget = nullptr;
    std::string invokeMethod;
    SpriteBatchManager* spriteManager = nullptr;
    bool releasePointerOnDisable = false;
    EasingKind relayoutEasing = static_cast<EasingKind>(22);
    float relayoutEaseDuration = 0.5F;
    float relayoutEaseDelay = 0.0F;
    bool lockInputWhileEasing = true;
    int32_t deletesPerFrame = 5;
    bool easeItemsNow = false;
    bool easeScrollNow = false;
    // Item movements and the scroll correction still running.
    std::vector<KitoAnimation*> runningEases;
    KitoAnimation* scrollEase = nullptr;
    bool repositionOnActivate = true;

    // Run-time state.
    float contentLength = 0.0F;
    IUIListObject* selectedItem = nullptr;
    IUIObject* lastChosenControl = nullptr;
    float scrollPosition = 0.0F;
    OrvelEngine::Transform* mover = nullptr;
    std::vector<IUIListObject*> items;
    std::vector<IUIListObject*> visibleItems;
    std::vector<IUIListObject*> nextVisibleItems;
    bool isUsable = true;
    IControlContainer* container = nullptr;
    InputDelegate inputDelegate;
    ChangeDelegate changeDelegate;
    ItemSettledDelegate itemSettledDelegate;
    bool clipDuringMotion = false;
    OrvelEngine::Vector3 cachedPosition{0.0F, 0.0F, 0.0F};
    OrvelEngine::Quaternion cachedRotation{0.0F, 0.0F, 0.0F, 1.0F};
    OrvelEngine::Vector3 cachedScale{1.0F, 1.0F, 1.0F};
    bool started = false;
    bool awakened = false;
    // Set by OnDestroy: a finger held on the list may still target it.
    bool destroyed = false;
    std::vector<IUIListObject*> newItems;
    bool itemsInsertedMidList = false;
    // A vector, not a deque: a deque allocates even when empty, and the
    // collector frees the list without running its destructor.
    std::vector<IUIListObject*> itemsToDelete;
    bool isScrolling = false;
    bool noTouch = true;
    float velocitySmoothing = 0.0F;
    float smoothedDelta = 0.0F;
    float overscrollAllowance = 0.0F;
    float scrollDelta = 0.0F;
    float stopSpeedLog = -4.0F;
    float lastFrameTime = 0.0F;
    float frameTime = 0.0F;
    float velocitySampleInterval = 0.06F;
    float velocityTimer = 0.0F;
    float overflowLength = 0.0F;
    float autoScrollDuration = 0.0F;
    float autoScrollStart = 0.0F;
    float autoScrollTarget = 0.0F;
    float autoScrollDelta = 0.0F;
    float autoScrollTime = 0.0F;
    bool autoScrolling = false;
    bool dragMoved = false;
    Interpolator autoScrollEasing = nullptr;
    IUIListObject* snappedItem = nullptr;
    float worldUnitsPerPixel = 0.0F;
    OrvelEngine::Collider* listCollider = nullptr;
    DragDropDelegate dragDropDelegate;

    // The engine's fixed time step, turning decay frames into seconds.
    float fixedTimeStep = 0.02F;
    // The UI manager's drag threshold, copied at start when ours is unset.
    float managerDragThreshold = 0.0F;

    // The references and the method name as scenes carry them.
    Durnex::Ref<Slider> savedSlider;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    Durnex::Ref<OrvelEngine::Camera> savedViewCamera;
    Durnex::Ref<SpriteBatchManager> savedSpriteManager;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>> savedPresetItems;
    Durnex::Ref<Durnex::Array<Durnex::Ref<ItemPrefabRecord>>> savedItemPrefabs;

    // As a component: its transform and object are its owner's, taken at wake-up.
    ScrollList() = default;
    // The list's own transform and object.
    ScrollList(OrvelEngine::Transform* ownTransform, OrvelEngine::GameObject* ownObject, std::string name);
    ScrollList(const ScrollList&) = delete;
    ScrollList& operator=(const ScrollList&) = delete;

    // A new object of that name at that world place carrying a list.
    static ScrollList* Create(const std::string& name, OrvelEngine::Vector3 position);
    static ScrollList* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    void OnBeforeSerialize();
    void OnAfterDeserialize();
    // The collector frees the component without running its destructor.
    void Finalize() override;

    // Wake-up, start and per-frame steps.
    void Awake();
    void Start();
    void Update();
    // Stops the list's eases; with `releasePointerOnDisable` the UI
    // manager lets go of the list.
    void OnDisable();
    // Ends the list's glides and takes its callbacks off its scroll bar,
    // which may outlive it; input that still reaches the list is ignored.
    void OnDestroy();

    // View, camera and sizes.
    void RefreshLayout();
    // The view's outline in the editor.
    void OnDrawGizmos();
    // The view measured in pixels of that camera; the settings are kept.
    void SetViewPixelSize(OrvelEngine::Camera* camera, float width, float height);

    // Layout.
    void LayOutItems();
    void RelayoutItems();
    void LayOutNewItems();
    void UpdateContentLength(float change);
    void ApplyScrollPosition(float position);
    // Activates the list's object and lays its items out again.
    void ShowList();
    float GetContentLength() const { return contentLength; }
    float GetOverflowLength() const { return overflowLength; }
    float AlignTop(IUIListObject* item);
    float AlignCenter(IUIListObject* item);
    float AlignBottom(IUIListObject* item);
    float AlignLeft(IUIListObject* item);
    float AlignRight(IUIListObject* item);
    // An item movement or the scroll correction has ended.
    static void OnEaseFinished(void* self, KitoAnimation* anim);

    // Clipping.
    void UpdateClipRect();
    void ClipVisibleItems();

    // Scrolling and input.
    void OnItemDragged(POINTER_INFO ptr);
    void OnItemReleased();
    void OnWheel(float amount);
    void ScrollTo(float position);
    float get_ScrollPosition() const { return scrollPosition; }
    void set_ScrollPosition(float position) { ScrollTo(position); }
    void ScrollToItem(IUIListObject* item, EasingKind easing, float duration);
    void ScrollToItem(IUIListObject* item, float duration);
    // The game's argument order: the duration before the easing.
    void ScrollToItem(IUIListObject* item, GlideSeconds duration, EasingKind easing) { ScrollToItem(item, easing, duration.value); }
    void ScrollToItemAt(int32_t index, EasingKind easing, float duration);
    void ScrollToItemAt(int32_t index, float duration);
    IUIListObject* GetSnappedItem() const { return snappedItem; }
    void SnapToNearestItem();
    // The scroll bar's callbacks, registered on the slider at start.
    static void OnSliderChanged(void* self, IUIObject* slider);
    static void OnSliderInput(void* self, POINTER_INFO& ptr);

    // Items.
    void InsertItem(IUIListObject* item, int32_t position, const std::string* text, bool ease);
    void InsertItem(IUIListObject* item, int32_t position) { InsertItem(item, position, nullptr, false); }
    void InsertItem(IUIListObject* item, int32_t position, bool ease) { InsertItem(item, position, nullptr, ease); }
    void InsertItem(IUIListObject* item, int32_t position, const std::string& text) { InsertItem(item, position, &text, false); }
    // A literal text is a text, not an easing flag.
    void InsertItem(IUIListObject* item, int32_t position, const char* text) { InsertItem(item, position, std::string(text)); }
    void AddItem(IUIListObject* item) { InsertItem(item, Count(), nullptr, false); }
    void AddItem(IUIListObject* item, const std::string& text) { InsertItem(item, Count(), &text, false); }
    // The object's list entry; an object without one is logged and not added.
    void AddItem(OrvelEngine::GameObject* object);
    // A copy of the prefab inserted as an entry; null when the prefab or its
    // copy is no list entry (nothing is inserted then).
    IUIListObject* CreateItem(OrvelEngine::GameObject* prefab, int32_t position, const std::string* text, bool ease);
    IUIListObject* CreateItem(OrvelEngine::GameObject* prefab);
    IUIListObject* CreateItem(OrvelEngine::GameObject* prefab, const std::string& text);
    IUIListObject* CreateItem(OrvelEngine::GameObject* prefab, int32_t position) { return CreateItem(prefab, position, nullptr, false); }
    IUIListObject* CreateItem(OrvelEngine::GameObject* prefab, int32_t position, bool ease) { return CreateItem(prefab, position, nullptr, ease); }
    IUIListObject* CreateItem(OrvelEngine::GameObject* prefab, int32_t position, const std::string& text) { return CreateItem(prefab, position, &text, false); }
    // A literal text is a text, not an easing flag.
    IUIListObject* CreateItem(OrvelEngine::GameObject* prefab, int32_t position, const char* text) { return CreateItem(prefab, position, std::string(text)); }
    void RemoveItem(int32_t index, bool destroy, bool ease);
    void RemoveItem(int32_t index, bool destroy) { RemoveItem(index, destroy, false); }
    void RemoveItem(IUIListObject* item, bool destroy, bool ease = false);
    void ClearList(bool destroy);
    int32_t Count() const { return static_cast<int32_t>(items.size()); }
    IUIListObject* GetItem(int32_t index) const;

    // Selection and choice.
    IUIListObject* get_SelectedItem() const { return selectedItem; }
    void set_SelectedItem(IUIListObject* item);
    void SetSelectedItem(int32_t index);
    void SelectFromItem(IUIListObject* item);
    void ItemChosen(IUIObject* control);
    IUIObject* get_LastChosenControl() const { return lastChosenControl; }
    // Told by an entry that is being destroyed: the list lets go of it as
    // its selection and last choice, without calling into it.
    void ForgetItem(IUIListObject* item);
    void AddItemSettledDelegate(ItemSettledDelegate::Entry d) { itemSettledDelegate.Add(d); }
    void RemoveItemSettledDelegate(ItemSettledDelegate::Entry d) { itemSettledDelegate.Remove(d); }

    // The control interface.
    // The list is no drag source; a drop notification goes to its
    // drag-and-drop callbacks.
    bool get_IsDraggable() override { return false; }
    int32_t get_DropLayers() override { return -1; }
    bool get_IsDragging() override { return false; }
    void set_DropTarget(OrvelEngine::GameObject*) override {}
    void FollowPointer(POINTER_INFO) override {}
    void HandleDragDrop(KitoDragDropParams params) override { dragDropDelegate.Invoke(params); }
    void SetDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Set(d); }
    void AddDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Add(d); }
    void RemoveDragDropDelegate(DragDropDelegate::Entry d) { dragDropDelegate.Remove(d); }
    bool get_isUsable() override { return isUsable; }
    void set_isUsable(bool value) override;
    bool get_releasePointerOnDisable() override { return releasePointerOnDisable; }
    void set_releasePointerOnDisable(bool value) override { releasePointerOnDisable = value; }
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    IControlContainer* get_Container() override { return container; }
    void set_Container(IControlContainer* value) override;
    OrvelEngine::GameObject* get_gameObject() override { return m_Object; }
    OrvelEngine::Transform* get_transform() override { return m_Transform; }
    std::string get_name() override { return m_Name; }
    // Takes the candidate as its container when the candidate's object is
    // above the list with no other container between (the items are not
    // added to it).
    bool AcceptContainer(IControlContainer* candidate) override;
    bool AcceptFocus() override { return false; }
    void OnInput(POINTER_INFO ptr) override;
    void SetInputDelegate(InputDelegate::Entry d) { inputDelegate.Set(d); }
    void AddInputDelegate(InputDelegate::Entry d) { inputDelegate.Add(d); }
    void RemoveInputDelegate(InputDelegate::Entry d) { inputDelegate.Remove(d); }
    void SetChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Set(d); }
    void AddChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Add(d); }
    void RemoveChangeDelegate(ChangeDelegate::Entry d) { changeDelegate.Remove(d); }

private:
    typedef float (ScrollList::*AlignmentFunc)(IUIListObject*);
    void EnsureStarted();
    void ApplyCameraAndSizes();
    void FitListCollider();
    float ComputeWorldUnitsPerPixel(OrvelEngine::Camera* camera);
    void AddStartItems();
    void StopRunningEases();
    void UpdateContentLengthAndClip(float change);
    void StartScrollCorrection(float from);
    void StepScrollCorrection();
    void LockInputForEases();
    void UnlockInputForEases();
    void LayOutHorizontally(bool recomputeEdges);
    void LayOutVertically(bool recomputeEdges);
    void PlaceItem(IUIListObject* item, OrvelEngine::Vector3 target);
    void RunPendingLayout();
    float ViewLength() const { return orientation == Vertical ? worldViewSize.y : worldViewSize.x; }
    float StartGap() const { return spaceAtEnds ? worldItemSpacing : 0.0F; }
    float ItemTarget(IUIListObject* item);
    bool HasOverflow() const { return overflowLength != 0.0F && std::isfinite(overflowLength); }
    void HideItem(IUIListObject* item);
    bool IsGone(IUIListObject* item);
    void TakeFromContainer(IUIListObject* item);
    bool ChosenFrom(IUIListObject* item) const;
    void KeepSizesFinite();
    OrvelEngine::Vector2 TopLeftOf(IUIListObject* item);
    OrvelEngine::Vector2 BottomRightOf(IUIListObject* item);
    bool LiveAndInView(int32_t index, float low, float high);
    void ShowItem(IUIListObject* item);
    OrvelEngine::Vector3 PositionOf(IUIListObject* item);
    bool ReachesIntoView(IUIListObject* item, float low, float high);
    bool EndsInsideView(IUIListObject* item, float low, float high);
    bool DeleteStep();
    void PassUp(const POINTER_INFO& ptr);
    void CheckOwnTransform();

    OrvelEngine::Transform* m_Transform = nullptr;
    OrvelEngine::GameObject* m_Object = nullptr;
    std::string m_Name;
    int32_t m_DeleteJobs = 0;
    bool m_IsComponent = false;
    // The scroll correction's glide: from its start to the new end.
    bool m_ScrollEaseRunning = false;
    float m_ScrollEasePair[2] = {0.0F, 0.0F};
    // The start count of each running ease: an animation object the
    // animator has handed to someone else since is not ours to stop.
    std::vector<uint32_t> m_EaseStarts;
    bool m_HoldsInputLock = false;
    uint32_t m_ClipPasses = 0;
};
