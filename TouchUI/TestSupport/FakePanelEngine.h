/*
 * Answers the panel engine's calls from maps keyed by animated object, and is the current engine
 * from its construction to its destruction. Tests build the scene with Place(), Own(), Attach()
 * and OwnManager(), each of which also enters the object in one ordered list. The searches below
 * an object filter that list by walking parent links, so an object that was never entered is not
 * found. Start-up routines are split between the call that starts them and NextFrame(), while
 * activity changes, warnings and raised errors are recorded for the test.
 */
#pragma once
// A panel's engine for tests, over the objects of the recording animation
// engine (so transitions move the same objects): a hierarchy of parents,
// layers, activity, the controls and panels on each object, the objects
// carrying sprites, texts or renderers, a collider per object with a box
// test, and the runtime's errors thrown as FakeScriptError (of the animations'
// recording engine) and counted.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>
#include "TouchUI/Panels/PanelEngine.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"

namespace kit_test
{
// A collider as an axis-aligned box, hit by a ray within its length.
struct FakePanelCollider
{
    // Both corners start at zero, so a collider without set corners is a single point at the
    // origin.
    OrvelEngine::Vector3 min{};
    OrvelEngine::Vector3 max{};
    OrvelEngine::Collider* AsCollider() { return reinterpret_cast<OrvelEngine::Collider*>(this); }
};

// A component made as the script runtime makes one: zeroed memory, then
// the constructor.
template<class T>
T* NewFakeComponent()
{
    // The memory is taken apart from the construction, so the component must go back through
    // DeleteFakeComponent() and not through a plain delete, which could pick an operator delete of
    // the class.
    void* memory = ::operator new(sizeof(T));
    std::memset(memory, 0, sizeof(T));
    // The leading :: picks the global placement form even if T declares an operator new of its
    // own.
    return ::new (memory) T();
}
template<class T>
void DeleteFakeComponent(T* component)
{
    // The destructor has to run while the memory is still there. T should be the type the
    // component was made with, because a pointer to a base may hold a different address from the
    // one allocated.
    component->~T();
    ::operator delete(component);
}

class FakePanelEngine : public PanelEngine
{
public:
    // Instances restore what they found, so nested ones must be destroyed in reverse order.
    FakePanelEngine() { m_Previous = SetPanelEngine(this); }
    ~FakePanelEngine() override { SetPanelEngine(m_Previous); }
    FakePanelEngine(const FakePanelEngine&) = delete;
    FakePanelEngine& operator=(const FakePanelEngine&) = delete;

    void Place(FakeAnimatedObject& child, FakeAnimatedObject* parent)
    {
        // A later call moves the object to another parent, and null makes it a root.
        m_Parent[&child] = parent;
        // Each object is listed once, at its first placing: placing A, then B, then A under B
        // leaves the order A, B.
        if (std::find(m_Order.begin(), m_Order.end(), &child) == m_Order.end())
            m_Order.push_back(&child);
    }
    void Own(UIPanelBase& panel, FakeAnimatedObject& object)
    {
        // Two maps are kept because OwnerObject() looks up by panel and PanelOn() by object. Both
        // must be written together.
        m_PanelObject[&panel] = &object;
        m_Panels[&object] = &panel;
        // Passing the parent already on record keeps an earlier Place() in force. An object not
        // seen before becomes a root.
        Place(object, m_Parent.count(&object) != 0 ? m_Parent[&object] : nullptr);
    }
    void Attach(IUIObject& control, FakeAnimatedObject& object)
    {
        // An object holds one control, so a later one takes its place. A panel on the same object
        // is kept separately and is not affected.
        m_Controls[&object] = &control;
        Place(object, m_Parent.count(&object) != 0 ? m_Parent[&object] : nullptr);
    }
    // A panel manager on an object: a container there.
    void OwnManager(PanelManager& manager, FakeAnimatedObject& object)
    {
        m_ManagerObject[&manager] = &object;
        m_Managers.insert(&object);
        Place(object, m_Parent.count(&object) != 0 ? m_Parent[&object] : nullptr);
    }
    // One frame later: the second part of every start-up routine waiting.
    void NextFrame()
    {
        std::vector<PanelManager*> due;
        // The list is emptied before any routine runs, so a start made during the loop waits for
        // the next call and cannot disturb the loop.
        due.swap(pendingStartups);
        for (PanelManager* manager : due)
            manager->RunStartupSecondPart();
    }
    // Does not place the object: AnimatedObjectsBelow() finds it only once it has also been
    // placed.
    void MarkAnimated(FakeAnimatedObject& object) { m_Animated.insert(&object); }
    // Null is a valid value and reads the same as no collider in ColliderOn().
    void SetCollider(FakeAnimatedObject& object, FakePanelCollider* collider) { m_Colliders[&object] = collider; }

