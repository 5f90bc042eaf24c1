// The UI's event records, the dispatch of the seventeen handler kinds, the
// event router (active router, module choice, selection, hit order) and the
// module base's hover and navigation helpers, through the script API.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptUI/Events/EventTrigger.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace UIEventTests
{
using namespace UITestScene;
using ScriptUI::NavDirection;
using ScriptUI::UIEventDispatch;
using ScriptUI::UIEventRouter;
using ScriptUI::UIHandlerKind;
using ScriptUI::UIInputModuleBase;
using ScriptUI::UIRaycastHit;

// What the trigger's callbacks saw: which callback, and the record.
std::vector<std::pair<int, ScriptUI::UIEventData*>>& TriggerCalls()
{
    // One list shared by the whole program, so a test that reads it has to clear it first. The
    // record pointers own nothing and serve to compare identity.
    static std::vector<std::pair<int, ScriptUI::UIEventData*>> s_Raised;
    return s_Raised;
}
// The callbacks are free functions because Callback::Create takes them as template arguments. They
// cannot capture anything, so they report through the shared list, each with its own number.
void FirstCallback(Ref<ScriptUI::UIEventData> record) { TriggerCalls().push_back({1, record.Get()}); }
void SecondCallback(Ref<ScriptUI::UIEventData> record) { TriggerCalls().push_back({2, record.Get()}); }

namespace
{
// Gives each test a router of its own on a fresh object. Tests call Update and the dispatch
// functions directly, and read what happened from the recorded events and the exception log.
class UIEventTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        m_RouterObject = MakeRect("Router");
        // No other router is enabled yet, so this one becomes the active router, which several
        // tests take for granted.
        m_Router = m_RouterObject->AddComponent<UIEventRouter>();
        ASSERT_TRUE(m_Router);
    }
    Ref<ScriptUI::PointerEventInfo> Pointer() { return Durnex::New<ScriptUI::PointerEventInfo>(m_Router); }
    // Each call adds one more receiver, so calling it twice for the same object gives that object
    // two.
    Ref<RecordingReceiver> Receiver(Ref<E::GameObject> object) { return object->AddComponent<RecordingReceiver>(); }
    // Joins the recorded events with single spaces, as in "LoseSelection:A GainSelection:B", so
    // one comparison checks both content and order. It does not clear the record; tests do that
    // themselves between steps.
    static std::string Events()
    {
        std::string text;
        for (const std::string& event : ReceivedEvents())
            text += (text.empty() ? "" : " ") + event;
        return text;
    }
    // The hit has no raycaster yet, and so is not valid until one is set. The remaining keys, such
    // as the sort layer, start at zero.
    static UIRaycastHit Hit(Ref<E::GameObject> object, float distance, float index)
    {
        UIRaycastHit hit{};
        hit.m_HitObject = object;
        hit.distance = distance;
        hit.hitIndex = index;
        return hit;
    }

    Ref<E::GameObject> m_RouterObject;
    Ref<UIEventRouter> m_Router;
};

TEST_F(UIEventTest, RecordsStartWithTheirDefaultsAndThePressTargetKeepsItsPredecessor)
{
    Ref<ScriptUI::PointerEventInfo> record = Pointer();
    EXPECT_EQ(record->pointerNumber, -1);
    EXPECT_TRUE(record->applyDragThreshold);
    EXPECT_EQ(record->pointerButton, ScriptUI::PointerButton::Left);
    EXPECT_FALSE(record->get_consumed());
    EXPECT_FALSE(record->isMoving());
    EXPECT_EQ(record->hoverCamera().Get(), nullptr);
    Ref<ScriptUI::AxisEventInfo> axis = Durnex::New<ScriptUI::AxisEventInfo>(m_Router);
    EXPECT_EQ(axis->navDirection, NavDirection::None);

    Ref<E::GameObject> first = MakeRect("First");
    Ref<E::GameObject> second = MakeRect("Second");
    record->set_pressTarget(first);
    record->set_pressTarget(second);
    EXPECT_EQ(record->lastPressTarget.Get(), first.Get());
    // After first and then second, the predecessor is first. If setting second again were not
    // ignored, the predecessor would become second too and the real one would be lost.
    record->set_pressTarget(second);
    EXPECT_EQ(record->lastPressTarget.Get(), first.Get()) << "the same target changes nothing";
    E::Object::DestroyImmediate(Ref<E::Object>(second));
    // The setter compares as the engine does, where a destroyed object equals null. Going from the
    // destroyed second to null is thus no change, and first remains the predecessor.
    record->set_pressTarget(nullptr);
    EXPECT_EQ(record->lastPressTarget.Get(), first.Get()) << "a destroyed target equals none";

    record->Consume();
    EXPECT_TRUE(record->get_consumed());
    record->ClearConsumed();
    EXPECT_FALSE(record->get_consumed());
    // The text uses the script form of a boolean, with a capital letter.
    EXPECT_NE(Durnex::StringToUtf8(record->Describe()).find("Click eligible: False"), std::string::npos);
}

