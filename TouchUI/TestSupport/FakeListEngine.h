/*
 * Serves as the current list engine while an instance lives, answering queries from nodes and maps
 * that a test fills in and recording many of the calls that have effects, so the test can check
 * them afterwards. Object and transform handles are the same node pointer under two types, so
 * turning one into the other needs no lookup. The engine owns its nodes and keeps them until it is
 * itself destroyed, even those marked destroyed. FakeListItem is the other side of the
 * conversation: it refers to a node, reports edges fixed by the test and counts what the list asks
 * of it, so its node must outlive it.
 */
#pragma once
// A scroll list's engine for tests: objects are nodes of a small hierarchy
// (one record stands for both an object and its transform) with a local
// position, parent, layer and active flag; world space is local space moved
// by the parents' positions (no rotation or scale); destroyed nodes, named
// calls and warnings are recorded; the real-time clock is set by hand.
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Lists/IUIListObject.h"
#include "TouchUI/Lists/ListEngine.h"
#include "TouchUI/Lists/ScrollList.h"

namespace kit_test
{
// Parent links are plain pointers that own nothing. They must not form a loop, because World() and
// ActiveInHierarchy() follow them until they reach null.
struct FakeListNode
{
    std::string name;
    OrvelEngine::Vector3 local{0.0F, 0.0F, 0.0F};
    FakeListNode* parent = nullptr;
    bool active = true;
    bool destroyed = false;
    int32_t layer = 0;
    // Both casts keep the node's address, so either From() undoes either of them. A null handle
    // stays a null node.
    OrvelEngine::Transform* AsTransform() { return reinterpret_cast<OrvelEngine::Transform*>(this); }
    OrvelEngine::GameObject* AsGameObject() { return reinterpret_cast<OrvelEngine::GameObject*>(this); }
    static FakeListNode* From(OrvelEngine::Transform* t) { return reinterpret_cast<FakeListNode*>(t); }
    static FakeListNode* From(OrvelEngine::GameObject* g) { return reinterpret_cast<FakeListNode*>(g); }
    OrvelEngine::Vector3 World() const
    {
        // Sums the node's own offset and those of its ancestors: (1, 2, 0) under (10, 0, 0) under
        // (0, 5, 0) gives (11, 7, 0).
        OrvelEngine::Vector3 p = local;
        for (FakeListNode* up = parent; up != nullptr; up = up->parent)
            p = OrvelEngine::Vector3::op_Addition(p, up->local);
        return p;
    }
    // One inactive ancestor is enough to make the node inactive, whatever its own flag says. The
    // destroyed mark plays no part here.
    bool ActiveInHierarchy() const
    {
        for (const FakeListNode* n = this; n != nullptr; n = n->parent)
            if (!n->active)
                return false;
        return true;
    }
};

class FakeListEngine : public ListEngine
{
public:
    // The earlier engine is kept for the destructor to put back, so nested instances must end in
    // the reverse order of their construction.
    FakeListEngine() { m_Previous = SetListEngine(this); }
    ~FakeListEngine() override { SetListEngine(m_Previous); }
    // A copy would put the earlier engine back a second time from its own destructor, so copying
    // is ruled out.
    FakeListEngine(const FakeListEngine&) = delete;
    FakeListEngine& operator=(const FakeListEngine&) = delete;

    FakeListNode& NewNode(const std::string& name, FakeListNode* parent = nullptr)
    {
        // Each node is allocated on its own, so the references and handles given out stay valid
        // when the vector grows and moves its pointers.
        m_Nodes.push_back(std::make_unique<FakeListNode>());
        m_Nodes.back()->name = name;
        m_Nodes.back()->parent = parent;
        return *m_Nodes.back();
    }

