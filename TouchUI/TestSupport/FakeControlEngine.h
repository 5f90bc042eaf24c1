/*
 * Stands in for the control engine while it exists, answering from records in memory and logging
 * requests for tests to check. Engine handles such as Transform and Collider are the addresses of
 * these records, cast on the way out and cast back on the way in. Component records are made on
 * first use by ObjectOf, which ties together the sprite engine's name, the animation engine's
 * object and this engine's hierarchy data. Tests steer the answers through the public fields and
 * the records' own fields.
 */
#pragma once
// A sprite control's engine for tests, over the text bench's recording
// sprite and text engines and the recording animation engine: each
// component gets an object record (the animation engine's object stands for
// its game object, so transitions move the same thing), a parent, a layer,
// matrices and a container flag; colliders are records of a kind with box
// and sphere shapes; the text objects, one-shot sounds and delayed calls
// are recorded. Objects put in `dead` compare equal to null.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "TouchUI/Controls/ControlEngine.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"
#include "TouchUI/TestSupport/TextBench.h"

namespace kit_test
{
// One object of the hierarchy. The parent link does not move anything by itself: both matrices are
// plain stored values, and whoever writes one has to write its inverse to the other.
struct FakeControlObject
{
    std::string name;
    FakeAnimatedObject* gameObject = nullptr;
    FakeControlObject* parent = nullptr;
    int32_t layer = 0;
    bool active = true;
    bool hasContainer = false;
    OrvelEngine::Matrix4x4 localToWorld = OrvelEngine::Matrix4x4::get_identityMatrix();
    OrvelEngine::Matrix4x4 worldToLocal = OrvelEngine::Matrix4x4::get_identityMatrix();
    // The handle is only this record's address under another type. It may go back through From,
    // but must not be used as a real Transform.
    OrvelEngine::Transform* AsTransform() { return reinterpret_cast<OrvelEngine::Transform*>(this); }
    static FakeControlObject* From(OrvelEngine::Transform* t) { return reinterpret_cast<FakeControlObject*>(t); }
    // Overwrites both matrices with a pure translation and its inverse, so earlier rotation or
    // scale is lost and the parent is not considered. MoveTo({2, 3, 0}) sets e03 = 2 and e13 = 3
    // in localToWorld, and -2 and -3 in worldToLocal, so the world point (5, 3, 0) becomes (3, 0,
    // 0) locally.
    void MoveTo(OrvelEngine::Vector3 p)
    {
        localToWorld = OrvelEngine::Matrix4x4::get_identityMatrix();
        localToWorld.e03 = p.x;
        localToWorld.e13 = p.y;
        localToWorld.e23 = p.z;
        worldToLocal = OrvelEngine::Matrix4x4::get_identityMatrix();
        worldToLocal.e03 = -p.x;
        worldToLocal.e13 = -p.y;
        worldToLocal.e23 = -p.z;
    }
};

// One record serves all shapes: a box uses size and center, a sphere center and radius. Like the
// object record, it is handed out as a cast address.
struct FakeControlCollider
{
    ColliderShape shape = ColliderShape::Box;
    OrvelEngine::Vector3 size{};
    OrvelEngine::Vector3 center{};
    float radius = 0.0F;
    bool trigger = false;
    // Counts SetBoxSize calls, including those that write the same size again. CopyShape and
    // direct writes to size do not count.
    int sizeWrites = 0;
    OrvelEngine::Collider* AsCollider() { return reinterpret_cast<OrvelEngine::Collider*>(this); }
    static FakeControlCollider* From(OrvelEngine::Collider* c) { return reinterpret_cast<FakeControlCollider*>(c); }
};

// A delayed call as it was requested. This engine only stores it; a test that wants the method to
// run has to call it itself.
struct FakeInvoke
{
    OrvelEngine::DurnexBehaviour* target;
    std::string method;
    float delay;
};

class FakeControlEngine : public ControlEngine
{
public:
    // Installs this engine and keeps the one it replaces for the destructor to put back. Nested
    // engines therefore have to be destroyed in reverse order of creation. Both arguments are held
    // by reference and must outlive this object.
    FakeControlEngine(TextBench& texts, RecordingAnimationEngine& animations) : m_Texts(texts), m_Animations(animations)
    {
        m_Previous = SetControlEngine(this);
    }
    ~FakeControlEngine() override { SetControlEngine(m_Previous); }
    FakeControlEngine(const FakeControlEngine&) = delete;
    FakeControlEngine& operator=(const FakeControlEngine&) = delete;