TEST_F(UIEventTest, AHitIsValidOnlyWhileItsObjectAndRaycasterLastAndAClearedHitPointsUp)
{
    Ref<E::GameObject> target = MakeRect("Target");
    Ref<FixedRaycaster> raycaster = MakeRect("Caster")->AddComponent<FixedRaycaster>();
    UIRaycastHit hit = Hit(target, 2.0F, 0.0F);
    EXPECT_FALSE(hit.IsValid()) << "no raycaster";
    hit.raycaster = raycaster;
    EXPECT_TRUE(hit.IsValid());
    EXPECT_NE(Durnex::StringToUtf8(hit.Describe()).find("Object: Target"), std::string::npos);
    // Destroys the raycaster component alone. The target is still alive and the hit still holds
    // its reference, so validity has to depend on whether the raycaster lives and not on whether
    // the field is filled.
    E::Object::DestroyImmediate(Ref<E::Object>(raycaster));
    EXPECT_FALSE(hit.IsValid()) << "its raycaster was destroyed";
    hit.Clear();
    EXPECT_EQ(hit.m_HitObject.Get(), nullptr);
    EXPECT_EQ(hit.distance, 0.0F);
    // Clearing does not zero the whole record: the normal goes to (0, 1, 0), so code that reads a
    // cleared hit still gets a unit vector.
    EXPECT_EQ(hit.worldNormal.y, 1.0F);
    EXPECT_EQ(hit.worldNormal.x, 0.0F);
}

TEST_F(UIEventTest, TheTableHoldsTheSeventeenKindsInOrderAndEachReachesItsOperation)
{
    // The position of a name is the number of its kind. Trigger entries store that number as a
    // plain integer, so moving a kind would change what existing entries answer to.
    const char* const names[] = {"HoverEnter",  "HoverExit",  "PressDown",     "PressUp",       "PressClick",   "DragCandidate",
                                 "DragStart",   "DragMove",   "DragStop",      "DropOnto",      "ScrollWheel",  "SelectedTick",
                                 "GainSelection", "LoseSelection", "Navigate", "SubmitAction", "CancelAction"};
    // Fatal, because the loop below indexes the names with the same count of seventeen.
    ASSERT_EQ(static_cast<int32_t>(UIHandlerKind::Count), 17);
    Ref<E::GameObject> target = MakeRect("Target");
    Receiver(target);
    Ref<ScriptUI::PointerEventInfo> pointer = Pointer();
    Ref<ScriptUI::AxisEventInfo> axis = Durnex::New<ScriptUI::AxisEventInfo>(m_Router);
    for (int32_t i = 0; i < 17; ++i)
    {
        const auto kind = static_cast<UIHandlerKind>(i);
        EXPECT_STREQ(UIEventDispatch::KindName(kind), names[i]);
        EXPECT_NE(UIEventDispatch::FunctorFor(kind), nullptr);
        ASSERT_NE(UIEventDispatch::ReceiverClass(kind), nullptr);
        // Each kind gets the record its operation expects: 0 to 10, HoverEnter to ScrollWheel, the
        // pointer record; 14, Navigate, the axis record; the remaining five a plain one.
        Ref<ScriptUI::UIEventData> record = kind == UIHandlerKind::Navigate ? Ref<ScriptUI::UIEventData>(axis)
                                          : i <= 10 ? Ref<ScriptUI::UIEventData>(pointer)
                                                    : Durnex::New<ScriptUI::UIEventData>(m_Router);
        // Cleared in each round, so the comparison below also proves that one dispatch makes
        // exactly one call.
        ReceivedEvents().clear();
        EXPECT_TRUE(UIEventDispatch::ExecuteOn(target, record, kind));
        EXPECT_EQ(Events(), std::string(names[i]) + ":Target");
    }
    // A record of the wrong type would be logged and not raised, so an empty log shows that each
    // kind accepted its record.
    EXPECT_TRUE(LoggedUIExceptions().empty());
}