    OrvelEngine::Transform* CreateChild(OrvelEngine::Transform* parent, const char* name) override
    {
        // A null parent passes through the cast unchanged and makes the new node a root.
        return NewNode(name, FakeListNode::From(parent)).AsTransform();
    }
    OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* t) override { return FakeListNode::From(t)->local; }
    void SetLocalPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 p) override
    {
        // Counts writes made through this call only. SetParent() changes the local position
        // directly and leaves the count alone.
        ++positionWrites;
        FakeListNode::From(t)->local = p;
    }
    void SetParent(OrvelEngine::Transform* child, OrvelEngine::Transform* parent, bool reset) override
    {
        FakeListNode* node = FakeListNode::From(child);
        // Must be read before the parent changes, because World() climbs whatever parent the node
        // has at that moment.
        OrvelEngine::Vector3 world = node->World();
        node->parent = FakeListNode::From(parent);
        // A reset puts the node exactly on its new parent. A node that loses its parent without a
        // reset takes its old world position as its local one and so stays in place: (2, 0, 0)
        // under (10, 0, 0) becomes (12, 0, 0).
        if (reset)
            node->local = OrvelEngine::Vector3{0.0F, 0.0F, 0.0F};
        else if (node->parent == nullptr)
            node->local = world;
    }
    OrvelEngine::Matrix4x4 LocalToWorld(OrvelEngine::Transform* t) override
    {
        OrvelEngine::Matrix4x4 m = OrvelEngine::Matrix4x4::get_identityMatrix();
        OrvelEngine::Vector3 p = FakeListNode::From(t)->World();
        // With no rotation or scale, only the translation in the last column differs from the
        // identity.
        m.e03 = p.x;
        m.e13 = p.y;
        m.e23 = p.z;
        return m;
    }
    void WorldPose(OrvelEngine::Transform* t, OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation,
                   OrvelEngine::Vector3& scale) override
    {
        position = FakeListNode::From(t)->World();
        rotation = OrvelEngine::Quaternion::get_identityRotation();
        scale = OrvelEngine::Vector3{1.0F, 1.0F, 1.0F};
    }
    OrvelEngine::Vector3 RayOnPlane(OrvelEngine::Ray ray, OrvelEngine::Transform* mover, OrvelEngine::Transform* space) override
    {
        // The plane is the one of constant z through the mover, whatever the mover's x and y are.
        float planeZ = FakeListNode::From(mover)->World().z;
        // A ray from z = -100 with direction z = 1 meets a plane at z = 0 after 100 units. A ray
        // parallel to the plane would divide by zero, so it gets 0 and its hit is its own origin.
        float enter = ray.m_Direction.z != 0.0F ? (planeZ - ray.m_Origin.z) / ray.m_Direction.z : 0.0F;
        OrvelEngine::Vector3 hit = OrvelEngine::Vector3::op_Addition(ray.m_Origin, OrvelEngine::Vector3::op_Multiply(ray.m_Direction, enter));
        // The hit is returned relative to the space node: a hit at (12, 3, 0) with that node at
        // (10, 0, 0) gives (2, 3, 0).
        return OrvelEngine::Vector3::op_Subtraction(hit, FakeListNode::From(space)->World());
    }
    OrvelEngine::Transform* Parent(OrvelEngine::Transform* t) override
    {
        FakeListNode* up = FakeListNode::From(t)->parent;
        return up != nullptr ? up->AsTransform() : nullptr;
    }
    bool HasContainerOn(OrvelEngine::Transform* t) override { return containerNodes.count(FakeListNode::From(t)) != 0; }
    void DrawGizmoLine(OrvelEngine::Vector3 from, OrvelEngine::Vector3 to, OrvelEngine::Color color) override
    {
        gizmoLines.push_back({from, to, color});
    }
    // Reading the mark of a destroyed node is possible because the node stays in m_Nodes.
    bool IsLive(OrvelEngine::GameObject* g) override { return g != nullptr && !FakeListNode::From(g)->destroyed; }
    bool ActiveInHierarchy(OrvelEngine::GameObject* g) override { return g != nullptr && FakeListNode::From(g)->ActiveInHierarchy(); }
    void SetActive(OrvelEngine::GameObject* g, bool active) override { FakeListNode::From(g)->active = active; }
    int32_t Layer(OrvelEngine::GameObject* g) override { return FakeListNode::From(g)->layer; }
    void SetLayer(OrvelEngine::GameObject* g, int32_t layer) override { FakeListNode::From(g)->layer = layer; }
    // Marks and logs but frees nothing, so handles to the node still work. Children are not
    // marked, and a second call logs the name again.
    void Destroy(OrvelEngine::GameObject* g) override
    {
        FakeListNode::From(g)->destroyed = true;
        destroyed.push_back(FakeListNode::From(g)->name);
    }
    IUIListObject* ListObjectOn(OrvelEngine::GameObject* g) override
    {
        // The item is whatever the test registered under this object handle. Nothing ties a
        // FakeListItem to its node here by itself.
        auto found = listObjects.find(g);
        return found != listObjects.end() ? found->second : nullptr;
    }
    // Hands out the next queued copy of that original, else the copy
    // prepared for it, if any.
    OrvelEngine::GameObject* InstantiateCopy(OrvelEngine::GameObject* original) override
    {
        auto queued = copyQueue.find(original);
        // A used-up queue stays in the map as an empty vector, so front() needs this check. With a
        // and b queued and c prepared, the calls return a, b, c, c and so on.
        if (queued != copyQueue.end() && !queued->second.empty())
        {
            OrvelEngine::GameObject* next = queued->second.front();
            // Taking from the front hands the copies out in the order in which the test queued
            // them.
            queued->second.erase(queued->second.begin());
            return next;
        }
        auto found = copies.find(original);
        return found != copies.end() ? found->second : nullptr;
    }
    OrvelEngine::Camera* DefaultViewCamera() override { return defaultCamera; }
    float WorldUnitsPerPixel(OrvelEngine::Camera* camera, OrvelEngine::Transform*) override
    {
        // The camera is logged even when it is null, so a test can see which one the list measured
        // with. The transform has no effect on the answer.
        measuredWith.push_back(camera);
        return unitsPerPixel;
    }
    OrvelEngine::Collider* FindBox(OrvelEngine::GameObject* g) override
    {
        auto found = boxes.find(g);
        // The handle points into the map itself. std::map does not move its elements when others
        // are inserted, so the handle stays good while the entry exists.
        return found != boxes.end() ? reinterpret_cast<OrvelEngine::Collider*>(&found->second) : nullptr;
    }
    OrvelEngine::Collider* AddBox(OrvelEngine::GameObject* g) override
    {
        // Counts calls, not boxes: operator[] makes an entry for a new object but returns the
        // existing one if the object already has a box.
        ++boxesAdded;
        return reinterpret_cast<OrvelEngine::Collider*>(&boxes[g]);
    }
    void FitTriggerBox(OrvelEngine::Collider* box, OrvelEngine::Vector3 size, OrvelEngine::Vector3 center) override
    {
        // The handle must come from FindBox() or AddBox(), since it is read back as a FakeBox.
        auto* b = reinterpret_cast<FakeBox*>(box);
        b->size = size;
        b->center = center;
        // A box that was added but never fitted keeps its default of false, which lets a test tell
        // the two apart.
        b->trigger = true;
    }
    // Hands out the copy prepared for that prefab, as the manager's.
    OrvelEngine::GameObject* CreateManagedSprite(SpriteBatchManager& manager, OrvelEngine::GameObject* prefab) override
    {
        // Logged before the lookup, so the request leaves a trace even when no copy was prepared
        // and null is returned.
        managedBy.push_back(&manager);
        auto found = managedCopies.find(prefab);
        return found != managedCopies.end() ? found->second : nullptr;
    }
    void AddSpritesTo(SpriteBatchManager& manager, OrvelEngine::GameObject* object) override
    {
        // Shares its log with CreateManagedSprite(), while spritesAdded grows only here. Once both
        // calls have been used, the entries of the two lists no longer pair up by index.
        managedBy.push_back(&manager);
        spritesAdded.push_back(object);
    }
    BitmapText* TextInSelfOrChildren(OrvelEngine::GameObject* g) override
    {
        // Children are not searched: a test registers the text under the very object that will be
        // asked about.
        auto found = texts.find(g);
        return found != texts.end() ? found->second : nullptr;
    }
    void PutOnLayerOf(BitmapText& text, OrvelEngine::GameObject* g) override { layeredTexts.push_back({&text, g}); }
    std::string NameOf(OrvelEngine::GameObject* g) override { return g != nullptr ? FakeListNode::From(g)->name : std::string(); }
    bool IsPlaying() override { return playing; }
    // Time stands still until the test changes it, so anything measured between two calls is
    // exact.
    float RealTime() override { return now; }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    void Invoke(OrvelEngine::DurnexBehaviour& target, const std::string& method, float delay) override
    {
        // Nothing is scheduled or run. A test that needs the delayed effect reads the entry and
        // calls the method itself.
        invokes.push_back({&target, method, delay});
    }

    struct FakeBox
    {
        OrvelEngine::Vector3 size{0.0F, 0.0F, 0.0F};
        OrvelEngine::Vector3 center{0.0F, 0.0F, 0.0F};
        bool trigger = false;
    };
    // Membership alone makes a node count as a container for HasContainerOn().
    std::set<const FakeListNode*> containerNodes;
    struct GizmoLine
    {
        OrvelEngine::Vector3 from, to;
        OrvelEngine::Color color;
    };
    std::vector<GizmoLine> gizmoLines;
    // These are the boxes themselves and not copies, so a test sees here what FitTriggerBox()
    // wrote through a handle.
    std::map<OrvelEngine::GameObject*, FakeBox> boxes;
    int boxesAdded = 0;
    OrvelEngine::Camera* defaultCamera = nullptr;
    float unitsPerPixel = 1.0F;
    std::vector<OrvelEngine::Camera*> measuredWith;
    std::map<OrvelEngine::GameObject*, OrvelEngine::GameObject*> managedCopies;
    std::vector<SpriteBatchManager*> managedBy;
    std::vector<OrvelEngine::GameObject*> spritesAdded;
    std::map<OrvelEngine::GameObject*, BitmapText*> texts;
    std::vector<std::pair<BitmapText*, OrvelEngine::GameObject*>> layeredTexts;
    std::map<OrvelEngine::GameObject*, IUIListObject*> listObjects;
    std::map<OrvelEngine::GameObject*, OrvelEngine::GameObject*> copies;
    // Tried before copies, for tests in which one original must yield a different object each
    // time.
    std::map<OrvelEngine::GameObject*, std::vector<OrvelEngine::GameObject*>> copyQueue;
    struct Call
    {
        OrvelEngine::DurnexBehaviour* target;
        std::string method;
        float delay;
    };
    float now = 0.0F;
    bool playing = true;
    int positionWrites = 0;
    std::vector<std::string> destroyed;
    std::vector<std::string> warnings;
    std::vector<Call> invokes;