    OrvelEngine::GameObject* OwnerObject(UIPanelBase& panel) override
    {
        auto found = m_PanelObject.find(&panel);
        return found != m_PanelObject.end() ? found->second->AsGameObject() : nullptr;
    }
    OrvelEngine::Transform* TransformOf(OrvelEngine::GameObject* g) override
    {
        // The handle is the address of the object's transform part, from which Of() finds the
        // owner again.
        return g != nullptr ? reinterpret_cast<OrvelEngine::Transform*>(&Obj(g)->transform) : nullptr;
    }
    OrvelEngine::Transform* Parent(OrvelEngine::Transform* t) override
    {
        FakeAnimatedObject* parent = t != nullptr ? ParentOf(Of(t)) : nullptr;
        return parent != nullptr ? reinterpret_cast<OrvelEngine::Transform*>(&parent->transform) : nullptr;
    }
    void SetParent(OrvelEngine::Transform* child, OrvelEngine::Transform* parent) override
    {
        // Changes only the link. The stored position stays as it was, and an object that was never
        // placed does not enter the search order.
        m_Parent[Of(child)] = parent != nullptr ? Of(parent) : nullptr;
    }
    OrvelEngine::GameObject* ObjectOf(OrvelEngine::Transform* t) override { return Of(t)->AsGameObject(); }
    // Positions are local ones: the tests' panels stand at the top.
    OrvelEngine::Vector3 Position(OrvelEngine::Transform* t) override { return Of(t)->position; }
    void SetPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { Of(t)->position = v; }
    OrvelEngine::Vector3 ForwardAxis(OrvelEngine::Transform*) override { return {0.0F, 0.0F, 1.0F}; }
    int32_t InstanceId(OrvelEngine::GameObject* g) override
    {
        auto found = m_Ids.find(Obj(g));
        if (found != m_Ids.end())
            return found->second;
        // The size is read before the new entry goes in, so ids run -2, -4, -6. Being negative,
        // they cannot meet the transform ids, which start at 1000.
        const int32_t id = -2 * static_cast<int32_t>(m_Ids.size() + 1);
        m_Ids[Obj(g)] = id;
        return id;
    }
    // Transforms get ids of their own, apart from their objects'.
    int32_t TransformInstanceId(OrvelEngine::Transform* t) override
    {
        // Zero stands for no transform and is given to no real one.
        if (t == nullptr)
            return 0;
        auto found = m_TransformIds.find(Of(t));
        if (found != m_TransformIds.end())
            return found->second;
        const int32_t id = 1000 + 2 * static_cast<int32_t>(m_TransformIds.size());
        m_TransformIds[Of(t)] = id;
        return id;
    }
    // An object without an entry gets one here with layer 0, which makes 0 the default.
    int32_t Layer(OrvelEngine::GameObject* g) override { return layers[Obj(g)]; }
    void SetLayerRecursively(OrvelEngine::GameObject* g, int32_t layer) override
    {
        // Goes through the placed objects only, so the root itself must have been placed to
        // receive the layer.
        for (FakeAnimatedObject* o : m_Order)
            if (o == Obj(g) || Below(o, Obj(g)))
                layers[o] = layer;
    }
    void SetActive(OrvelEngine::GameObject* g, bool active) override
    {
        // Every call is logged, including one that leaves the state as it was, so a test can count
        // redundant switches.
        activity.push_back({Obj(g), active});
        // Stored inverted so that a missing entry, which reads as false, means active.
        inactive[Obj(g)] = !active;
    }
    bool IsPlaying() override { return playing; }
    // Nothing is destroyed in this engine, so an object counts as live whenever the pointer is not
    // null.
    bool IsLive(const void* o) override { return o != nullptr; }