TEST_F(UIEventTest, DispatchSkipsDisabledReceiversAndLogsEachFailureWithoutStopping)
{
    Ref<E::GameObject> target = MakeRect("Target");
    Ref<RecordingReceiver> first = Receiver(target);
    Ref<RecordingReceiver> second = Receiver(target);
    first->raises = true;
    second->raises = true;
    // The result says whether an enabled receiver was found, not whether it succeeded; callers
    // cannot use it to detect a failing handler.
    EXPECT_TRUE(UIEventDispatch::ExecuteOn(target, Pointer(), UIHandlerKind::PressDown)) << "found, though both failed";
    // The receiver records the event before it raises, so two entries show that the first failure
    // did not keep the second receiver from being called.
    EXPECT_EQ(Events(), "PressDown:Target PressDown:Target");
    EXPECT_EQ(LoggedUIExceptions().size(), 2U);

    ReceivedEvents().clear();
    // A disabled component does not count as a receiver, so the dispatch and CanHandle both answer
    // false, just as for an object with none.
    first->set_enabled(false);
    second->set_enabled(false);
    EXPECT_FALSE(UIEventDispatch::ExecuteOn(target, Pointer(), UIHandlerKind::PressDown));
    EXPECT_EQ(Events(), "");
    EXPECT_FALSE(UIEventDispatch::CanHandle(target, UIHandlerKind::PressDown));
    EXPECT_FALSE(UIEventDispatch::ExecuteOn(nullptr, Pointer(), UIHandlerKind::PressDown));

    // A plain record where navigation needs its own: an argument error, no call.
    Ref<E::GameObject> navigable = MakeRect("Navigable");
    Receiver(navigable);
    // The log still holds the two failures from above, and the count of one below needs it empty.
    LoggedUIExceptions().clear();
    // Still true, since a receiver for the kind exists. The record is checked before the operation
    // is called, which is why no event is recorded.
    EXPECT_TRUE(UIEventDispatch::ExecuteOn(navigable, Durnex::New<ScriptUI::UIEventData>(m_Router), UIHandlerKind::Navigate));
    EXPECT_EQ(Events(), "");
    ASSERT_EQ(LoggedUIExceptions().size(), 1U);
    EXPECT_NE(LoggedUIExceptions()[0].message.find("ArgumentException"), std::string::npos) << LoggedUIExceptions()[0].message;

    // A class that says it takes clicks but has no operation for them.
    Ref<E::GameObject> pretender = MakeRect("Pretender");
    pretender->AddComponent<DeclaredOnlyReceiver>();
    LoggedUIExceptions().clear();
    // Being found depends on what the class declares, so the result is true; the lack of the
    // operation comes to light at the call and is logged as a failed cast.
    EXPECT_TRUE(UIEventDispatch::ExecuteOn(pretender, Pointer(), UIHandlerKind::PressClick));
    ASSERT_EQ(LoggedUIExceptions().size(), 1U);
    const std::string& logged = LoggedUIExceptions()[0].message;
    EXPECT_NE(logged.find("InvalidCastException"), std::string::npos) << logged;
}

// Receivers of one kind on one object are called in the order of its
// components, past one that raises; a disabled one among them is passed over.
TEST_F(UIEventTest, ReceiversOfOneKindRunInComponentOrderPassingOverADisabledOne)
{
    Ref<E::GameObject> target = MakeRect("Target");
    // The elements of a braced list are evaluated from left to right, so the array index is also
    // the order in which the components were added.
    Ref<RecordingReceiver> receivers[] = {Receiver(target), Receiver(target), Receiver(target)};
    // The receivers keep pointers to these functions, so the array must stay in place for as long
    // as they can be called.
    std::function<void(UIHandlerKind)> marks[3];
    for (int i = 0; i < 3; ++i)
    {
        // The index is captured by value because the loop variable is gone when the function runs.
        // The mark tells apart three receivers that otherwise record the same text.
        marks[i] = [i](UIHandlerKind) { ReceivedEvents().push_back("#" + std::to_string(i)); };
        receivers[i]->during = &marks[i];
    }
    // The first receiver raises after its mark is recorded: "#0" still appears, and "#1" and "#2"
    // show that the other two ran past the failure.
    receivers[0]->raises = true;
    EXPECT_TRUE(UIEventDispatch::ExecuteOn(target, Pointer(), UIHandlerKind::PressDown));
    EXPECT_EQ(Events(), "PressDown:Target #0 PressDown:Target #1 PressDown:Target #2");
    EXPECT_EQ(LoggedUIExceptions().size(), 1U);

    ReceivedEvents().clear();
    receivers[1]->set_enabled(false);
    EXPECT_TRUE(UIEventDispatch::ExecuteOn(target, Pointer(), UIHandlerKind::PressUp));
    EXPECT_EQ(Events(), "PressUp:Target #0 PressUp:Target #2");
    // The receivers live on after this function returns, so the pointers to the local functions
    // are taken back first.
    for (Ref<RecordingReceiver>& receiver : receivers)
        receiver->during = nullptr;
}

