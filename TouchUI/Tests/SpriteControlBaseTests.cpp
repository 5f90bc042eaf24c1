// The sprite control base: its automatic trigger box, the text object it
// makes, the drag settings taken from the UI manager, containers, copying
// and the frame animation around hiding, disabling and deleting.
#include <cmath>
#include <limits>
#include "TouchUI/KitAliases.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Tests/ControlHarness.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector3;

class SpriteControlBaseTest : public ControlHarness
{
protected:
    // A started control of `w` x `h` with an automatic trigger box.
    PlainControl& Boxed(float w, float h, WindingOrder winding = WindingOrder::Clockwise)
    {
        PlainControl& control = Make<PlainControl>("Control", w, h, false);
        control.winding = winding;
        control.Start();
        control.AddCollider();
        return control;
    }
    FakeControlCollider& Box(PlainControl& control) { return *FakeControlCollider::From(control.collider); }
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
        PlainControl& control = Boxed(2.0F, 1.0F, winding);
        ASSERT_NE(control.collider, nullptr);
        FakeControlCollider& box = Box(control);
        EXPECT_TRUE(box.trigger);
        const std::vector<Vector3> v = control.GetVertices();
        ASSERT_EQ(v.size(), 4U);
        // Positive sizes whichever way the quad is wound.
        ExpectVector(box.size, {2.0F, 1.0F, 0.0F}, "size");
        ExpectVector(box.center, {(v[1].x + v[3].x) / 2, (v[1].y + v[3].y) / 2, 0.0F}, "centre");
    }
}

TEST_F(SpriteControlBaseTest, AWideTextWidensTheBoxOnBothSidesAndAnEmptyOneLeavesTheQuad)
{
    PlainControl& control = Boxed(0.5F, 0.05F);
    control.set_Text("ABCDEFGHIJ");
    ASSERT_NE(control.textObject, nullptr);
    const Vector3 tl = control.textObject->get_UpperLeft();
    const Vector3 br = control.textObject->get_LowerRight();
    ASSERT_LT(tl.x, -0.25F) << "the text is wider than the sprite";
    ASSERT_GT(br.x, 0.25F);
    FakeControlCollider& box = Box(control);
    EXPECT_NEAR(box.size.x, br.x - tl.x, 1e-5F);
    EXPECT_NEAR(box.center.x, (tl.x + br.x) / 2, 1e-5F) << "widened on both sides";
    EXPECT_NEAR(box.size.y, std::max(0.05F, tl.y) - std::min(-0.025F, br.y), 1e-5F);

    // Without covering the text the box is exactly the quad.
    control.set_colliderCoversText(false);
    ExpectVector(box.size, {0.5F, 0.05F, 0.0F}, "quad only");
    control.set_colliderCoversText(true);
    EXPECT_GT(box.size.x, 0.5F);

    // A text of no width leaves the quad.
    control.set_Text("");
    ASSERT_NE(control.textObject, nullptr);
    ExpectVector(box.size, {0.5F, 0.05F, 0.0F}, "empty text");
    ExpectVector(box.center, {0.0F, 0.0F, 0.0F}, "empty text");
}

TEST_F(SpriteControlBaseTest, HidingZeroesTheBoxAndShowingRestoresAndRefitsIt)
{
    PlainControl& control = Boxed(2.0F, 1.0F);
    FakeControlCollider& box = Box(control);
    control.Hide(true);
    ExpectVector(box.size, {0, 0, 0}, "hidden");
    ExpectVector(control.colliderSizeBeforeHide, {2, 1, 0}, "saved");
    // Changes while hidden do not reach the box ...
    control.SetSize(4.0F, 1.0F);
    ExpectVector(box.size, {0, 0, 0}, "still hidden");
    // ... showing restores the saved size and then refits to the quad.
    const int writes = box.sizeWrites;
    control.Hide(false);
    EXPECT_EQ(box.sizeWrites, writes + 2) << "restored, then refitted";
    ExpectVector(box.size, {4, 1, 0}, "refitted");
}

TEST_F(SpriteControlBaseTest, AColliderFoundAtAwakeIsNeverTouched)
{
    PlainControl* control = bench.sprites.NewSprite<PlainControl>("Own");
    FakeControlCollider& own = controls.GiveCollider(*control, ColliderShape::Box);
    own.size = {5, 5, 5};
    control->width = 2.0F;
    control->height = 1.0F;
    control->Awake();
    control->Start();
    EXPECT_TRUE(control->hasOwnCollider);
    control->AddCollider();
    control->set_Text("ABCDEFGHIJKLMNOP");
    control->Hide(true);
    control->Hide(false);
    control->AttachCamera(RecordingSpriteEngine::As<OrvelEngine::Camera>(bench.camera));
    control->SetSize(3.0F, 3.0F);
    ExpectVector(own.size, {5, 5, 5}, "own collider");
    EXPECT_EQ(own.sizeWrites, 0);
    EXPECT_EQ(controls.collidersAdded, 0);
}