    std::vector<IUIObject*> ControlsBelow(OrvelEngine::GameObject* g) override
    {
        std::vector<IUIObject*> found;
        for (FakeAnimatedObject* o : SelfAndBelow(Obj(g)))
        {
            // A panel is a control as well. For an object that carries both, the attached control
            // comes first and the panel right after it.
            if (m_Controls.count(o) != 0)
                found.push_back(m_Controls[o]);
            if (m_Panels.count(o) != 0)
                found.push_back(m_Panels[o]);
        }
        return found;
    }
    std::vector<UIPanelBase*> PanelsBelow(OrvelEngine::GameObject* g) override
    {
        std::vector<UIPanelBase*> found;
        for (FakeAnimatedObject* o : SelfAndBelow(Obj(g)))
            if (m_Panels.count(o) != 0)
                found.push_back(m_Panels[o]);
        return found;
    }
    std::vector<OrvelEngine::GameObject*> AnimatedObjectsBelow(OrvelEngine::GameObject* g) override
    {
        std::vector<OrvelEngine::GameObject*> found;
        for (FakeAnimatedObject* o : SelfAndBelow(Obj(g)))
            if (m_Animated.count(o) != 0)
                found.push_back(o->AsGameObject());
        return found;
    }
    IUIObject* ControlOn(OrvelEngine::GameObject* g) override
    {
        // A null object is simply not found, because the keys are addresses of real objects.
        auto found = m_Controls.find(Obj(g));
        return found != m_Controls.end() ? found->second : nullptr;
    }
    UIPanelBase* PanelOn(OrvelEngine::GameObject* g) override
    {
        auto found = m_Panels.find(Obj(g));
        return found != m_Panels.end() ? found->second : nullptr;
    }
    bool HasContainerOn(OrvelEngine::GameObject* g) override
    {
        // An ordinary control attached to the object does not make it a container.
        return g != nullptr && (m_Panels.count(Obj(g)) != 0 || m_Managers.count(Obj(g)) != 0);
    }
    OrvelEngine::Collider* ColliderOn(OrvelEngine::GameObject* g) override
    {
        auto found = m_Colliders.find(Obj(g));
        return found != m_Colliders.end() && found->second != nullptr ? found->second->AsCollider() : nullptr;
    }
    bool ColliderRaycast(OrvelEngine::Collider* c, const OrvelEngine::Ray& ray, float maxDistance) override
    {
        auto* box = reinterpret_cast<FakePanelCollider*>(c);
        // Rays of the tests run along +z: the box is hit where x and y fall inside it.
        const OrvelEngine::Vector3 o = ray.m_Origin;
        // The edges count as hits, and the distance is measured to the near face: with min.z at 5
        // and a ray from z = -100 it is 105, so a length of 100 misses and 1000 hits.
        return o.x >= box->min.x && o.x <= box->max.x && o.y >= box->min.y && o.y <= box->max.y && box->min.z - o.z <= maxDistance;
    }
    OrvelEngine::GameObject* UIManagerObject() override { return managerObject != nullptr ? managerObject->AsGameObject() : nullptr; }

    OrvelEngine::GameObject* ManagerObject(PanelManager& manager) override
    {
        auto found = m_ManagerObject.find(&manager);
        return found != m_ManagerObject.end() ? found->second->AsGameObject() : nullptr;
    }
    std::string ObjectName(OrvelEngine::GameObject* g) override { return g != nullptr ? Obj(g)->name : std::string(); }
    bool ActiveInHierarchy(OrvelEngine::GameObject* g) override
    {
        // The walk includes the object itself, so its own flag and those of all its ancestors must
        // be clear.
        for (FakeAnimatedObject* o = Obj(g); o != nullptr; o = ParentOf(o))
            if (inactive[o])
                return false;
        // For a null object the loop never runs, and this turns the result into false.
        return g != nullptr;
    }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    // The routine runs its first part at once, as the engine's start by
    // name does, and its second a frame later (NextFrame).
    void StartPanelManagerRoutine(PanelManager& manager) override
    {
        ++routineStarts;
        // A false result from the first part ends the routine there, so NextFrame() has nothing to
        // run for that manager.
        if (manager.RunStartupFirstPart())
            pendingStartups.push_back(&manager);
    }
    PanelManager* CreatePanelManager(const std::string& name, OrvelEngine::Vector3) override
    {
        // Only the name is recorded. The caller gets null, so a test that needs a working manager
        // has to supply it another way.
        createdManagers.push_back(name);
        return nullptr;
    }