TEST_F(UIEventTest, SearchesUpTheHierarchyFindTheNearestHandlerAndSkipInactiveObjects)
{
    Ref<E::GameObject> parent = MakeRect("Parent");
    Ref<E::GameObject> child = MakeRect("Child", parent);
    Receiver(parent);
    // The child has no receiver, so the search goes up and returns the object that handled the
    // event, not the one it started from.
    EXPECT_EQ(UIEventDispatch::ExecuteUpHierarchy(child, Pointer(), UIHandlerKind::PressDown).Get(), parent.Get());
    EXPECT_EQ(Events(), "PressDown:Parent");
    EXPECT_EQ(UIEventDispatch::FindHandlerUpwards(nullptr, UIHandlerKind::PressDown).Get(), nullptr);
    Ref<E::GameObject> middle = MakeRect("Middle", parent);
    Ref<E::GameObject> leaf = MakeRect("Leaf", middle);
    Receiver(middle);
    // Both Middle and Parent could handle the event; the search stops at the first one going up
    // from the leaf. It just looks and calls no handler.
    EXPECT_EQ(UIEventDispatch::FindHandlerUpwards(leaf, UIHandlerKind::PressUp).Get(), middle.Get());
    Ref<E::GameObject> clicks = MakeRect("Clicks", parent);
    clicks->AddComponent<ClickOnlyReceiver>();
    // The search goes by kind: an object that takes clicks alone is passed over for a press, yet
    // found for a click. The press and the click on one object can therefore have different
    // targets.
    EXPECT_EQ(UIEventDispatch::FindHandlerUpwards(clicks, UIHandlerKind::PressDown).Get(), parent.Get());
    EXPECT_EQ(UIEventDispatch::FindHandlerUpwards(clicks, UIHandlerKind::PressClick).Get(), clicks.Get());
    // Switching off the parent makes everything below it inactive as well, so Middle is passed
    // over although its own flag has not changed.
    parent->SetActive(false);
    EXPECT_EQ(UIEventDispatch::FindHandlerUpwards(leaf, UIHandlerKind::PressUp).Get(), nullptr)
        << "an inactive hierarchy has no receivers";
    EXPECT_EQ(UIEventDispatch::ExecuteUpHierarchy(child, Pointer(), UIHandlerKind::PressDown).Get(), nullptr);
}

TEST_F(UIEventTest, OnlyTheFirstEnabledRouterIsActiveAndDisablingItLeavesNone)
{
    ASSERT_EQ(UIEventRouter::get_activeRouter().Get(), m_Router.Get());
    Ref<UIEventRouter> second = MakeRect("Second")->AddComponent<UIEventRouter>();
    EXPECT_EQ(UIEventRouter::get_activeRouter().Get(), m_Router.Get());
    Ref<ScriptedModule> idle = second->get_ownerGameObject()->AddComponent<ScriptedModule>();
    // Update is called by hand on the second router. Its module does not even tick, so the test
    // for being the active router comes before any work on modules.
    second->Update();
    EXPECT_EQ(idle->ticks, 0) << "an inactive router processes nothing";
    // Disabling the active router does not hand its place to the second one, although that is
    // enabled.
    m_Router->set_enabled(false);
    EXPECT_EQ(UIEventRouter::get_activeRouter().Get(), nullptr);
    // A router claims the empty place when it is enabled, so the second has to be switched off and
    // on again to take it.
    second->set_enabled(false);
    second->set_enabled(true);
    EXPECT_EQ(UIEventRouter::get_activeRouter().Get(), second.Get());
}

TEST_F(UIEventTest, AModuleThatWantsToActivateTakesOverAndNothingIsProcessedThatFrame)
{
    Ref<ScriptedModule> first = m_RouterObject->AddComponent<ScriptedModule>();
    Ref<ScriptedModule> second = m_RouterObject->AddComponent<ScriptedModule>();
    // Nothing here adds the modules to the list by hand: they join the router on their object when
    // they are enabled.
    ASSERT_EQ(m_Router->inputModules->get_Count(), 2);
    // With no module active yet, the router takes the first supported one in the list. Making the
    // first unsupported shows that support is checked and not just position.
    first->supported = false;
    m_Router->Update();
    EXPECT_EQ(m_Router->get_activeModule().Get(), second.Get()) << "the first supported one";
    EXPECT_EQ(second->processed, 0) << "it processes from the next frame";
    // The module was chosen in the previous update, which processed nothing; this is the first one
    // in which it handles input.
    m_Router->Update();
    EXPECT_EQ(second->processed, 1);
    EXPECT_EQ(first->ticks, 2) << "every module ticks, active or not";

    first->supported = true;
    // Wanting activation is enough to replace a module that is already active and still supported.
    first->wantsActivation = true;
    m_Router->Update();
    EXPECT_EQ(m_Router->get_activeModule().Get(), first.Get());
    EXPECT_EQ(second->deactivations, 1);
    EXPECT_EQ(first->activations, 1);
    // The single count comes from the second module's earlier frame, so neither the module leaving
    // nor the one arriving processed input during the change.
    EXPECT_EQ(first->processed + second->processed, 1) << "the change frame processes nothing";
    m_Router->Update();
    EXPECT_EQ(first->processed, 1);

    first->set_enabled(false);
    EXPECT_EQ(m_Router->inputModules->get_Count(), 1) << "a disabled module leaves the list";
    EXPECT_TRUE(first->GetComponent<UIEventRouter>());
}