TEST_F(SpriteControlBaseTest, OnlyExactlyABoxIsResizedAndNoBoxIsAddedOutsidePlay)
{
    PlainControl& sphere = Make<PlainControl>("Sphere");
    sphere.collider = controls.AddCollider(sphere, ColliderShape::Sphere);
    sphere.UpdateCollider();
    sphere.Hide(true);
    EXPECT_EQ(FakeControlCollider::From(sphere.collider)->sizeWrites, 0);

    bench.sprites.playing = false;
    PlainControl& editing = Make<PlainControl>("Editing");
    editing.AddCollider();
    EXPECT_EQ(editing.collider, nullptr);
}

// --- The text object -----------------------------------------------------------

TEST_F(SpriteControlBaseTest, AnEmptyTextWithoutTextObjectCreatesNothing)
{
    PlainControl& control = Make<PlainControl>("Control");
    control.set_Text("");
    EXPECT_EQ(control.textObject, nullptr);
    EXPECT_TRUE(controls.createdTexts.empty());
    EXPECT_TRUE(controls.warnings.empty());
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
        controls.warnings.clear();
        bench.objects.uiManagerExists = c.manager;
        bench.objects.defaultFontAsset = c.font ? bench.fontAsset : nullptr;
        PlainControl& control = Make<PlainControl>("Control");
        control.set_Text("Play");
        EXPECT_EQ(control.textObject, nullptr);
        EXPECT_EQ(control.get_Text(), "Play") << "the text is kept";
        EXPECT_EQ(controls.warnings, std::vector<std::string>{c.warning});
    }
    EXPECT_TRUE(controls.createdTexts.empty());
}

TEST_F(SpriteControlBaseTest, ACreatedTextIsAChildOnTheLayerWithTheControlsSettings)
{
    PlainControl& control = Make<PlainControl>("Control");
    controls.ObjectOf(control).layer = 5;
    control.set_Text("Play");
    ASSERT_EQ(controls.createdTexts.size(), 1U);
    BitmapText* text = control.textObject;
    ASSERT_EQ(text, controls.createdTexts[0]);
    EXPECT_EQ(controls.ObjectOf(*text).name, KitLiterals::kControlTextObjectName);
    EXPECT_EQ(controls.ObjectOf(*text).parent, &controls.ObjectOf(control));
    EXPECT_EQ(controls.ObjectOf(*text).layer, 5);
    EXPECT_FLOAT_EQ(text->depthOffset, -0.1F);
    EXPECT_EQ(text->get_Anchor(), 4);
    EXPECT_EQ(text->get_Alignment(), 1);
    EXPECT_TRUE(text->pixelExact);
    EXPECT_EQ(text->get_Parent(), static_cast<BitmapTextHost*>(&control));
    EXPECT_EQ(text->fontAsset, bench.fontAsset);
    EXPECT_EQ(bench.sprites.ObjectOf(*text).renderer->shared, bench.material);
    EXPECT_EQ(text->get_Text(), u"Play");
    // A second text goes into the same object.
    control.set_Text("Quit");
    EXPECT_EQ(controls.createdTexts.size(), 1U);
    EXPECT_EQ(text->get_Text(), u"Quit");
}

TEST_F(SpriteControlBaseTest, OutsidePlayTheSnapshotAppliesTextAndDepthEditedInTheFields)
{
    bench.sprites.playing = false;
    PlainControl& control = Make<PlainControl>("Edited");
    control.set_Text("Old");
    control.CaptureSnapshot();
    control.text = "New";
    control.OnValidate();
    ASSERT_NE(control.textObject, nullptr);
    EXPECT_EQ(control.textObject->get_Text(), u"New");
    control.textDepthOffset = -3.0F;
    control.OnValidate();
    EXPECT_FLOAT_EQ(control.textObject->depthOffset, -3.0F);
    // Nothing changed: nothing applied.
    control.textObject->depthOffset = 1.0F;
    control.OnValidate();
    EXPECT_FLOAT_EQ(control.textObject->depthOffset, 1.0F);
}

// --- Drag defaults and containers ------------------------------------------------

