#pragma once
// A small class hierarchy shaped like the engine's scene classes, registered
// through the same callbacks the player uses, and the fixture that starts
// the engine with it.
#include <gtest/gtest.h>
#include <stdexcept>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/LazyRef.h"
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace test
{
// Abstract classes come in both forms the engine uses: a factory that
// answers null, or no factory at all.
template<class T>
Object* ProduceNothing(MemoryLabel, ObjectCreationMode)
{
    return nullptr;
}

// Needed ahead of its definition because Component holds a reference to it, while the class itself
// comes later.
class GameObject;

class Component : public EditorExtension
{
    ORVEL_OBJECT_CLASS(Component, EditorExtension, 2)
    ORVEL_OBJECT_TRANSFERS()
public:
    Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Component>(&ProduceObject<Component>, false); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base class goes first, so its fields come before m_GameObject in the serialized
        // data. Swapping the two calls would change the layout.
        Super::Transfer(transfer);
        transfer.Transfer(m_GameObject, "m_GameObject", 65601);
    }

    LazyRef<GameObject> m_GameObject;
};

class GameObject : public EditorExtension
{
    ORVEL_OBJECT_CLASS(GameObject, EditorExtension, 1)
public:
    GameObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<GameObject>(&ProduceObject<GameObject>, false); }
};

class Transform : public Component
{
    ORVEL_OBJECT_CLASS(Transform, Component, 4)
public:
    Transform(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Transform>(&ProduceObject<Transform>, false); }
};

class Behaviour : public Component
{
    ORVEL_OBJECT_CLASS(Behaviour, Component, 8)
public:
    Behaviour(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // The form without a factory: the null pointer goes with the abstract flag set to true. Camera
    // and DurnexBehaviour derive from it and bring their own factories.
    static void RegisterClass() { RegisterObjectClass<Behaviour>(nullptr, true); }
};

class Camera : public Behaviour
{
    ORVEL_OBJECT_CLASS(Camera, Behaviour, 20)
public:
    Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Camera>(&ProduceObject<Camera>, false); }
};

class DurnexBehaviour : public Behaviour
{
    ORVEL_OBJECT_CLASS(DurnexBehaviour, Behaviour, 114)
public:
    DurnexBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<DurnexBehaviour>(&ProduceObject<DurnexBehaviour>, false); }
};

class Renderer : public Component
{
    ORVEL_OBJECT_CLASS(Renderer, Component, 25)
public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // The other abstract form: a factory exists and can be called, but answers null. Code that
    // makes objects has to cope with both, so a non-null factory does not mean that an object
    // comes out.
    static void RegisterClass() { RegisterObjectClass<Renderer>(&ProduceNothing<Renderer>, true); }
};

// Its ID, 23, is lower than the 25 of its base class, so going through the classes by ID meets
// this one before Renderer.
class MeshRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(MeshRenderer, Renderer, 23)
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<MeshRenderer>(&ProduceObject<MeshRenderer>, false); }
};

class TextAsset : public NamedObject
{
    ORVEL_OBJECT_CLASS(TextAsset, NamedObject, 49)
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<TextAsset>(&ProduceObject<TextAsset>, false); }
};

// Its constructor fails, as one whose member cannot get its memory would.
class Fragile : public EditorExtension
{
    ORVEL_OBJECT_CLASS(Fragile, EditorExtension, 17)
public:
    // The base part is complete when the body throws, so C++ destroys it on the way out; Fragile's
    // own destructor does not run, and no pointer to the object reaches the factory's caller.
    Fragile(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) { throw std::runtime_error("no room"); }
    static void RegisterClass() { RegisterObjectClass<Fragile>(&ProduceObject<Fragile>, false); }
};

// A new test class needs a line here besides its definition, or the registration pass will not
// know it. The two engine base classes go first through their own functions, as the test classes
// derive from them.
inline void InstallTestClassCallbacks()
{
    EditorExtension::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
    AddClassCallbacks(GameObject::kClassID, &GameObject::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(Component::kClassID, &Component::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(DurnexBehaviour::kClassID, &DurnexBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(MeshRenderer::kClassID, &MeshRenderer::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
    AddClassCallbacks(Fragile::kClassID, &Fragile::RegisterClass, nullptr, nullptr, nullptr);
}

// The cast is unchecked and relies on T::kClassID belonging to T alone. If creation answers null,
// the result is null too, so callers should test it.
template<class T>
T* Create(MemoryLabel label = kMemBaseObject)
{
    return static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, label, kCreateObjectDefault));
}
} // namespace test

// The engine started and the test classes registered, as at player start-up.
class EngineFixture : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        // Runs anew for each test, as gtest builds a fresh fixture every time. A derived fixture
        // that overrides SetUp has to call this one before it creates objects. Callbacks added
        // after CallAllClassRegistrations would miss the pass that uses them.
        RuntimeInitialize();
        test::InstallTestClassCallbacks();
        CallAllClassRegistrations();
    }
};