TEST_F(UIEventTest, SelectionChangesSendLoseThenGainAndARenteredChangeIsRefused)
{
    Ref<E::GameObject> a = MakeRect("A");
    Ref<E::GameObject> b = MakeRect("B");
    Ref<RecordingReceiver> onA = Receiver(a);
    Receiver(b);
    m_Router->SetSelection(a);
    EXPECT_EQ(Events(), "GainSelection:A");
    ReceivedEvents().clear();
    // Selecting the current object again is ignored; otherwise it would receive a lose and a gain
    // event for no change.
    m_Router->SetSelection(a);
    EXPECT_EQ(Events(), "") << "already selected";
    m_Router->SetSelection(b);
    EXPECT_EQ(Events(), "LoseSelection:A GainSelection:B");

    // Selecting from inside a gain handler: logged, the selection being set stays.
    Ref<E::GameObject> c = MakeRect("C");
    // Reacts to the gain alone, so the nested selection is tried while the router is still busy
    // setting A.
    std::function<void(UIHandlerKind)> reselect = [&](UIHandlerKind kind) {
        if (kind == UIHandlerKind::GainSelection)
            m_Router->SetSelection(c);
    };
    // The receiver stores the address of the local function, so it is detached again as soon as
    // the nested case has run.
    onA->during = &reselect;
    ReceivedEvents().clear();
    Ref<ScriptUI::UIEventData> record = Durnex::New<ScriptUI::UIEventData>(m_Router);
    // Setting the selection on a record passes it on to the router, so both report the same object
    // afterwards.
    record->set_selection(a);
    onA->during = nullptr;
    EXPECT_EQ(Events(), "LoseSelection:B GainSelection:A");
    EXPECT_EQ(ErrorsContaining("while already selecting"), 1U);
    // C has no receiver, so the event list could not show a wrong selection of it; this check
    // does.
    EXPECT_EQ(m_Router->get_currentSelection().Get(), a.Get());
    EXPECT_EQ(record->get_selection().Get(), a.Get());
    // The guard has to be released after a refused change too, or the router would turn down every
    // later selection.
    EXPECT_FALSE(m_Router->get_selectionGuard());
}

