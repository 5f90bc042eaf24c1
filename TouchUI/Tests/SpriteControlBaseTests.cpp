// The sprite control base on the kit's player bench: its automatic trigger
// box (a real box collider, its size writes counted on the way to the
// engine), the text object it makes (a real child object with a text drawn
// by the scene UI manager's fallback font and material), the drag settings
// taken from the UI manager, containers (a script component of the test's
// image), copying and the frame animation around hiding, disabling and
// deleting; under a real main camera of one hundredth of a unit per pixel.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Input/IControlContainer.h"
#include "TouchUI/KitAliases.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/TestSupport/ControlCallbackLog.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace SpriteControlBaseTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Vector3;

using BaseTestControl = kit_player::BenchControl;
using BaseTestContainer = kit_player::BenchContainer;
using kit_player::EngineBox;

// Every box size the kit writes through the BoxCollider script class,
// counted on its way to the engine's own call while a test counts.
struct BoxSizeWrites
{
    // Static, so it outlives a single test. SetUp switches it on once the bench has started and
    // TearDown switches it off before the bench stops, which keeps box writes of the bench's own
    // start and stop out of the count.
    static inline bool counting = false;
    static inline int writes = 0;
    static bool Counting() { return counting; }
    // Stands in for the engine's size call and must pass it on: without CallReplaced the size
    // would not reach the real box, and the sizes read back through SizeOf would be stale.
    static void Count(ScriptingObjectPtr box, Vector3f* size)
    {
        ++writes;
        SwitchedInternalCall<&Count>::CallReplaced(box, size);
    }
    // The address of Count is the template argument here and in Count's own CallReplaced, so both
    // must name the same function; that is how the forwarding finds the call this switch replaced.
    static void InstallSwitch() { SwitchedInternalCall<&Count>::Install("OrvelEngine.BoxCollider::INTERNAL_set_size", &Counting); }
    // The bool is there for its initialiser: it hands InstallSwitch to the list of switches during
    // static initialisation, so the switch is known before a test body runs.
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

// Reads the engine's own box, not the script property, so a size that was set on the script side
// but did not reach the engine shows up as a failure. Reading does not change the write count.
Vector3 SizeOf(OrvelEngine::Collider* collider)
{
    const Vector3f size = EngineBox(collider).GetSize();
    return Vector3{size.x, size.y, size.z};
}
Vector3 CenterOf(OrvelEngine::Collider* collider)
{
    const Vector3f center = EngineBox(collider).GetCenter();
    return Vector3{center.x, center.y, center.z};
}

class SpriteControlBaseTest : public kit_player::ControlPlayerBench
{
protected:
    SpriteControlBaseTest() : ControlPlayerBench("sprite-control-base") {}

    void SetUp() override
    {
        // A fatal failure in the bench's start returns from SetUp here, so counting stays off when
        // there is no usable scene.
        ASSERT_NO_FATAL_FAILURE(StartControlBench({}));
        // The counter is static and still holds the last test's total, so it starts again from
        // zero.
        BoxSizeWrites::writes = 0;
        BoxSizeWrites::counting = true;
    }
    void TearDown() override
    {
        BoxSizeWrites::counting = false;
        StopControlBench();
    }

    // A started control of `w` x `h` with an automatic trigger box.
    BaseTestControl& Boxed(float w, float h, WindingOrder winding = WindingOrder::Clockwise)
    {
        // The last argument holds Start back, so that the winding is in the field before the
        // control starts and before AddCollider fits the box to the quad.
        BaseTestControl& control = Make("Control", w, h, false);
        control.winding = winding;
        control.Start();
        control.AddCollider();
        return control;
    }