private:
    ListEngine* m_Previous = nullptr;
    std::vector<std::unique_ptr<FakeListNode>> m_Nodes;
};

// A list item with fixed edges, recording what the list tells it.
class FakeListItem : public IUIListObject
{
public:
    // The parameters share the members' names: in the initialiser list the outer name is the
    // member and the one in brackets is the parameter.
    FakeListItem(FakeListNode& node, OrvelEngine::Vector2 topLeft, OrvelEngine::Vector2 bottomRight)
        : node(node), topLeft(topLeft), bottomRight(bottomRight)
    {
    }
    FakeListNode& node;
    OrvelEngine::Vector2 topLeft;
    OrvelEngine::Vector2 bottomRight;
    ScrollList* list = nullptr;
    // Stays -1 until SetIndex() is called, which tells an item that was never numbered from the
    // one at index 0.
    int32_t index = -1;
    bool hidden = false;
    bool clipped = false;
    bool batched = true;
    bool selected = false;
    bool usable = true;
    int hideCalls = 0;
    // Shared by SetClipRect() and SetClipped(), so it tells how often clipping was set but not by
    // which call.
    int clipCalls = 0;
    int edgeCalls = 0;
    int deleteCalls = 0;
    int selectedOn = 0;
    int selectedOff = 0;
    std::string text;
    Rect3D clip{};
    BitmapText* textMesh = nullptr;