TEST_F(UIEventTest, HitsSortByRaycasterPrioritiesThenTheirOwnKeysWithNaNDistancesFirst)
{
    Ref<E::GameObject> front = MakeRect("Front");
    Ref<E::GameObject> back = MakeRect("Back");
    Ref<FixedRaycaster> low = MakeRect("Low")->AddComponent<FixedRaycaster>();
    Ref<FixedRaycaster> high = MakeRect("High")->AddComponent<FixedRaycaster>();
    // The hit of this raycaster is the farthest of the three, at 50, yet must come first: the
    // raycaster's priority is compared before anything in the hits.
    high->sortPriority = 5;
    low->hits->Add(Hit(front, 1.0F, 0.0F));
    UIRaycastHit layered = Hit(back, 9.0F, 0.0F);
    // The layered hit lies farther away than its neighbour, 9 against 1, so it comes first just
    // because the layer is compared before the distance.
    layered.sortLayer = 100;
    low->hits->Add(layered);
    high->hits->Add(Hit(back, 50.0F, 0.0F));
    Ref<ScriptUI::UIRaycastHitList> results = Durnex::New<ScriptUI::UIRaycastHitList>();
    m_Router->CastPointer(Pointer(), results);
    ASSERT_EQ(results->get_Count(), 3);
    EXPECT_EQ(results->get_Item(0).raycaster.Get(), high.Get()) << "the higher priority wins over every per-hit key";
    EXPECT_EQ(results->get_Item(1).sortLayer, 100) << "within one raycaster the layer decides, priorities do not";
    EXPECT_EQ(results->get_Item(2).m_HitObject.Get(), front.Get());

    // Within one raycaster: a NaN distance first, then nearer, then lower index.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        UIRaycastHit a, b;
        int expected;
    };
    UIRaycastHit nanHit = Hit(front, nan, 1.0F);
    UIRaycastHit near = Hit(front, 1.0F, 2.0F);
    // The farther hit has the lowest index of all, so the case of near against far shows that the
    // index counts just when the distances are equal.
    UIRaycastHit far = Hit(front, 3.0F, 0.0F);
    UIRaycastHit nearLater = Hit(front, 1.0F, 3.0F);
    // Giving the four hits the same raycaster leaves nothing but their own keys to decide.
    for (UIRaycastHit* hit : {&nanHit, &near, &far, &nearLater})
        hit->raycaster = low;
    // Unequal pairs appear in both orders with opposite results, and equal ones give 0, as a sort
    // requires of its comparison.
    const Case cases[] = {{nanHit, near, -1}, {near, nanHit, 1}, {nanHit, nanHit, 0}, {near, far, -1},
                          {far, near, 1},     {near, nearLater, -1}, {nearLater, near, 1}, {near, near, 0}};
    // The results are reduced to -1, 0 or 1, since a comparison promises a sign and not a size.
    for (const Case& c : cases)
        EXPECT_EQ(ScriptUI::CompareHits(c.a, c.b) < 0 ? -1 : (ScriptUI::CompareHits(c.a, c.b) > 0 ? 1 : 0), c.expected)
            << c.a.distance << " vs " << c.b.distance;

    E::Object::DestroyImmediate(Ref<E::Object>(high));
    // The list from the first cast is used again. A count of 2, and not 3 + 2 = 5, shows that
    // casting replaces the old contents.
    m_Router->CastPointer(Pointer(), results);
    EXPECT_EQ(results->get_Count(), 2) << "a destroyed raycaster is skipped";
    // Disabling a raycaster takes it out of the shared list of raycasters, whereas the destroyed
    // one above had to be skipped.
    low->set_enabled(false);
    EXPECT_FALSE(UIEventRouter::Raycasters()->Contains(Ref<ScriptUI::UIRaycasterBase>(low)));
}

// Between raycasters that both cast from a camera, the deeper camera's hits
// come first whatever the priorities say; equal depths, or a raycaster
// without a camera, leave the order to the priorities.
TEST_F(UIEventTest, HitsOfADeeperCameraComeFirstAheadOfThePriorities)
{
    const auto cameraAt = [](const char* name, float depth) {
        Ref<E::Camera> camera = Durnex::New<E::GameObject>(S(name))->AddComponent<E::Camera>();
        // The depth is set on the engine's own camera behind the script object; the assertion
        // below confirms that the script side reads the same value.
        static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(camera.Get())))->SetDepth(depth);
        return camera;
    };
    Ref<E::Camera> overlayCamera = cameraAt("OverlayEye", 2.0F);
    Ref<E::Camera> sceneCamera = cameraAt("SceneEye", 0.0F);
    ASSERT_EQ(overlayCamera->get_depth(), 2.0F);
    Ref<E::GameObject> overlayTarget = MakeRect("Overlay");
    Ref<E::GameObject> sceneTarget = MakeRect("Scene");
    Ref<FixedRaycaster> overlay = MakeRect("OverlayCaster")->AddComponent<FixedRaycaster>();
    Ref<FixedRaycaster> scene = MakeRect("SceneCaster")->AddComponent<FixedRaycaster>();
    overlay->camera = overlayCamera;
    scene->camera = sceneCamera;
    // Priorities, layer and distance (0.5 against 9) now favour the scene, so the overlay can come
    // first through its camera's depth alone. Later steps even out one key at a time to show which
    // comes next.
    scene->sortPriority = 10;
    scene->renderPriority = 10;
    UIRaycastHit layered = Hit(sceneTarget, 0.5F, 0.0F);
    layered.sortLayer = 100;
    scene->hits->Add(layered);
    overlay->hits->Add(Hit(overlayTarget, 9.0F, 1.0F));
    Ref<ScriptUI::UIRaycastHitList> results = Durnex::New<ScriptUI::UIRaycastHitList>();
    // Casts anew on each call, so keys changed in between take effect. Any count other than two
    // gives an empty text, which fails the comparison instead of reading a missing item.
    const auto first = [&] {
        m_Router->CastPointer(Pointer(), results);
        return results->get_Count() == 2 ? Durnex::StringToUtf8(results->get_Item(0).m_HitObject->get_name()) : "";
    };
    EXPECT_EQ(first(), "Overlay") << "depth 2 before depth 0, over priority, layer and distance";
    static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(sceneCamera.Get())))->SetDepth(3.0F);
    EXPECT_EQ(first(), "Scene");
    static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(sceneCamera.Get())))->SetDepth(2.0F);
    // With both depths at 2 the sort priorities are reached, and 20 beats the scene's 10.
    overlay->sortPriority = 20;
    EXPECT_EQ(first(), "Overlay") << "equal depths: the sort priority";
    // Equal sort priorities, here both at the lowest value, pass the decision on to the render
    // priorities, where the scene still has its 10.
    overlay->sortPriority = INT32_MIN;
    scene->sortPriority = INT32_MIN;
    EXPECT_EQ(first(), "Scene") << "then the render priority";
    overlay->renderPriority = 20;
    EXPECT_EQ(first(), "Overlay");
    // With the render priorities equal at 10, the hits' own keys decide even between different
    // raycasters: layer 100 against 0.
    overlay->renderPriority = 10;
    EXPECT_EQ(first(), "Scene") << "equal depths and priorities: the hit's own layer";
    // Without a camera on one side the priorities decide, the other camera's depth notwithstanding.
    scene->camera = nullptr;
    // Depths are compared just when both raycasters have a camera. The overlay's 50 is therefore
    // ignored and the scene wins through its sort priority of 10.
    static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(overlayCamera.Get())))->SetDepth(50.0F);
    scene->sortPriority = 10;
    EXPECT_EQ(first(), "Scene");
    scene->sortPriority = INT32_MIN;
    // Compares 1 with the lowest 32-bit integer. Their difference, 2147483649, does not fit in 32
    // bits, so the order must come from a comparison and not from a subtraction.
    overlay->sortPriority = 1;
    EXPECT_EQ(first(), "Overlay");
}