    static void SetParent(SpriteControlBase& control, OrvelEngine::GameObject* parent)
    {
        control.get_transform()->set_parentTransform(parent->get_transform());
    }
    static OrvelEngine::GameObject* ObjectOf(OrvelEngine::Component& component) { return component.get_ownerGameObject().Get(); }
    // Gives null for a control at the top of the scene, so a test can compare the result with an
    // object without first checking that there is a parent.
    static OrvelEngine::GameObject* ParentObjectOf(OrvelEngine::Component& component)
    {
        Durnex::Ref<OrvelEngine::Transform> parent = component.get_transform()->get_parentTransform();
        return parent.Get() != nullptr ? parent->get_ownerGameObject().Get() : nullptr;
    }
    // The texts on child objects of the scene: what the controls made.
    static int TextsMade() { return static_cast<int>(SceneLoadSupport::AllLoaded<BitmapText>("BitmapText").size()); }

    static void ExpectVector(Vector3 actual, Vector3 expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-5F) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-5F) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-5F) << what;
    }
};

// --- The automatic trigger box ---------------------------------------------------

TEST_F(SpriteControlBaseTest, TheBoxSpansTheQuadFromVertexOneToVertexThreeForBothWindings)
{
    for (WindingOrder winding : {WindingOrder::Clockwise, WindingOrder::CounterClockwise})
    {
        // With counter-clockwise winding x is mirrored, so vertex 3 lies left of vertex 1 and a
        // plain difference of the two gives a width of -2. The expected size is 2 x 1 for both
        // windings.
        BaseTestControl& control = Boxed(2.0F, 1.0F, winding);
        ASSERT_NE(control.collider, nullptr);
        EXPECT_TRUE(EngineBox(control.collider).GetIsTrigger());
        const std::vector<Vector3> v = control.GetVertices();
        ASSERT_EQ(v.size(), 4U);
        // Positive sizes whichever way the quad is wound.
        ExpectVector(SizeOf(control.collider), {2.0F, 1.0F, 0.0F}, "size");
        // The centre is the midpoint of the two opposite corners, which is the same point
        // whichever of them is on the left.
        ExpectVector(CenterOf(control.collider), {(v[1].x + v[3].x) / 2, (v[1].y + v[3].y) / 2, 0.0F}, "centre");
    }
}

TEST_F(SpriteControlBaseTest, AWideTextWidensTheBoxOnBothSidesAndAnEmptyOneLeavesTheQuad)
{
    // The quad reaches from -0.25 to 0.25 in x, narrow enough that ten letters stick out on both
    // sides.
    BaseTestControl& control = Boxed(0.5F, 0.05F);
    control.set_Text("ABCDEFGHIJ");
    ASSERT_NE(control.textObject, nullptr);
    const Vector3 tl = control.textObject->get_UpperLeft();
    const Vector3 br = control.textObject->get_LowerRight();
    // These two asserts guard the checks below: if the text fitted inside the sprite, the box
    // would equal the quad and the widening would not be tested.
    ASSERT_LT(tl.x, -0.25F) << "the text is wider than the sprite";
    ASSERT_GT(br.x, 0.25F);
    // Both edges now come from the text, so the width is the text's own and not the quad's 0.5.
    EXPECT_NEAR(SizeOf(control.collider).x, br.x - tl.x, 1e-5F);
    EXPECT_NEAR(CenterOf(control.collider).x, (tl.x + br.x) / 2, 1e-5F) << "widened on both sides";
    EXPECT_NEAR(SizeOf(control.collider).y, std::max(0.05F, tl.y) - std::min(-0.025F, br.y), 1e-5F);

    // Without covering the text the box is exactly the quad.
    control.set_colliderCoversText(false);
    // No refit is asked for between the setter and this check, so the setter itself has to fit the
    // box again, when switched off as well as on.
    ExpectVector(SizeOf(control.collider), {0.5F, 0.05F, 0.0F}, "quad only");
    control.set_colliderCoversText(true);
    EXPECT_GT(SizeOf(control.collider).x, 0.5F);

    // A text of no width leaves the quad.
    control.set_Text("");
    // An empty text keeps a text object that already exists; it is just that none is created for
    // it. The box must therefore cope with a text object whose width is zero.
    ASSERT_NE(control.textObject, nullptr);
    ExpectVector(SizeOf(control.collider), {0.5F, 0.05F, 0.0F}, "empty text");
    ExpectVector(CenterOf(control.collider), {0.0F, 0.0F, 0.0F}, "empty text");
}