TEST_F(SpriteControlBaseTest, UnsetDragSettingsTakeTheManagersDefaultsAtStartInPlay)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    manager.defaultDragLift = 2.5F;
    manager.defaultReturnEasing = 7;
    manager.defaultReturnDuration = 0.75F;

    PlainControl& unset = Make<PlainControl>("Unset");
    EXPECT_FLOAT_EQ(unset.dragLift, 2.5F);
    EXPECT_EQ(unset.returnEasing, 7);
    EXPECT_FLOAT_EQ(unset.returnDuration, 0.75F);

    PlainControl& set = Make<PlainControl>("Set", 2, 1, false);
    set.dragLift = 0.0F;
    set.returnEasing = 3;
    set.returnDuration = 2.0F;
    set.Start();
    EXPECT_FLOAT_EQ(set.dragLift, 0.0F);
    EXPECT_EQ(set.returnEasing, 3);
    EXPECT_FLOAT_EQ(set.returnDuration, 2.0F);

    bench.sprites.playing = false;
    PlainControl& editing = Make<PlainControl>("Editing");
    EXPECT_TRUE(std::isnan(editing.dragLift));
    EXPECT_EQ(editing.returnEasing, -1);
    EXPECT_FLOAT_EQ(editing.returnDuration, -1.0F);
}

TEST_F(SpriteControlBaseTest, AcceptContainerTakesOnlyTheNearestContainerAbove)
{
    FakeControlObject& panelObject = controls.NewObject("Panel");
    RecordingContainer panel(panelObject);
    FakeControlObject& inner = controls.NewObject("Inner", &panelObject);
    RecordingContainer innerPanel(inner);

    PlainControl& direct = Make<PlainControl>("Direct");
    controls.ObjectOf(direct).parent = &panelObject;
    EXPECT_TRUE(direct.AcceptContainer(&panel));
    EXPECT_EQ(direct.get_Container(), &panel);

    PlainControl& nested = Make<PlainControl>("Nested");
    controls.ObjectOf(nested).parent = &inner;
    EXPECT_FALSE(nested.AcceptContainer(&panel)) << "another container sits between";
    EXPECT_EQ(nested.get_Container(), nullptr);
    EXPECT_TRUE(nested.AcceptContainer(&innerPanel));

    PlainControl& elsewhere = Make<PlainControl>("Elsewhere");
    EXPECT_FALSE(elsewhere.AcceptContainer(&panel)) << "no parent";
    controls.ObjectOf(elsewhere).parent = &controls.NewObject("Other root");
    EXPECT_FALSE(elsewhere.AcceptContainer(&panel)) << "not an ancestor";
}

TEST_F(SpriteControlBaseTest, AContainerIsToldOfTheLayersAndTheTextAndUnhandledInputGoesUp)
{
    FakeControlObject& panelObject = controls.NewObject("Panel");
    RecordingContainer panel(panelObject);
    PlainControl& control = Make<PlainControl>("Control");
    StateSprite& layer = Layer("Layer", {"x"});
    std::vector<SpriteRoot*> group{&layer};
    control.layerGroups.push_back(&group);
    control.layerGroups.push_back(nullptr);
    control.set_Text("Label");
    control.set_Container(&panel);
    EXPECT_EQ(panel.added, (std::vector<OrvelEngine::GameObject*>{controls.GameObjectOf(layer),
                                                                   controls.GameObjectOf(*control.textObject)}));
    control.set_Container(nullptr);
    EXPECT_EQ(panel.removed, panel.added);

    control.set_Container(&panel);
    control.OnInput(Pointer(InputEvent::Tap, kPointerTouch));
    ASSERT_EQ(panel.received.size(), 1U);
    EXPECT_TRUE(panel.received[0].passedUp);
}

TEST_F(SpriteControlBaseTest, DisablingReleasesThePointerOnlyWhenAskedTo)
{
    AddManager(PointerMode::Touch, {m_MainCamera});
    float x = 200.0F;
    for (bool release : {false, true})
    {
        PlainControl& control = Make<PlainControl>(release ? "Releasing" : "Keeping");
        control.releasePointerOnDisable = release;
        BenchBox box = AddBox(control.get_name(), {x, 300, 0}, {100, 50, 1});
        box.SetTrigger(true);
        Link(box, control);
        const int finger = m_Touches.Down(x, 300);
        Step();
        POINTER_INFO ptr;
        ASSERT_TRUE(UIManager::get_instance()->GetPointerFor(&control, ptr));
        control.OnDisable();
        EXPECT_EQ(UIManager::get_instance()->GetPointerFor(&control, ptr), !release);
        m_Touches.Lift(finger);
        Step();
        x += 300.0F;
    }
}

// --- Copying -------------------------------------------------------------------

TEST_F(SpriteControlBaseTest, CopyingUserDataCopiesOnlyTheData)
{
    FakeControlObject& panelObject = controls.NewObject("Panel");
    RecordingContainer panel(panelObject);
    PlainControl& source = Make<PlainControl>("Source", 3.0F, 3.0F);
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

    PlainControl& target = Make<PlainControl>("Target");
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
    target.changeDelegate.Invoke(&target);
    EXPECT_EQ(log.changes, 0);
}