TEST_F(UIEventTest, HoverMovesSendExitAndEnterOnlyBelowTheCommonAncestor)
{
    Ref<E::GameObject> root = MakeRect("Root");
    Ref<E::GameObject> parent = MakeRect("Parent", root);
    Ref<E::GameObject> child = MakeRect("Child", parent);
    Ref<E::GameObject> sibling = MakeRect("Sibling", parent);
    for (const Ref<E::GameObject>& object : {root, parent, child, sibling})
        Receiver(object);
    Ref<ScriptUI::PointerEventInfo> record = Pointer();
    // Nothing was hovered before, so there is no common ancestor to stop at and the enter events
    // run from the child up to the root.
    UIInputModuleBase::UpdateHover(record, child);
    EXPECT_EQ(Events(), "HoverEnter:Child HoverEnter:Parent HoverEnter:Root");
    ReceivedEvents().clear();
    // Child and Sibling meet at Parent. Neither Parent nor Root is told anything, because the
    // pointer has not left them.
    UIInputModuleBase::UpdateHover(record, sibling);
    EXPECT_EQ(Events(), "HoverExit:Child HoverEnter:Sibling");
    EXPECT_EQ(record->hoverTarget.Get(), sibling.Get());
    ReceivedEvents().clear();
    UIInputModuleBase::UpdateHover(record, sibling);
    EXPECT_EQ(Events(), "");
    // Moving to nothing also has no common ancestor, so the exits go all the way up, innermost
    // first.
    UIInputModuleBase::UpdateHover(record, nullptr);
    EXPECT_EQ(Events(), "HoverExit:Sibling HoverExit:Parent HoverExit:Root");
    EXPECT_EQ(UIInputModuleBase::CommonAncestor(child, sibling).Get(), parent.Get());
    // Objects in separate trees share no ancestor; a hover move between them therefore sends exits
    // and enters up to both roots.
    EXPECT_EQ(UIInputModuleBase::CommonAncestor(child, MakeRect("Elsewhere")).Get(), nullptr);
}