TEST_F(SpriteControlBaseTest, HidingZeroesTheBoxAndShowingRestoresAndRefitsIt)
{
    BaseTestControl& control = Boxed(2.0F, 1.0F);
    control.Hide(true);
    ExpectVector(SizeOf(control.collider), {0, 0, 0}, "hidden");
    // The size is put aside before the box is zeroed, because after that the box can no longer
    // tell what to go back to.
    ExpectVector(control.colliderSizeBeforeHide, {2, 1, 0}, "saved");
    // Changes while hidden do not reach the box ...
    control.SetSize(4.0F, 1.0F);
    // The resize to 4 x 1 must not write to the box: a size other than zero would let a hidden
    // control be touched.
    ExpectVector(SizeOf(control.collider), {0, 0, 0}, "still hidden");
    // ... showing restores the saved size and then refits to the quad.
    const int writes = BoxSizeWrites::writes;
    // Two writes are expected: the saved 2 x 1 goes back first, then the fit to the present quad
    // makes it 4 x 1. Without the second the box would keep the size from before the hidden
    // resize.
    control.Hide(false);
    EXPECT_EQ(BoxSizeWrites::writes, writes + 2) << "restored, then refitted";
    ExpectVector(SizeOf(control.collider), {4, 1, 0}, "refitted");
}

TEST_F(SpriteControlBaseTest, AColliderFoundAtAwakeIsNeverTouched)
{
    // The control is still asleep here. The box has to be on the object before Wake, since a
    // collider found while waking is what sets hasOwnCollider.
    BaseTestControl* control = NewControl("Own");
    Durnex::Ref<OrvelEngine::BoxCollider> own = ObjectOf(*control)->AddComponent<OrvelEngine::BoxCollider>();
    ASSERT_NE(own.Get(), nullptr);
    own->set_size(Vector3{5, 5, 5});
    Wake(*control);
    control->Start();
    EXPECT_TRUE(control->hasOwnCollider);
    // Taken after the test's own set_size above, so that write cannot enter the comparison at the
    // end.
    const int writes = BoxSizeWrites::writes;
    // From here on come calls that would add, widen, zero or refit an automatic box, such as
    // AddCollider, a long text, hiding and a resize. With a collider of its own the control must
    // let them pass without a single size write.
    control->AddCollider();
    control->set_Text("ABCDEFGHIJKLMNOP");
    control->Hide(true);
    control->Hide(false);
    control->AttachCamera(camera);
    control->SetSize(3.0F, 3.0F);
    ExpectVector(SizeOf(own.Get()), {5, 5, 5}, "own collider");
    EXPECT_EQ(BoxSizeWrites::writes, writes);
    // The search covers the children too, so a collider on the text object made by set_Text would
    // also be found.
    EXPECT_EQ(ObjectOf(*control)->GetComponentsInSelfAndChildren<OrvelEngine::Collider>(true)->get_Length(), 1)
        << "no collider added";
}

TEST_F(SpriteControlBaseTest, OnlyExactlyABoxIsResizedAndNoBoxIsAddedOutsidePlay)
{
    BaseTestControl& sphere = Make("Sphere");
    // Assigned after Make has woken the control, so it was not found at awake. What has to stop
    // the resize here is the collider's type, not hasOwnCollider.
    sphere.collider = ObjectOf(sphere)->AddComponent<OrvelEngine::SphereCollider>().Get();
    ASSERT_NE(sphere.collider, nullptr);
    const int writes = BoxSizeWrites::writes;
    sphere.UpdateCollider();
    sphere.Hide(true);
    EXPECT_EQ(BoxSizeWrites::writes, writes);

    // Switched before Make, so the control also wakes and starts outside play; AddCollider then
    // has to leave the field null.
    runMode.playing = false;
    BaseTestControl& editing = Make("Editing");
    editing.AddCollider();
    EXPECT_EQ(editing.collider, nullptr);
}

