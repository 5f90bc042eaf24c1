#pragma once
// The touch controls' bench: the level-object bench with the 3D physics
// manager (the panels' sphere query), the "TouchButtons" layer, and button
// instances as the layout makes them: a root with the button and its edit
// handle as children, each a kit button with a box on the layer. Pointer
// records go to the kit controls the way the kit's dispatch hands them over.
#include <optional>
#include "Game/Core/InputMapper.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/TouchMoveButtons.h"
#include "Game/Tests/LevelObjectBench.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "TouchUI/Controls/Button.h"

namespace GameTest
{
constexpr int32_t kTouchButtonsLayer = 12;

class TouchControlsTest : public LevelObjectTest
{
protected:
    void SetUp() override
    {
        LevelObjectTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterDefaultLayer(kTouchButtonsLayer, GameNames::kTouchButtonsLayer);
        m_Physics.emplace(kPhysicsManagerSlot);
    }
    void TearDown() override
    {
        DestroyScene();
        m_Physics.reset();
        LevelObjectTest::TearDown();
    }

    // A kit button with a unit box on the buttons' layer.
    static Ref<E::GameObject> MakeKitButton(const char* name, const Ref<E::GameObject>& parent, E::Vector3 local)
    {
        Ref<E::GameObject> object;
        Script([&] {
            object = Durnex::New<E::GameObject>(S(name));
            object->set_layer(kTouchButtonsLayer);
            object->get_transform()->SetParent(parent->get_transform(), false);
            object->get_transform()->set_localPosition(local);
            object->AddComponent<E::BoxCollider>()->set_size(E::Vector3{0.8F, 0.8F, 0.2F});
            object->AddComponent<Button>();
        });
        return object;
    }
    // The instance the layout makes of a button prefab: a root at `at` with
    // the named button and handle children.
    static Ref<E::GameObject> MakeButtonInstance(const char* rootName, const char* button, const char* handle, E::Vector3 at)
    {
        Ref<E::GameObject> root = MakeObject(rootName, at);
        MakeKitButton(button, root, E::Vector3{0, 0, 0});
        MakeKitButton(handle, root, E::Vector3{0, 0, 0});
        return root;
    }
    static Ref<E::Transform> Child(const Ref<E::GameObject>& root, const char* name)
    {
        return ScriptValue([&] { return root->get_transform()->Find(S(name)); });
    }
    static IUIObject* ControlOf(const Ref<E::Transform>& holder)
    {
        return ScriptValue([&] { return TouchButtonPanel::ControlOn(holder); });
    }
    // One pointer record of the given kind over a world point, as the kit
    // hands it to the control the ray hit.
    static void Point(const Ref<E::Transform>& control, InputEvent kind, bool down, E::Vector3 at)
    {
        POINTER_INFO ptr;
        ptr.eventKind = kind;
        ptr.isDown = down;
        ptr.hit.m_Point = at;
        IUIObject* target = ControlOf(control);
        Script([&] { target->OnInput(ptr); });
    }
    static bool ActiveSelf(const Ref<E::Transform>& transform)
    {
        return ScriptValue([&] { return transform->get_ownerGameObject()->get_activeSelf(); });
    }
    static Ref<InputMapper> Input() { return ScriptValue([] { return InputMapper::get_instance(); }); }

    std::optional<MadeManager<PhysicsManager>> m_Physics;
};
} // namespace GameTest