TEST_F(UIEventTest, NavigationDirectionsFollowTheLongerAxisOutsideTheDeadZone)
{
    struct Case
    {
        float x, y;
        NavDirection expected;
    };
    // The dead zone is measured on the length of the whole vector. For (0.5, 0.5) that is about
    // 0.71, above 0.6 although neither part is; for (0.3, 0.3) it is about 0.42, hence None. When
    // both axes are equally long the vertical one wins, giving Up and Down for the two diagonals.
    const Case cases[] = {{0.5F, 0.5F, NavDirection::Up},    {0.3F, 0.3F, NavDirection::None}, {1.0F, 0.2F, NavDirection::Right},
                          {-1.0F, 0.2F, NavDirection::Left}, {0.0F, -0.7F, NavDirection::Down}, {-0.5F, -0.5F, NavDirection::Down}};
    for (const Case& c : cases)
        EXPECT_EQ(UIInputModuleBase::NavDirectionFor(c.x, c.y, 0.6F), c.expected) << c.x << ", " << c.y;
    Ref<ScriptedModule> module = m_RouterObject->AddComponent<ScriptedModule>();
    Ref<ScriptUI::AxisEventInfo> axis = module->GetAxisInfo(0.0F, 1.0F, 0.6F);
    EXPECT_EQ(axis->navDirection, NavDirection::Up);
    // The module hands out the same record each time and overwrites it, so a caller must not keep
    // it across calls: the Up read above turns into None here.
    EXPECT_EQ(module->GetAxisInfo(0.1F, 0.0F, 0.6F).Get(), axis.Get()) << "one reused record";
    EXPECT_EQ(axis->navDirection, NavDirection::None);
    EXPECT_EQ(module->GetBaseInfo()->router.Get(), m_Router.Get());
}
TEST_F(UIEventTest, TriggerEntriesRaiseForTheirKindInListOrderAndAnEmptyTriggerIgnoresAll)
{
    using ScriptUI::EventTriggerEntry;
    using Callback = E::ListenerAction<Ref<ScriptUI::UIEventData>>;
    // The list outlives each test, so entries from another one could still be in it.
    TriggerCalls().clear();
    Ref<E::GameObject> parent = MakeRect("Parent");
    Ref<E::GameObject> child = MakeRect("Child", parent);
    Ref<ScriptUI::EventTrigger> trigger = parent->AddComponent<ScriptUI::EventTrigger>();
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->entries.Get(), nullptr) << "the trigger makes no list of its own";
    // Even without a list of entries the trigger counts as a receiver of each kind. An object with
    // a trigger therefore stops upward searches for events that it has no entry for.
    for (int32_t i = 0; i < static_cast<int32_t>(UIHandlerKind::Count); ++i)
    {
        const auto kind = static_cast<UIHandlerKind>(i);
        Ref<ScriptUI::UIEventData> record = kind == UIHandlerKind::Navigate ? Ref<ScriptUI::UIEventData>(Durnex::New<ScriptUI::AxisEventInfo>(m_Router))
                                          : i <= 10 ? Ref<ScriptUI::UIEventData>(Pointer())
                                                    : Durnex::New<ScriptUI::UIEventData>(m_Router);
        EXPECT_TRUE(UIEventDispatch::ExecuteOn(parent, record, kind)) << "it takes every kind";
    }
    EXPECT_TRUE(TriggerCalls().empty());
    EXPECT_TRUE(LoggedUIExceptions().empty());

    Ref<EventTriggerEntry> click = Durnex::New<EventTriggerEntry>();
    // The number 4 is the position of PressClick in the table of kinds.
    EXPECT_EQ(click->eventKind, 4) << "a default entry answers clicks";
    click->response->AddAction(Callback::Create<&FirstCallback>());
    Ref<EventTriggerEntry> secondClick = Durnex::New<EventTriggerEntry>();
    secondClick->response->AddAction(Callback::Create<&SecondCallback>());
    Ref<EventTriggerEntry> press = Durnex::New<EventTriggerEntry>();
    // This entry is for another kind and is placed between the two click entries. If kinds were
    // not compared, its callback would make a third call.
    press->eventKind = static_cast<int32_t>(UIHandlerKind::PressDown);
    press->response->AddAction(Callback::Create<&SecondCallback>());
    trigger->entries = Durnex::New<ScriptUI::EventTriggerEntries>();
    trigger->entries->Add(click);
    trigger->entries->Add(press);
    trigger->entries->Add(secondClick);

    Ref<ScriptUI::PointerEventInfo> record = Pointer();
    EXPECT_EQ(UIEventDispatch::FindHandlerUpwards(child, UIHandlerKind::PressClick).Get(), parent.Get())
        << "a trigger makes its object the click target of its children";
    EXPECT_EQ(UIEventDispatch::ExecuteUpHierarchy(child, record, UIHandlerKind::PressClick).Get(), parent.Get());
    // Fatal, because the next lines read both items.
    ASSERT_EQ(TriggerCalls().size(), 2U);
    EXPECT_EQ(TriggerCalls()[0].first, 1);
    EXPECT_EQ(TriggerCalls()[1].first, 2) << "list order";
    // Both callbacks receive the very record that was dispatched and not a copy, so a change made
    // by the first would be visible to the second.
    EXPECT_EQ(TriggerCalls()[0].second, record.Get());
    EXPECT_EQ(TriggerCalls()[1].second, record.Get());
    TriggerCalls().clear();
    // A trigger follows the same rule as other receivers: once disabled it is not found, and its
    // entries stay silent.
    trigger->set_enabled(false);
    EXPECT_FALSE(UIEventDispatch::ExecuteOn(parent, record, UIHandlerKind::PressClick));
    EXPECT_TRUE(TriggerCalls().empty());
}
} // namespace
} // namespace UIEventTests