// --- The text object -----------------------------------------------------------

TEST_F(SpriteControlBaseTest, AnEmptyTextWithoutTextObjectCreatesNothing)
{
    BaseTestControl& control = Make("Control");
    control.set_Text("");
    EXPECT_EQ(control.textObject, nullptr);
    EXPECT_EQ(TextsMade(), 0);
    // No warning either: the empty text returns before a font or a UI manager is looked for,
    // unlike the cases of the next test.
    EXPECT_EQ(Logged(kLogKindWarning), std::vector<std::string>());
}

TEST_F(SpriteControlBaseTest, WithoutUIManagerOrFallbackFontAWarningAndNoTextObject)
{
    struct Case
    {
        bool manager;
        bool font;
        const char* warning;
    };
    for (const Case& c : {Case{false, true, KitLiterals::kControlTextWithoutUIManager},
                          Case{true, false, KitLiterals::kControlTextWithoutFallbackFont}})
    {
        // Each case compares the whole list of warnings with a single entry, so the warning of the
        // case before has to go first.
        m_Log->Clear();
        if (uiManager != nullptr)
            RemoveUIManager(uiManager);
        // The first case leaves the scene without a UI manager; the second has one that was made
        // without a fallback font.
        if (c.manager)
            uiManager = AddUIManager(c.font);
        BaseTestControl& control = Make("Control");
        control.set_Text("Play");
        EXPECT_EQ(control.textObject, nullptr);
        // The control's text is stored even though nothing can draw it, so the setter must not
        // drop the string when creating the text object fails.
        EXPECT_EQ(control.get_Text(), "Play") << "the text is kept";
        EXPECT_EQ(Logged(kLogKindWarning), std::vector<std::string>{c.warning});
    }
    EXPECT_EQ(TextsMade(), 0);
}

TEST_F(SpriteControlBaseTest, ACreatedTextIsAChildOnTheLayerWithTheControlsSettings)
{
    BaseTestControl& control = Make("Control");
    // The layer is set before the first text, because the text object takes it over when it is
    // made.
    ObjectOf(control)->set_layer(5);
    control.set_Text("Play");
    ASSERT_EQ(TextsMade(), 1);
    BitmapText* text = control.textObject;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(KitScriptApi::Utf8(ObjectOf(*text)->get_name()), KitLiterals::kControlTextObjectName);
    EXPECT_EQ(ParentObjectOf(*text), ObjectOf(control));
    EXPECT_EQ(ObjectOf(*text)->get_layer(), 5);
    EXPECT_FLOAT_EQ(text->depthOffset, -0.1F);
    EXPECT_EQ(text->get_Anchor(), 4);
    EXPECT_EQ(text->get_Alignment(), 1);
    EXPECT_TRUE(text->pixelExact);
    // The control has several base classes, so the cast picks the host part of it; the text keeps
    // its parent as that type.
    EXPECT_EQ(text->get_Parent(), static_cast<BitmapTextHost*>(&control));
    EXPECT_EQ(text->fontAsset.Get(), fontAsset);
    EXPECT_EQ(text->GetComponent<OrvelEngine::MeshRenderer>()->get_sharedMaterial().Get(), material);
    EXPECT_EQ(text->get_Text(), u"Play");
    // A second text goes into the same object.
    control.set_Text("Quit");
    // Still one text in the scene: the setter looks at textObject first and creates one just when
    // the field is null.
    EXPECT_EQ(TextsMade(), 1);
    EXPECT_EQ(text->get_Text(), u"Quit");
}