    // Finds the component's record or makes it on the first call, with no parent, layer 0 and
    // identity matrices. The name is copied at that moment, so a later rename in the sprite engine
    // does not show here. Records are allocated one by one, so the returned reference stays valid
    // as more are added.
    FakeControlObject& ObjectOf(OrvelEngine::DurnexBehaviour& component)
    {
        std::unique_ptr<FakeControlObject>& object = m_Objects[&component];
        if (object == nullptr)
        {
            object = std::make_unique<FakeControlObject>();
            object->name = m_Texts.sprites.ObjectOf(component).name;
            object->gameObject = &m_Animations.NewObject(object->name);
        }
        return *object;
    }
    // A plain object in the hierarchy (a parent that is no component).
    FakeControlObject& NewObject(const std::string& name, FakeControlObject* parent = nullptr)
    {
        // Kept apart from the component records, since there is no component to look it up by. The
        // pointer in the vector keeps the record's address fixed when the vector grows.
        m_Plain.push_back(std::make_unique<FakeControlObject>());
        FakeControlObject& object = *m_Plain.back();
        object.name = name;
        object.parent = parent;
        object.gameObject = &m_Animations.NewObject(name);
        return object;
    }
    // Sets up a collider without counting it in collidersAdded, so a test can tell its own setup
    // from colliders the control asked for. A second call for the same component changes which
    // record is found, while the earlier one stays alive and pointers to it remain valid.
    FakeControlCollider& GiveCollider(OrvelEngine::DurnexBehaviour& component, ColliderShape shape)
    {
        m_Colliders.push_back(std::make_unique<FakeControlCollider>());
        m_Colliders.back()->shape = shape;
        m_ColliderOf[&component] = m_Colliders.back().get();
        return *m_Colliders.back();
    }
    FakeControlCollider* ColliderRecordOf(OrvelEngine::DurnexBehaviour& component)
    {
        auto found = m_ColliderOf.find(&component);
        return found != m_ColliderOf.end() ? found->second : nullptr;
    }

    bool IsPlaying() override { return m_Texts.sprites.playing; }
    // Compares by address, so the pointer put in dead must be the very one the code under test
    // asks about.
    bool IsLive(const void* engineObject) override { return engineObject != nullptr && dead.count(engineObject) == 0; }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    void LogError(const std::string& text) override { errors.push_back(text); }

    OrvelEngine::GameObject* GameObjectOf(OrvelEngine::DurnexBehaviour& component) override
    {
        return ObjectOf(component).gameObject->AsGameObject();
    }
    OrvelEngine::Transform* TransformOf(OrvelEngine::DurnexBehaviour& component) override { return ObjectOf(component).AsTransform(); }
    std::string ObjectName(OrvelEngine::DurnexBehaviour& component) override { return ObjectOf(component).name; }
    // Answers from the object's own flag alone. Parents are not consulted, so a test that
    // deactivates a parent must also clear the flag on its children.
    bool ActiveInHierarchy(OrvelEngine::DurnexBehaviour& component) override { return ObjectOf(component).active; }
    OrvelEngine::Transform* Parent(OrvelEngine::Transform* transform) override
    {
        FakeControlObject* parent = transform != nullptr ? FakeControlObject::From(transform)->parent : nullptr;
        return parent != nullptr ? parent->AsTransform() : nullptr;
    }
    bool HasContainerOn(OrvelEngine::Transform* transform) override
    {
        return transform != nullptr && FakeControlObject::From(transform)->hasContainer;
    }
    OrvelEngine::Matrix4x4 LocalToWorld(OrvelEngine::Transform* t) override { return FakeControlObject::From(t)->localToWorld; }
    OrvelEngine::Matrix4x4 WorldToLocal(OrvelEngine::Transform* t) override { return FakeControlObject::From(t)->worldToLocal; }

    OrvelEngine::Collider* FindCollider(OrvelEngine::DurnexBehaviour& component) override
    {
        FakeControlCollider* found = ColliderRecordOf(component);
        return found != nullptr ? found->AsCollider() : nullptr;
    }
    ColliderShape ShapeOf(OrvelEngine::Collider* collider) override
    {
        return collider != nullptr ? FakeControlCollider::From(collider)->shape : ColliderShape::None;
    }
    OrvelEngine::Collider* AddCollider(OrvelEngine::DurnexBehaviour& component, ColliderShape shape) override
    {
        // These two kinds have nothing to create, so the caller gets null and the counter stays as
        // it was.
        if (shape == ColliderShape::None || shape == ColliderShape::Other)
            return nullptr;
        ++collidersAdded;
        return GiveCollider(component, shape).AsCollider();
    }
    OrvelEngine::Vector3 BoxSize(OrvelEngine::Collider* box) override { return FakeControlCollider::From(box)->size; }
    void SetBoxSize(OrvelEngine::Collider* box, OrvelEngine::Vector3 size) override
    {
        FakeControlCollider::From(box)->size = size;
        ++FakeControlCollider::From(box)->sizeWrites;
    }
    OrvelEngine::Vector3 BoxCenter(OrvelEngine::Collider* box) override { return FakeControlCollider::From(box)->center; }
    void SetBoxCenter(OrvelEngine::Collider* box, OrvelEngine::Vector3 c) override { FakeControlCollider::From(box)->center = c; }
    void SetSphere(OrvelEngine::Collider* sphere, OrvelEngine::Vector3 c, float radius) override
    {
        FakeControlCollider::From(sphere)->center = c;
        FakeControlCollider::From(sphere)->radius = radius;
    }
    // Copies the dimensions of both box and sphere without looking at the shape. The target keeps
    // its own shape, trigger flag and write count.
    void CopyShape(OrvelEngine::Collider* from, OrvelEngine::Collider* to) override
    {
        FakeControlCollider* a = FakeControlCollider::From(from);
        FakeControlCollider* b = FakeControlCollider::From(to);
        b->size = a->size;
        b->center = a->center;
        b->radius = a->radius;
    }
    bool IsTrigger(OrvelEngine::Collider* c) override { return FakeControlCollider::From(c)->trigger; }
    void SetTrigger(OrvelEngine::Collider* c, bool trigger) override { FakeControlCollider::From(c)->trigger = trigger; }