    bool container = false;
    OrvelEngine::Camera* camera = nullptr;
    int cameraRefreshes = 0;

    bool IsContainer() override { return container; }
    // Nothing is computed: the edges stay as the test gave them, and only the request is counted.
    void ComputeEdges() override { ++edgeCalls; }
    OrvelEngine::Vector2 GetTopLeftExtent() override { return topLeft; }
    OrvelEngine::Vector2 GetBottomRightExtent() override { return bottomRight; }
    void Hide(bool hide) override
    {
        ++hideCalls;
        hidden = hide;
    }
    bool IsBatched() override { return batched; }
    Rect3D GetClipRect() override { return clip; }
    // Setting a rectangle also turns clipping on, so IsClipped() is true afterwards without a call
    // to SetClipped().
    void SetClipRect(Rect3D rect) override
    {
        ++clipCalls;
        clip = rect;
        clipped = true;
    }
    bool IsClipped() override { return clipped; }
    void SetClipped(bool value) override
    {
        ++clipCalls;
        clipped = value;
    }
    // Clears only the flag. The last rectangle stays readable through GetClipRect(), and clipCalls
    // does not change.
    void RemoveClipping() override { clipped = false; }
    void UpdateCollider() override {}
    void SetList(ScrollList* l) override { list = l; }
    ScrollList* GetList() override { return list; }
    int32_t GetIndex() override { return index; }
    void SetIndex(int32_t i) override { index = i; }
    std::string GetText() override { return text; }
    void SetText(const std::string& t) override { text = t; }
    BitmapText* GetTextMesh() override { return textMesh; }
    bool IsSelected() override { return selected; }
    void SetSelected(bool value) override
    {
        selected = value;
        // The conditional yields the counter itself and not a copy, so the increment lands in the
        // chosen member. Repeats count too: selecting twice in a row makes selectedOn 2.
        ++(value ? selectedOn : selectedOff);
    }
    // The item and its node stay as they are, so a test can still inspect both after the list has
    // deleted the item.
    void Delete() override { ++deleteCalls; }
    OrvelEngine::Camera* GetViewCamera() override { return camera; }
    void SetViewCamera(OrvelEngine::Camera* c) override { camera = c; }
    void RefreshForCamera() override { ++cameraRefreshes; }

    bool get_IsDraggable() override { return false; }
    // As a bit mask, -1 has every layer set.
    int32_t get_DropLayers() override { return -1; }
    bool get_IsDragging() override { return false; }
    void set_DropTarget(OrvelEngine::GameObject*) override {}
    void FollowPointer(POINTER_INFO) override {}
    void HandleDragDrop(KitoDragDropParams) override {}
    bool get_isUsable() override { return usable; }
    void set_isUsable(bool value) override { usable = value; }
    bool get_releasePointerOnDisable() override { return false; }
    void set_releasePointerOnDisable(bool) override {}
    // The item is its own target for whatever pointer comes in, and the pointer is left unchanged.
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    IControlContainer* get_Container() override { return nullptr; }
    void set_Container(IControlContainer*) override {}
    // This handle and the one from get_transform() are the same node address, so the list engine
    // finds the same record through either.
    OrvelEngine::GameObject* get_gameObject() override { return node.AsGameObject(); }
    OrvelEngine::Transform* get_transform() override { return node.AsTransform(); }
    std::string get_name() override { return node.name; }
    bool AcceptContainer(IControlContainer*) override { return false; }
    bool AcceptFocus() override { return false; }
    void OnInput(POINTER_INFO) override {}
};
} // namespace kit_test