TEST_F(SpriteControlBaseTest, OutsidePlayTheSnapshotAppliesTextAndDepthEditedInTheFields)
{
    runMode.playing = false;
    BaseTestControl& control = Make("Edited");
    control.set_Text("Old");
    // Records the text and depth as they are now. OnValidate compares the fields with this record,
    // so it has to be taken before the edits below.
    control.CaptureSnapshot();
    // Written straight to the field, as an editor does, and so past set_Text: the text object
    // still shows the old string until OnValidate notices the difference.
    control.text = "New";
    control.OnValidate();
    ASSERT_NE(control.textObject, nullptr);
    EXPECT_EQ(control.textObject->get_Text(), u"New");
    control.textDepthOffset = -3.0F;
    control.OnValidate();
    EXPECT_FLOAT_EQ(control.textObject->depthOffset, -3.0F);
    // Nothing changed: nothing applied.
    control.textObject->depthOffset = 1.0F;
    // The depth of 1 set by hand is a probe. Had OnValidate applied the settings again, the
    // control's -3 would have replaced it.
    control.OnValidate();
    EXPECT_FLOAT_EQ(control.textObject->depthOffset, 1.0F);
}

// --- Drag defaults and containers ------------------------------------------------

TEST_F(SpriteControlBaseTest, UnsetDragSettingsTakeTheManagersDefaultsAtStartInPlay)
{
    // The defaults are changed before a control is made, since a control reads them when it starts
    // and not later.
    UIManager& manager = *uiManager->GetManager();
    manager.defaultDragLift = 2.5F;
    manager.defaultReturnEasing = 7;
    manager.defaultReturnDuration = 0.75F;

    BaseTestControl& unset = Make("Unset");
    EXPECT_FLOAT_EQ(unset.dragLift, 2.5F);
    EXPECT_EQ(unset.returnEasing, 7);
    EXPECT_FLOAT_EQ(unset.returnDuration, 0.75F);

    BaseTestControl& set = Make("Set", 2, 1, false);
    // Zero is a real setting here and must survive: an unset lift is NaN, so a test for zero would
    // wrongly replace it with the manager's 2.5.
    set.dragLift = 0.0F;
    set.returnEasing = 3;
    set.returnDuration = 2.0F;
    set.Start();
    EXPECT_FLOAT_EQ(set.dragLift, 0.0F);
    EXPECT_EQ(set.returnEasing, 3);
    EXPECT_FLOAT_EQ(set.returnDuration, 2.0F);

    runMode.playing = false;
    BaseTestControl& editing = Make("Editing");
    // Outside play the marks for an unset value stay in the fields: NaN for the lift, -1 for
    // easing and duration. Filling in the defaults there would turn them into settings of the
    // control.
    EXPECT_TRUE(std::isnan(editing.dragLift));
    EXPECT_EQ(editing.returnEasing, -1);
    EXPECT_FLOAT_EQ(editing.returnDuration, -1.0F);
}

TEST_F(SpriteControlBaseTest, AcceptContainerTakesOnlyTheNearestContainerAbove)
{
    Durnex::Ref<OrvelEngine::GameObject> panelObject = NewObject("Panel");
    BaseTestContainer& panel = AddContainer(*panelObject);
    // Inner sits below Panel and both carry a container, so a control under Inner has two
    // containers above it and the nearer one has to win.
    Durnex::Ref<OrvelEngine::GameObject> inner = NewObject("Inner", panelObject.Get());
    BaseTestContainer& innerPanel = AddContainer(*inner);

    BaseTestControl& direct = Make("Direct");
    SetParent(direct, panelObject.Get());
    EXPECT_TRUE(direct.AcceptContainer(&panel));
    EXPECT_EQ(direct.get_Container(), &panel);

    BaseTestControl& nested = Make("Nested");
    SetParent(nested, inner.Get());
    // Panel is an ancestor, but the way up from the control meets innerPanel first. The refusal
    // also leaves the container field null, so the right container can still be accepted
    // afterwards.
    EXPECT_FALSE(nested.AcceptContainer(&panel)) << "another container sits between";
    EXPECT_EQ(nested.get_Container(), nullptr);
    EXPECT_TRUE(nested.AcceptContainer(&innerPanel));

    BaseTestControl& elsewhere = Make("Elsewhere");
    EXPECT_FALSE(elsewhere.AcceptContainer(&panel)) << "no parent";
    SetParent(elsewhere, NewObject("Other root").Get());
    EXPECT_FALSE(elsewhere.AcceptContainer(&panel)) << "not an ancestor";
}