    BitmapText* CreateTextObject(OrvelEngine::DurnexBehaviour& control, const char* name, OrvelEngine::Material* material) override
    {
        BitmapText* text = m_Texts.sprites.NewSprite<BitmapText>(name);
        // Parent and layer are set before Awake, so the text wakes already in its place in the
        // hierarchy.
        FakeControlObject& object = ObjectOf(*text);
        object.parent = &ObjectOf(control);
        object.layer = ObjectOf(control).layer;
        // The renderer exists before the text wakes, with the material.
        RecordingObject& record = m_Texts.sprites.ObjectOf(*text);
        record.renderer = m_Texts.sprites.Make<RecordingRenderer>();
        // The handle is taken to be one of the recording engine's materials; a real engine
        // material must not be passed here.
        record.renderer->shared = reinterpret_cast<RecordingMaterial*>(material);
        text->Awake();
        createdTexts.push_back(text);
        return text;
    }
    BitmapText* CloneTextObject(BitmapText& source, OrvelEngine::DurnexBehaviour& control) override
    {
        // A source named Label gives a clone named Label(Clone).
        BitmapText* clone = m_Texts.sprites.NewSprite<BitmapText>(ObjectOf(source).name + "(Clone)");
        FakeControlObject& object = ObjectOf(*clone);
        object.parent = &ObjectOf(control);
        // The clone starts at the source's world place, whatever the control's own matrices are.
        object.localToWorld = ObjectOf(source).localToWorld;
        object.worldToLocal = ObjectOf(source).worldToLocal;
        // The font is assigned before Awake, while the remaining settings and the text are copied
        // onto a text that has already woken.
        clone->fontAsset = source.fontAsset;
        clone->Awake();
        clone->CopyFrom(source);
        clone->SetText(source.get_Text());
        clonedTexts.push_back(clone);
        return clone;
    }
    OrvelEngine::DurnexBehaviour* CreateControlObject(const std::string& name, OrvelEngine::Vector3 position,
                                                      const OrvelEngine::Quaternion*, const char* className) override
    {
        // Logged before the maker is tried, so a request that ends in null is recorded as well.
        // The name Thumb with class SliderKnob is logged as Thumb:SliderKnob. The rotation is
        // ignored.
        madeControls.push_back(name + ":" + className);
        if (!makeControl)
            return nullptr;
        OrvelEngine::DurnexBehaviour* made = makeControl(name);
        if (made != nullptr)
            ObjectOf(*made).MoveTo(position);
        return made;
    }

    void PlayOneShot(OrvelEngine::AudioSource* source) override { oneShots.push_back(source); }
    void Invoke(OrvelEngine::DurnexBehaviour& target, const std::string& method, float delay) override
    {
        invokes.push_back(FakeInvoke{&target, method, delay});
    }

    // Filled by tests and by the parts engine's DestroyObjectOf. Nothing here removes an entry.
    std::set<const void*> dead;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::vector<BitmapText*> createdTexts;
    std::vector<BitmapText*> clonedTexts;
    std::vector<OrvelEngine::AudioSource*> oneShots;
    std::vector<FakeInvoke> invokes;
    std::vector<std::string> madeControls;
    // Makes the object for CreateControlObject and sees only the name, not the class. While it is
    // unset, each request returns null.
    std::function<OrvelEngine::DurnexBehaviour*(const std::string& name)> makeControl;
    int collidersAdded = 0;

private:
    TextBench& m_Texts;
    RecordingAnimationEngine& m_Animations;
    ControlEngine* m_Previous = nullptr;
    std::map<const OrvelEngine::DurnexBehaviour*, std::unique_ptr<FakeControlObject>> m_Objects;
    std::vector<std::unique_ptr<FakeControlObject>> m_Plain;
    std::vector<std::unique_ptr<FakeControlCollider>> m_Colliders;
    // Does not own the records; they belong to m_Colliders, which never drops one while the engine
    // exists.
    std::map<const OrvelEngine::DurnexBehaviour*, FakeControlCollider*> m_ColliderOf;
};
} // namespace kit_test