TEST_F(SpriteControlBaseTest, CopyingTheCaptionMakesTheClonedTextTheControlsOwn)
{
    PlainControl& source = Make<PlainControl>("Source");
    source.set_Text("Caption");
    PlainControl& target = Make<PlainControl>("Target");
    target.CopyWithFlags(&source, kCopyCaption);
    ASSERT_EQ(controls.clonedTexts.size(), 1U);
    EXPECT_EQ(target.textObject, controls.clonedTexts[0]);
    EXPECT_EQ(target.get_Text(), "Caption");
    EXPECT_EQ(controls.ObjectOf(*target.textObject).parent, &controls.ObjectOf(target));
    // The next text goes into the clone: no second text object.
    const size_t made = controls.createdTexts.size();
    target.set_Text("Other");
    EXPECT_EQ(controls.createdTexts.size(), made);
    EXPECT_EQ(target.textObject->get_Text(), u"Other");
}

TEST_F(SpriteControlBaseTest, CopyingEverythingTakesSettingsColliderAndHandlers)
{
    PlainControl* source = bench.sprites.NewSprite<PlainControl>("Source");
    FakeControlCollider& own = controls.GiveCollider(*source, ColliderShape::Box);
    own.size = {5, 4, 3};
    own.center = {1, 1, 0};
    source->width = source->height = 1.0F;
    source->Awake();
    source->Start();
    source->isDraggable = true;
    source->dragLift = 4.0F;
    source->releasePointerOnDisable = true;
    CallbackLog log;
    source->AddChangeDelegate(log.ChangeEntry());

    PlainControl& target = Make<PlainControl>("Target");
    target.Copy(source);
    EXPECT_TRUE(target.isDraggable);
    EXPECT_FLOAT_EQ(target.dragLift, 4.0F);
    EXPECT_TRUE(target.releasePointerOnDisable);
    ASSERT_NE(target.collider, nullptr);
    ASSERT_NE(target.collider, source->collider);
    EXPECT_TRUE(target.hasOwnCollider) << "copied with the collider";
    ExpectVector(FakeControlCollider::From(target.collider)->size, {5, 4, 3}, "copied box");
    ExpectVector(FakeControlCollider::From(target.collider)->center, {1, 1, 0}, "copied centre");
    EXPECT_FALSE(FakeControlCollider::From(target.collider)->trigger) << "the source's trigger flag";
    target.changeDelegate.Invoke(&target);
    EXPECT_EQ(log.changes, 1);

    // A source without collider gives a trigger box of its size.
    PlainControl& bare = Make<PlainControl>("Bare", 3.0F, 1.5F);
    PlainControl& second = Make<PlainControl>("Second");
    second.CopyWithFlags(&bare, kCopyVisuals);
    ASSERT_NE(second.collider, nullptr);
    EXPECT_TRUE(FakeControlCollider::From(second.collider)->trigger);
    EXPECT_FALSE(second.hasOwnCollider);
}

// --- Frame animation around the control's lifecycle --------------------------------

TEST_F(SpriteControlBaseTest, HidingHaltsDisablingPausesAndDeletingLeavesThePump)
{
    PlainControl* control = bench.sprites.NewSprite<PlainControl>("Animated");
    control->states.push_back(std::make_unique<StateAnimation>("Spin"));
    control->states.back()->extraCycles = -1;
    AddFrames(*control->states.back(), 3);
    control->width = control->height = 1.0F;
    control->viewCamera = RecordingSpriteEngine::As<OrvelEngine::Camera>(bench.camera);
    control->Awake();
    control->Start();

    control->PlayFrameClip(0);
    ASSERT_TRUE(control->get_animating());
    ASSERT_TRUE(control->get_registeredWithPump());
    EXPECT_EQ(FrameAnimationPump::get_head(), static_cast<IFrameAnimated*>(control));

    control->OnDisable();
    EXPECT_FALSE(control->get_registeredWithPump()) << "disabling leaves the pump";
    EXPECT_TRUE(control->get_animating()) << "and remembers it was animating";
    control->OnEnable();
    EXPECT_TRUE(control->get_registeredWithPump()) << "enabling resumes";

    control->Hide(true);
    EXPECT_FALSE(control->get_animating()) << "hiding halts";
    EXPECT_FALSE(control->get_registeredWithPump());
    control->Hide(false);
    EXPECT_FALSE(control->get_animating());

    control->PlayFrameClip(0);
    ASSERT_TRUE(control->get_registeredWithPump());
    control->Delete();
    EXPECT_FALSE(control->get_registeredWithPump()) << "deleting leaves the pump";
    EXPECT_EQ(FrameAnimationPump::get_head(), nullptr);
    EXPECT_TRUE(control->deleted);
    // A deleted control refits nothing.
    control->collider = controls.AddCollider(*control, ColliderShape::Box);
    control->UpdateCollider();
    EXPECT_EQ(FakeControlCollider::From(control->collider)->sizeWrites, 0);
}
} // namespace
} // namespace kit_test