TEST_F(SpriteControlBaseTest, AContainerIsToldOfTheLayersAndTheTextAndUnhandledInputGoesUp)
{
    Durnex::Ref<OrvelEngine::GameObject> panelObject = NewObject("Panel");
    BaseTestContainer& panel = AddContainer(*panelObject);
    BaseTestControl& control = Make("Control");
    StateSprite& layer = Layer("Layer", {"x"});
    std::vector<SpriteRoot*> group{&layer};
    control.layerGroups.push_back(&group);
    // A null group must be stepped over when the container is told of the layers.
    control.layerGroups.push_back(nullptr);
    control.set_Text("Label");
    control.set_Container(&panel);
    // The order counts as well: the objects of the layers come first, then the text object.
    EXPECT_EQ(panel.record->added, (std::vector<OrvelEngine::GameObject*>{ObjectOf(layer), ObjectOf(*control.textObject)}));
    control.set_Container(nullptr);
    // Taking the container away has to report the same objects in the same order, or the container
    // would be left holding some of them.
    EXPECT_EQ(panel.record->removed, panel.record->added);

    control.set_Container(&panel);
    control.OnInput(Pointer(InputEvent::Tap, kPointerTouch));
    ASSERT_EQ(panel.record->received.size(), 1U);
    EXPECT_TRUE(panel.record->received[0].passedUp);
    // The list points at the local vector, while the control lives on until TearDown, so the
    // pointer is removed before the vector goes.
    control.layerGroups.clear();
}