    [[noreturn]] void RaiseNullReference(const char*) override
    {
        // Counted before the throw, so the number is right even if the code under test catches the
        // error. These raising calls are declared never to return, so each must end in a throw.
        ++nullReferenceErrors;
        throw FakeScriptError{"NullReferenceException"};
    }
    [[noreturn]] void RaiseIndexOutOfRange(int32_t) override
    {
        ++indexErrors;
        throw FakeScriptError{"IndexOutOfRangeException"};
    }
    [[noreturn]] void RaiseInvalidCast(const char*) override
    {
        ++castErrors;
        throw FakeScriptError{"InvalidCastException"};
    }

    FakeAnimatedObject* managerObject = nullptr;
    bool playing = true;
    std::map<FakeAnimatedObject*, int32_t> layers;
    // Holds each object's own flag only. ActiveInHierarchy() works out the effect of the
    // ancestors.
    std::map<FakeAnimatedObject*, bool> inactive;
    std::vector<std::pair<FakeAnimatedObject*, bool>> activity;
    int nullReferenceErrors = 0;
    int indexErrors = 0;
    int castErrors = 0;
    int routineStarts = 0;
    std::vector<PanelManager*> pendingStartups;
    std::vector<std::string> warnings;
    std::vector<std::string> createdManagers;

private:
    // An object handle is the animated object itself, while a transform handle is one of its
    // parts, so the two need different casts and must not be swapped.
    static FakeAnimatedObject* Obj(OrvelEngine::GameObject* g) { return reinterpret_cast<FakeAnimatedObject*>(g); }
    static FakeAnimatedObject* Of(OrvelEngine::Transform* t) { return reinterpret_cast<FakePart*>(t)->owner; }
    FakeAnimatedObject* ParentOf(FakeAnimatedObject* o)
    {
        auto found = m_Parent.find(o);
        return found != m_Parent.end() ? found->second : nullptr;
    }
    bool Below(FakeAnimatedObject* o, FakeAnimatedObject* ancestor)
    {
        // Starts at the parent, so an object is not below itself. Callers that want the root
        // included compare for it separately.
        for (FakeAnimatedObject* p = ParentOf(o); p != nullptr; p = ParentOf(p))
            if (p == ancestor)
                return true;
        return false;
    }
    std::vector<FakeAnimatedObject*> SelfAndBelow(FakeAnimatedObject* root)
    {
        std::vector<FakeAnimatedObject*> found;
        // Results follow the order of first placing and not the hierarchy: a child placed before
        // its parent is listed before it.
        for (FakeAnimatedObject* o : m_Order)
            if (o == root || Below(o, root))
                found.push_back(o);
        return found;
    }

    PanelEngine* m_Previous = nullptr;
    std::map<FakeAnimatedObject*, FakeAnimatedObject*> m_Parent;
    // Kept beside the parent map because a map keyed by address would give the searches an order
    // that can change from run to run.
    std::vector<FakeAnimatedObject*> m_Order;
    std::map<UIPanelBase*, FakeAnimatedObject*> m_PanelObject;
    std::map<FakeAnimatedObject*, UIPanelBase*> m_Panels;
    std::map<FakeAnimatedObject*, IUIObject*> m_Controls;
    std::set<FakeAnimatedObject*> m_Animated;
    std::map<FakeAnimatedObject*, FakePanelCollider*> m_Colliders;
    std::map<FakeAnimatedObject*, int32_t> m_Ids;
    std::map<FakeAnimatedObject*, int32_t> m_TransformIds;
    std::map<PanelManager*, FakeAnimatedObject*> m_ManagerObject;
    std::set<FakeAnimatedObject*> m_Managers;
};
} // namespace kit_test