TEST_F(SpriteControlBaseTest, DisablingReleasesThePointerOnlyWhenAskedTo)
{
    // A touch on each control's trigger box, found by the scene's UI manager
    // through the main camera; the control is disabled while touched.
    RemoveUIManager(uiManager);
    uiManager = AddUIManager(true, PointerMode::Touch);
    ASSERT_NO_FATAL_FAILURE(Frame());
    for (bool release : {false, true})
    {
        // The two controls stand six units apart, so the first one, which stays in the scene,
        // cannot catch the touch meant for the second.
        const float x = release ? 3.0F : -3.0F;
        BaseTestControl& control = Make(release ? "Releasing" : "Keeping");
        control.get_transform()->set_position(Vector3{x, 0, 0});
        control.releasePointerOnDisable = release;
        control.AddCollider();
        // At 0.01 units per pixel a control at x = 3 is 300 pixels right of the screen's centre,
        // so x times 100 gives the touch its place.
        const int finger = m_Touches->Down(kit_player::kScreenWidth / 2 + x * 100.0F, kit_player::kScreenHeight / 2);
        ASSERT_NO_FATAL_FAILURE(Frame());
        POINTER_INFO ptr;
        // Makes sure the manager really tracks this pointer before the control is disabled;
        // otherwise the releasing case would pass without releasing anything.
        ASSERT_TRUE(UIManager::get_instance()->GetPointerFor(&control, ptr)) << control.get_name();
        control.set_enabled(false);
        EXPECT_EQ(UIManager::get_instance()->GetPointerFor(&control, ptr), !release);
        // The finger is lifted and a frame run so that the next round does not start with a touch
        // still down.
        m_Touches->Lift(finger);
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
}

// --- Copying -------------------------------------------------------------------

TEST_F(SpriteControlBaseTest, CopyingUserDataCopiesOnlyTheData)
{
    Durnex::Ref<OrvelEngine::GameObject> panelObject = NewObject("Panel");
    BaseTestContainer& panel = AddContainer(*panelObject);
    // Every setting given to the source differs from what a fresh control has, so anything copied
    // beyond the data shows on the target.
    BaseTestControl& source = Make("Source", 3.0F, 3.0F);
    int payload = 7;
    source.set_data(&payload);
    source.set_Text("Source");
    source.isDraggable = true;
    source.releasePointerOnDisable = true;
    source.textDepthOffset = -2.0F;
    source.AddCollider();
    source.set_Container(&panel);
    CallbackLog log;
    source.AddChangeDelegate(log.ChangeEntry());
    source.set_isUsable(false);

    BaseTestControl& target = Make("Target");
    target.CopyWithFlags(&source, kCopyUserData);
    EXPECT_EQ(target.get_data(), &payload);
    EXPECT_EQ(target.textObject, nullptr);
    EXPECT_EQ(target.get_Text(), "");
    EXPECT_FLOAT_EQ(target.textDepthOffset, -0.1F);
    EXPECT_FALSE(target.isDraggable);
    EXPECT_FALSE(target.releasePointerOnDisable);
    EXPECT_EQ(target.collider, nullptr);
    EXPECT_EQ(target.get_Container(), nullptr);
    EXPECT_TRUE(target.get_isUsable());
    EXPECT_FLOAT_EQ(target.width, 2.0F);
    // Invoked by hand on the target: had the source's handler come along with the data, the log
    // would count one change.
    target.changeDelegate.Invoke(&target);
    EXPECT_EQ(log.changes, 0);
}

TEST_F(SpriteControlBaseTest, CopyingTheCaptionMakesTheClonedTextTheControlsOwn)
{
    BaseTestControl& source = Make("Source");
    source.set_Text("Caption");
    BaseTestControl& target = Make("Target");
    // The caption alone is copied, yet the target ends up with a text object although it had none
    // before.
    target.CopyWithFlags(&source, kCopyCaption);
    ASSERT_NE(target.textObject, nullptr);
    EXPECT_NE(target.textObject, source.textObject) << "the engine's clone of the source's text object";
    EXPECT_EQ(TextsMade(), 2);
    EXPECT_EQ(target.get_Text(), "Caption");
    EXPECT_EQ(ParentObjectOf(*target.textObject), ObjectOf(target));
    // The next text goes into the clone: no further text object.
    target.set_Text("Other");
    // Two texts in all, the source's and its clone. If the target did not take the clone into
    // textObject, this text would make a third.
    EXPECT_EQ(TextsMade(), 2);
    EXPECT_EQ(target.textObject->get_Text(), u"Other");
}

TEST_F(SpriteControlBaseTest, CopyingEverythingTakesSettingsColliderAndHandlers)
{
    BaseTestControl* source = NewControl("Source", 1.0F, 1.0F);
    Durnex::Ref<OrvelEngine::BoxCollider> own = ObjectOf(*source)->AddComponent<OrvelEngine::BoxCollider>();
    ASSERT_NE(own.Get(), nullptr);
    // Size and centre match nothing that a fit to the 1 x 1 sprite would give, so finding them on
    // the target proves that the box was copied.
    own->set_size(Vector3{5, 4, 3});
    own->set_center(Vector3{1, 1, 0});
    Wake(*source);
    source->Start();
    source->isDraggable = true;
    source->dragLift = 4.0F;
    source->releasePointerOnDisable = true;
    CallbackLog log;
    source->AddChangeDelegate(log.ChangeEntry());

    BaseTestControl& target = Make("Target");
    target.Copy(source);
    EXPECT_TRUE(target.isDraggable);
    EXPECT_FLOAT_EQ(target.dragLift, 4.0F);
    EXPECT_TRUE(target.releasePointerOnDisable);
    ASSERT_NE(target.collider, nullptr);
    ASSERT_NE(target.collider, source->collider);
    // The flag has to travel with the box: without it the next refit would overwrite the copied 5
    // x 4 x 3 with the size of the quad.
    EXPECT_TRUE(target.hasOwnCollider) << "copied with the collider";
    ExpectVector(SizeOf(target.collider), {5, 4, 3}, "copied box");
    ExpectVector(CenterOf(target.collider), {1, 1, 0}, "copied centre");
    // The source's box was added by hand and is no trigger, whereas one made by AddCollider is.
    // The copy must follow the source here.
    EXPECT_FALSE(EngineBox(target.collider).GetIsTrigger()) << "the source's trigger flag";
    target.changeDelegate.Invoke(&target);
    EXPECT_EQ(log.changes, 1);

    // A source without collider gives a trigger box of its size.
    BaseTestControl& bare = Make("Bare", 3.0F, 1.5F);
    BaseTestControl& second = Make("Second");
    second.CopyWithFlags(&bare, kCopyVisuals);
    ASSERT_NE(second.collider, nullptr);
    EXPECT_TRUE(EngineBox(second.collider).GetIsTrigger());
    // This box was made by the kit, so it stays open to refitting.
    EXPECT_FALSE(second.hasOwnCollider);
}

// --- Frame animation around the control's lifecycle --------------------------------

TEST_F(SpriteControlBaseTest, HidingHaltsDisablingPausesAndDeletingLeavesThePump)
{
    BaseTestControl* control = NewControl("Animated", 1.0F, 1.0F);
    control->states.push_back(std::make_unique<StateAnimation>("Spin"));
    control->states.back()->extraCycles = -1;
    // The frames are added before the control wakes, while it is still a plain set of fields.
    AddFrames(*control->states.back(), 3);
    Wake(*control);
    control->Start();

    control->PlayFrameClip(0);
    ASSERT_TRUE(control->get_animating());
    ASSERT_TRUE(control->get_registeredWithPump());
    // No other animation runs in this scene, so the control has to be the head of the pump's list.
    EXPECT_EQ(FrameAnimationPump::get_head(), static_cast<IFrameAnimated*>(control));

    // Registration and the animating flag are separate on purpose of this check: disabling ends
    // the first and keeps the second, and enabling uses the flag to decide whether to join the
    // pump again.
    control->set_enabled(false);
    EXPECT_FALSE(control->get_registeredWithPump()) << "disabling leaves the pump";
    EXPECT_TRUE(control->get_animating()) << "and remembers it was animating";
    control->set_enabled(true);
    EXPECT_TRUE(control->get_registeredWithPump()) << "enabling resumes";

    control->Hide(true);
    EXPECT_FALSE(control->get_animating()) << "hiding halts";
    EXPECT_FALSE(control->get_registeredWithPump());
    // Unlike enabling, showing does not pick the animation up again, because hiding has cleared
    // the flag.
    control->Hide(false);
    EXPECT_FALSE(control->get_animating());

    // Started anew, so that Delete has a registered animation to take out of the pump.
    control->PlayFrameClip(0);
    ASSERT_TRUE(control->get_registeredWithPump());
    control->Delete();
    EXPECT_FALSE(control->get_registeredWithPump()) << "deleting leaves the pump";
    // The list must be empty after deleting: an entry left behind would keep the pump stepping a
    // deleted control.
    EXPECT_EQ(FrameAnimationPump::get_head(), nullptr);
    EXPECT_TRUE(control->deleted);
    // A deleted control refits nothing.
    control->collider = ObjectOf(*control)->AddComponent<OrvelEngine::BoxCollider>().Get();
    const int writes = BoxSizeWrites::writes;
    // A real box is in the field now, so what stops the write is the deleted flag and not a
    // missing collider.
    control->UpdateCollider();
    EXPECT_EQ(BoxSizeWrites::writes, writes);
}
} // namespace
} // namespace SpriteControlBaseTests
