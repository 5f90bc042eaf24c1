/*
 * Gives script UI tests two things: script-visible helper classes that write down what the UI asks
 * of them, and fixtures that start and stop an engine around each test. RegisterUITestImage is
 * handed to the engine start-up, which makes the helper classes known to script code before a test
 * builds objects. Rebuilds, events and logged exceptions then land in three function-local
 * vectors, which a test reads back in order. These vectors outlive a single test, so the fixture
 * empties them, along with the manager slots and the static canvas handler it touches. Shaders,
 * materials and built-in textures are tied to the active device and have to go before that device
 * stops.
 */
#pragma once
// Script UI tests on the player's start-up: the engine image and the UI
// image ("ScriptUI.dll", with the tests' classes registered beside the UI's
// own), message tables built so engine messages reach the components, a
// script mapper that knows the canvas shaders, and helpers that build canvas
// hierarchies through the script API as UI code does.
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasShaders.h"
#include "ScriptAPI/CanvasClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptUI/Events/UIEventRouter.h"
#include "ScriptUI/Graphics/CanvasRebuildRegistry.h"
#include "ScriptUI/Graphics/Mask.h"
#include "ScriptUI/Graphics/UIMaskableGraphic.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace UITestScene
{
namespace E = OrvelEngine;
using Durnex::Ref;

// A concrete component of the base.
class PlainUIComponent : public ScriptUI::UIComponentBase
{
public:
    void ctor() { UIComponentBase::ctor(); }
};

// The tests' graphic: the base fill, one quad over its rect, counting its
// vertex productions.
class QuadGraphic : public ScriptUI::UIMaskableGraphic
{
public:
    // Neither counter is given a value by ctor, so counting relies on the object's memory starting
    // at zero. A test that wants the count for one step sets it back to 0 first, as
    // OneGraphicFixture does.
    int32_t regenerations;
    int32_t materialApplications;
    void ctor() { UIMaskableGraphic::ctor(); }
    void RegenerateVertices() override
    {
        // Counted before the base runs, so a production that throws halfway is still counted.
        ++regenerations;
        UIMaskableGraphic::RegenerateVertices();
    }
    void ApplyMaterial() override
    {
        ++materialApplications;
        UIMaskableGraphic::ApplyMaterial();
    }
};

// What a recording element saw, in order.
struct RebuildCall
{
    // A UTF-8 copy of the label, so the entry stays readable after the element itself is gone.
    std::string element;
    ScriptUI::RebuildStage stage;
};
// One vector for the whole test program, made at the first call. Entries add up across passes
// until the fixture clears them in SetUp and TearDown, so a test that checks a second pass alone
// clears it in between.
inline std::vector<RebuildCall>& RebuildCalls()
{
    static std::vector<RebuildCall> s_Calls;
    return s_Calls;
}

// A queued element that is no engine object: it records its rebuilds and
// can fail at a stage or act during one.
class RecordingElement : public System::Object, public ScriptUI::IRebuildableElement
{
public:
    Ref<System::String> label;
    Ref<E::Transform> place;
    // Compared with the stage's number, which is why ctor has to set -1: a field left at zero
    // would match a stage numbered 0.
    int32_t failAtStage; // -1: never
    bool destroyed;
    // Borrowed, not owned: nothing here deletes it, so the function has to outlive every rebuild
    // that may run it. RegisterUITestImage does not register it as a script field.
    std::function<void(RecordingElement&, ScriptUI::RebuildStage)>* during; // run at every stage when set

    void ctor() { failAtStage = -1; }
    void RebuildAt(ScriptUI::RebuildStage stage) override
    {
        // The call is recorded first, then the step runs, and only then can the element fail. With
        // failAtStage 1, stage 0 is recorded and returns, while stage 1 is recorded, runs the step
        // and throws, so a failed stage still shows in RebuildCalls. As failAtStage is read last,
        // the step can also set or clear the failure for the stage in progress.
        RebuildCalls().push_back({Durnex::StringToUtf8(label), stage});
        if (during != nullptr)
            (*during)(*this, stage);
        if (static_cast<int32_t>(stage) == failAtStage)
            Durnex::ThrowInvalidOperationException("%s", "element failed");
    }
    Ref<E::Transform> ElementTransform() override { return place; }
    // Just the flag the test sets; setting it destroys nothing, so an element can claim to be gone
    // while it still records calls.
    bool IsElementDestroyed() override { return destroyed; }
    Ref<System::String> ToString() override { return label; }
};

// A rebuildable engine object (a component), for destruction before a pass.
class RebuildableComponent : public ScriptUI::UIComponentBase, public ScriptUI::IRebuildableElement
{
public:
    void ctor() { UIComponentBase::ctor(); }
    // The name is fixed, so two of these components in one pass cannot be told apart in
    // RebuildCalls.
    void RebuildAt(ScriptUI::RebuildStage stage) override { RebuildCalls().push_back({"component", stage}); }
    Ref<E::Transform> ElementTransform() override { return get_transform(); }
    bool IsElementDestroyed() override { return IsGone(); }
};

// What the event receivers saw, as "Kind:object" in order.
inline std::vector<std::string>& ReceivedEvents()
{
    // Shared by the receivers below, so the order holds across objects: a press on one and a
    // release on another appear in the order they were delivered. SetUp empties it.
    static std::vector<std::string> s_Events;
    return s_Events;
}

// A receiver of every kind that records what it gets; it can raise and it
// can run a step while it receives.
class RecordingReceiver : public ScriptUI::UIComponentBase,
                          public ScriptUI::IHoverEnterReceiver,
                          public ScriptUI::IHoverExitReceiver,
                          public ScriptUI::IPressDownReceiver,
                          public ScriptUI::IPressUpReceiver,
                          public ScriptUI::IPressClickReceiver,
                          public ScriptUI::IDragCandidateReceiver,
                          public ScriptUI::IDragStartReceiver,
                          public ScriptUI::IDragMoveReceiver,
                          public ScriptUI::IDragStopReceiver,
                          public ScriptUI::IDropOntoReceiver,
                          public ScriptUI::IScrollWheelReceiver,
                          public ScriptUI::ISelectedTickReceiver,
                          public ScriptUI::IGainSelectionReceiver,
                          public ScriptUI::ILoseSelectionReceiver,
                          public ScriptUI::INavigateReceiver,
                          public ScriptUI::ISubmitActionReceiver,
                          public ScriptUI::ICancelActionReceiver
{
public:
    bool raises;
    bool consumes;
    // Borrowed like RecordingElement's step: the test keeps the function alive while events can
    // arrive. It gets the kind, so one function can act on a single kind and ignore the others.
    std::function<void(ScriptUI::UIHandlerKind)>* during;
    void ctor() { UIComponentBase::ctor(); }
    // Common end of all the handlers below. The order matters: the event is noted and, if asked,
    // consumed before the step runs or the exception is thrown, so a receiver that both consumes
    // and raises leaves the record consumed and the event listed. A press on an object named "A"
    // adds "PressDown:A". The name is read on receipt, so a rename shows from the next event on.
    void Note(ScriptUI::UIHandlerKind kind, const Ref<ScriptUI::UIEventData>& record)
    {
        ReceivedEvents().push_back(std::string(ScriptUI::UIEventDispatch::KindName(kind)) + ":" +
                                   Durnex::StringToUtf8(get_ownerGameObject()->get_name()));
        if (consumes)
            record->Consume();
        if (during != nullptr)
            (*during)(kind);
        if (raises)
            Durnex::ThrowInvalidOperationException("%s", "receiver failed");
    }
// Writes one override. Kind is pasted after UIHandlerKind:: and Record after ScriptUI::, so both
// must be names from there, and the record is passed on to Note as its base type UIEventData. The
// macro is undefined after the list so that it does not leak into the tests that include this
// header.
#define ORVEL_TEST_RECEIVE(Op, Kind, Record)                                                                               \
    void Op(Ref<ScriptUI::Record> record) override { Note(ScriptUI::UIHandlerKind::Kind, Ref<ScriptUI::UIEventData>(record)); }
    // The record type has to match the interface's own signature, or override fails to compile:
    // pointer events carry PointerEventInfo, Navigate carries AxisEventInfo, and the selection,
    // submit and cancel kinds carry plain UIEventData.
    ORVEL_TEST_RECEIVE(OnHoverEnter, HoverEnter, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnHoverExit, HoverExit, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnPressDown, PressDown, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnPressUp, PressUp, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnPressClick, PressClick, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnDragCandidate, DragCandidate, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnDragStart, DragStart, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnDragMove, DragMove, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnDragStop, DragStop, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnDropOnto, DropOnto, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnScrollWheel, ScrollWheel, PointerEventInfo)
    ORVEL_TEST_RECEIVE(OnSelectedTick, SelectedTick, UIEventData)
    ORVEL_TEST_RECEIVE(OnGainSelection, GainSelection, UIEventData)
    ORVEL_TEST_RECEIVE(OnLoseSelection, LoseSelection, UIEventData)
    ORVEL_TEST_RECEIVE(OnNavigate, Navigate, AxisEventInfo)
    ORVEL_TEST_RECEIVE(OnSubmitAction, SubmitAction, UIEventData)
    ORVEL_TEST_RECEIVE(OnCancelAction, CancelAction, UIEventData)
#undef ORVEL_TEST_RECEIVE
};

// Takes clicks only.
class ClickOnlyReceiver : public ScriptUI::UIComponentBase, public ScriptUI::IPressClickReceiver
{
public:
    void ctor() { UIComponentBase::ctor(); }
    void OnPressClick(Ref<ScriptUI::PointerEventInfo>) override
    {
        // Same "Kind:object" form as RecordingReceiver, so tests can compare mixed receivers in
        // one list.
        ReceivedEvents().push_back("PressClick:" + Durnex::StringToUtf8(get_ownerGameObject()->get_name()));
    }
};

// Takes presses, releases and clicks, like a button.
class ButtonReceiver : public ScriptUI::UIComponentBase,
                       public ScriptUI::IPressDownReceiver,
                       public ScriptUI::IPressUpReceiver,
                       public ScriptUI::IPressClickReceiver
{
public:
    void ctor() { UIComponentBase::ctor(); }
    // Takes the kind as text, so it must be spelled as UIEventDispatch::KindName spells it if a
    // test is to compare these entries with RecordingReceiver's.
    void Note(const char* kind) { ReceivedEvents().push_back(std::string(kind) + ":" + Durnex::StringToUtf8(get_ownerGameObject()->get_name())); }
    void OnPressDown(Ref<ScriptUI::PointerEventInfo>) override { Note("PressDown"); }
    void OnPressUp(Ref<ScriptUI::PointerEventInfo>) override { Note("PressUp"); }
    void OnPressClick(Ref<ScriptUI::PointerEventInfo>) override { Note("PressClick"); }
};

// Takes the drag kinds only.
class DragReceiver : public ScriptUI::UIComponentBase,
                     public ScriptUI::IDragCandidateReceiver,
                     public ScriptUI::IDragStartReceiver,
                     public ScriptUI::IDragMoveReceiver,
                     public ScriptUI::IDragStopReceiver
{
public:
    void ctor() { UIComponentBase::ctor(); }
    void Note(const char* kind) { ReceivedEvents().push_back(std::string(kind) + ":" + Durnex::StringToUtf8(get_ownerGameObject()->get_name())); }
    void OnDragCandidate(Ref<ScriptUI::PointerEventInfo>) override { Note("DragCandidate"); }
    void OnDragStart(Ref<ScriptUI::PointerEventInfo>) override { Note("DragStart"); }
    void OnDragMove(Ref<ScriptUI::PointerEventInfo>) override { Note("DragMove"); }
    void OnDragStop(Ref<ScriptUI::PointerEventInfo>) override { Note("DragStop"); }
};

// Says to script code that it takes clicks, and has no operation for them.
class DeclaredOnlyReceiver : public ScriptUI::UIComponentBase
{
public:
    // The mismatch is made in two places: RegisterEventTestClasses declares the click interface
    // for the script class, while the C++ base list above leaves it out. Adding the interface here
    // would remove the case this class exists for. It writes nothing to ReceivedEvents.
    void ctor() { UIComponentBase::ctor(); }
};

// A module whose answers the test sets, counting what the router asks of it.
class ScriptedModule : public ScriptUI::UIInputModuleBase
{
public:
    bool supported;
    bool wantsActivation;
    int32_t ticks;
    int32_t processed;
    int32_t activations;
    int32_t deactivations;
    void ctor()
    {
        // Set before the base constructor runs, so anything asked through IsSupported from there
        // on already gets true. The activation wish is not set here, so a test has to turn it on.
        supported = true;
        UIInputModuleBase::ctor();
    }
    void Process() override { ++processed; }
    bool IsSupported() override { return supported; }
    // Both must agree: wantsActivation can hold activation back but cannot force it when the base
    // says no. The base is asked first, even when the wish is off.
    bool ShouldActivate() override { return UIInputModuleBase::ShouldActivate() && wantsActivation; }
    void TickModule() override { ++ticks; }
    // Activate and Deactivate only count and do not call the base, so whatever the base does at
    // those moments does not happen for this module.
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
};

// A raycaster that answers the hits the test gives it, with its own camera
// and priorities.
class FixedRaycaster : public ScriptUI::UIRaycasterBase
{
public:
    // Filled by the test after the object is made; ctor supplies the empty list, so CollectHits
    // can walk it at once and report no hit.
    Ref<ScriptUI::UIRaycastHitList> hits;
    Ref<E::Camera> camera;
    int32_t sortPriority;
    int32_t renderPriority;
    void ctor()
    {
        hits = Durnex::New<ScriptUI::UIRaycastHitList>();
        // The lowest possible value, so any other priority a test sets on one raycaster ranks
        // above one left alone. Like the list, both are in place before the base constructor runs.
        sortPriority = INT32_MIN;
        renderPriority = INT32_MIN;
        UIRaycasterBase::ctor();
    }
    void CollectHits(Ref<ScriptUI::PointerEventInfo>, Ref<ScriptUI::UIRaycastHitList> results) override
    {
        // Hits are appended in the test's order, after whatever results already holds. Each is
        // copied to a local before its raycaster is filled in, so the stored hit stays as the test
        // wrote it and need not name a raycaster. With 2 hits stored and 1 already in results, the
        // list ends with 3.
        for (int32_t i = 0; i < hits->get_Count(); ++i)
        {
            ScriptUI::UIRaycastHit hit = hits->get_Item(i);
            hit.raycaster = Ref<ScriptUI::UIRaycasterBase>(this);
            results->Add(hit);
        }
    }
    Ref<E::Camera> get_castCamera() override { return camera; }
    int32_t get_sortOrderPriority() override { return sortPriority; }
    int32_t get_renderOrderPriority() override { return renderPriority; }
};

// Needs the UI's own classes in the image already, since it looks up UIComponentBase and the
// receiver interfaces. RegisterUITestImage therefore calls it after registering them.
inline void RegisterEventTestClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // Keeps the test state out of serialized data: these fields exist only while the object runs.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    Class* componentBase = FindClass(image, kScriptUINamespace, "UIComponentBase");
    ClassBuilder<RecordingReceiver> recording(image, "", "RecordingReceiver");
    recording.Parent(componentBase);
    // Walks the kinds up to Count, so a newly added kind is declared for this class without a
    // change here. The C++ class still needs that kind's interface and an ORVEL_TEST_RECEIVE line,
    // or script code would be told of a handler the object does not have.
    for (int32_t i = 0; i < static_cast<int32_t>(ScriptUI::UIHandlerKind::Count); ++i)
        recording.Implements(ScriptUI::UIEventDispatch::ReceiverClass(static_cast<ScriptUI::UIHandlerKind>(i)));
    recording.Field("raises", &RecordingReceiver::raises, {.flags = kRunTime})
        .Field("consumes", &RecordingReceiver::consumes, {.flags = kRunTime})
        .Constructor<&RecordingReceiver::ctor>()
        .Build();
    // Looked up once and shared by the click, button and declared-only classes.
    Class* clicks = ScriptUI::UIEventDispatch::ReceiverClass(ScriptUI::UIHandlerKind::PressClick);
    ClassBuilder<ClickOnlyReceiver>(image, "", "ClickOnlyReceiver")
        .Parent(componentBase)
        .Implements(clicks)
        .Constructor<&ClickOnlyReceiver::ctor>()
        .Build();
    using ScriptUI::UIEventDispatch;
    using ScriptUI::UIHandlerKind;
    ClassBuilder<ButtonReceiver>(image, "", "ButtonReceiver")
        .Parent(componentBase)
        .Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::PressDown))
        .Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::PressUp))
        .Implements(clicks)
        .Constructor<&ButtonReceiver::ctor>()
        .Build();
    ClassBuilder<DragReceiver>(image, "", "DragReceiver")
        .Parent(componentBase)
        .Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::DragCandidate))
        .Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::DragStart))
        .Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::DragMove))
        .Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::DragStop))
        .Constructor<&DragReceiver::ctor>()
        .Build();
    // Declares clicks for a C++ class that does not derive from IPressClickReceiver. The
    // difference is intended and is the whole point of the class.
    ClassBuilder<DeclaredOnlyReceiver>(image, "", "DeclaredOnlyReceiver")
        .Parent(componentBase)
        .Implements(clicks)
        .Constructor<&DeclaredOnlyReceiver::ctor>()
        .Build();
    ClassBuilder<ScriptedModule>(image, "", "ScriptedModule")
        .Parent<ScriptUI::UIInputModuleBase>()
        .Field("supported", &ScriptedModule::supported, {.flags = kRunTime})
        .Field("wantsActivation", &ScriptedModule::wantsActivation, {.flags = kRunTime})
        .Field("ticks", &ScriptedModule::ticks, {.flags = kRunTime})
        .Field("processed", &ScriptedModule::processed, {.flags = kRunTime})
        .Field("activations", &ScriptedModule::activations, {.flags = kRunTime})
        .Field("deactivations", &ScriptedModule::deactivations, {.flags = kRunTime})
        .Constructor<&ScriptedModule::ctor>()
        .Build();
    ClassBuilder<FixedRaycaster>(image, "", "FixedRaycaster")
        .Parent<ScriptUI::UIRaycasterBase>()
        .Field("hits", &FixedRaycaster::hits, {.flags = kRunTime})
        .Field("camera", &FixedRaycaster::camera, {.flags = kRunTime})
        .Field("sortPriority", &FixedRaycaster::sortPriority, {.flags = kRunTime})
        .Field("renderPriority", &FixedRaycaster::renderPriority, {.flags = kRunTime})
        .Constructor<&FixedRaycaster::ctor>()
        .Build();
}

// Start-up callback that fills the UI image; Fixture::SetUp passes it to StartEngine. Test classes
// go in with an empty namespace, apart from the UI's own in kScriptUINamespace, so a lookup by
// name has to use the matching namespace.
inline void RegisterUITestImage(Durnex::Image* image)
{
    using namespace Durnex;
    // Has to come first: the FindClass calls below look for base classes and interfaces that this
    // call puts in the image.
    RegisterScriptUIScriptImage(image);
    Class* componentBase = FindClass(image, kScriptUINamespace, "UIComponentBase");
    Class* maskable = FindClass(image, kScriptUINamespace, "UIMaskableGraphic");
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    ClassBuilder<PlainUIComponent>(image, "", "PlainUIComponent").Parent(componentBase).Constructor<&PlainUIComponent::ctor>().Build();
    ClassBuilder<QuadGraphic>(image, "", "QuadGraphic")
        .Parent(maskable)
        .Field("regenerations", &QuadGraphic::regenerations, {.flags = kRunTime})
        .Field("materialApplications", &QuadGraphic::materialApplications, {.flags = kRunTime})
        .Constructor<&QuadGraphic::ctor>()
        .Build();
    // Declares the rebuild interface but no parent, as the C++ class sits directly on
    // System::Object. This lets the rebuild queue be tested with an element that is no component.
    ClassBuilder<RecordingElement>(image, "", "RecordingElement")
        .Implements(FindClass(image, kScriptUINamespace, "IRebuildableElement"))
        .Field("label", &RecordingElement::label)
        .Field("place", &RecordingElement::place)
        .Field("failAtStage", &RecordingElement::failAtStage)
        .Field("destroyed", &RecordingElement::destroyed)
        .Constructor<&RecordingElement::ctor>()
        .Build();
    ClassBuilder<RebuildableComponent>(image, "", "RebuildableComponent")
        .Parent(componentBase)
        .Implements(FindClass(image, kScriptUINamespace, "IRebuildableElement"))
        .Constructor<&RebuildableComponent::ctor>()
        .Build();
    RegisterEventTestClasses(image);
}

// Script exceptions logged (with their context object's instance id).
struct LoggedUIException
{
    std::string message;
    int instanceId;
};
inline std::vector<LoggedUIException>& LoggedUIExceptions()
{
    static std::vector<LoggedUIException> s_Logged;
    return s_Logged;
}
// The parameter list has to match what SetScriptExceptionEntryWriter takes, so the unused
// arguments stay, unnamed. The text is copied, and a null message is stored as "".
inline void RecordUIException(const char* message, const char*, const char*, int, const char*, int, int, int instanceId, int)
{
    LoggedUIExceptions().push_back({message != nullptr ? message : "", instanceId});
}

inline Ref<System::String> S(const char* text) { return Durnex::NewString(text); }

class Fixture : public ::testing::Test
{
protected:
    // Order matters throughout: records are emptied, the engine and its script manager start, then
    // the log, clock and exception writer are set for the test itself. A fatal failure in
    // StartEngine leaves SetUp at once, with the later members still null or empty; derived
    // fixtures check HasFatalFailure before going on.
    void SetUp() override
    {
        RebuildCalls().clear();
        ReceivedEvents().clear();
        // Capturing starts before the engine does, so start-up output goes to this first capture.
        // It is thrown away and replaced once start-up is done, which makes the counting helpers
        // see only what the test logs.
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kScriptUIImageName, &RegisterUITestImage));
        m_Manager = EngineScriptStartup::InstallScriptManager(kScriptUIImageName);
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        LoggedUIExceptions().clear();
        SetScriptExceptionEntryWriter(&RecordUIException);
        // Made only when the slot is empty. If start-up already supplied a manager, m_DelayedCalls
        // stays null, and TearDown takes that as the sign to leave the manager alone.
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        // Same rule as above: m_Mapper is set only for a mapper made here. With a mapper already
        // in place it stays null, and MapCanvasShaders then does nothing.
        if (!IsManagerSlotFilled(kScriptMapperSlot))
        {
            m_Mapper = static_cast<ScriptMapper*>(CreateObjectOfClass(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerInContext(kScriptMapperSlot, m_Mapper);
        }
    }
    void TearDown() override
    {
        // Detached before the scene is destroyed, so exceptions logged during the teardown no
        // longer reach LoggedUIExceptions.
        SetScriptExceptionEntryWriter(nullptr);
        EngineScriptStartup::DestroyScene();
        DropCanvasShaders();
        if (m_Mapper != nullptr)
        {
            // The slot is emptied before the object is destroyed, so no lookup through the slot
            // can find a dead mapper. The delayed-call manager below goes the same way.
            SetManagerInContext(kScriptMapperSlot, nullptr);
            DestroyObjectImmediate(m_Mapper);
        }
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
        }
        // A static, so handlers added during this test would otherwise remain for the next one. It
        // is dropped while the script engine is still running.
        E::Canvas::willRenderCanvases = Ref<E::WillRenderCanvasesHandler>();
        m_Clock.reset();
        m_Log.reset();
        RebuildCalls().clear();
        // Swapping with a temporary also frees the storage, which clear() would keep.
        std::vector<LoggedUIException>().swap(LoggedUIExceptions());
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // The canvas shaders, so the default canvas material can be made (on
    // the device active when they are made).
    void MapCanvasShaders()
    {
        // Calling again is harmless to the list: shaders already made are kept, not made anew,
        // until DropCanvasShaders empties it.
        if (m_Mapper != nullptr && m_Shaders.empty())
            m_Shaders = MakeCanvasShadersFor(*m_Mapper);
    }
    // Destroys every live material, not just the canvas ones, so a material pointer a test still
    // holds is dead afterwards. Materials go before the shaders they use. Emptying m_Shaders lets
    // MapCanvasShaders make a fresh set on the next device, and makes the second call from
    // TearDown find no shaders to destroy.
    void DropCanvasShaders()
    {
        std::vector<::Object*> materials;
        FindAllObjectsOfClass(Material::kClassID, &materials, false);
        for (::Object* material : materials)
            DestroyObjectImmediate(material);
        for (Shader* shader : m_Shaders)
            DestroyObjectImmediate(shader);
        m_Shaders.clear();
        Shader::ForgetErrorShader();
    }

    // One run on a real GLES device of the level: the canvas shaders mapped
    // and the built-in textures made for it (when nothing made them before),
    // all undone after the body, whatever the body asserted.
    template<class Body>
    void RunOnCanvasDevice(int frameSize, int level, Body&& body)
    {
        // Read before the scope starts its own device, as Stop needs the earlier one at the end.
        GfxDevice* previous = GetActiveGfxDevice();
        GLESDeviceScope scope;
        scope.Start(frameSize, level);
        // True for any fatal failure so far in the test, not just one from Start, so an earlier
        // failed ASSERT in the test's own body also keeps the device body from running.
        if (::testing::Test::HasFatalFailure())
            return;
        MapCanvasShaders();
        // The white texture stands for the whole built-in set. Only a set made here is cleaned up
        // below, so one made earlier survives the run.
        const bool madeBuiltins = GetBuiltinWhiteTexture() == nullptr;
        if (madeBuiltins)
            InitBuiltinTextures();
        // An ASSERT inside the body returns from the body alone, so the clean-up after it still
        // runs. Shaders, materials and textures are all dropped before scope.Stop, while the
        // device they were made on is still there.
        body(scope);
        DropCanvasShaders();
        if (madeBuiltins)
            CleanupBuiltinTextures();
        scope.Stop(previous);
    }

    // Runs script code; a script exception fails the test with its text.
    template<class Call>
    static void Script(Call&& call)
    {
        // ADD_FAILURE is not fatal: the test is marked failed but carries on after the call, so
        // later lines must cope with work left half done. Only script exceptions are caught; other
        // C++ exceptions pass through.
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& raised)
        {
            ADD_FAILURE() << "script exception: " << Durnex::StringToUtf8(raised.Exception()->get_Message());
        }
    }
    // The script exception the call raised, as "Namespace.Class: message"; "" for none.
    template<class Call>
    static std::string Raised(Call&& call)
    {
        // A class Foo in namespace Bar with the message "x" gives "Bar.Foo: x", and a class
        // without a namespace keeps the dot, ".Foo: x". No raised exception can therefore be
        // mistaken for the "" that means none.
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& raised)
        {
            Durnex::Class* klass = Durnex::ObjectClass(raised.Exception());
            return std::string(Durnex::ClassNamespace(klass)) + "." + Durnex::ClassName(klass) + ": " +
                   Durnex::StringToUtf8(raised.Exception()->get_Message());
        }
        return "";
    }

    // A game object with a rect transform under the parent (none: a root).
    static Ref<E::GameObject> MakeRect(const char* name, Ref<E::GameObject> parent = nullptr)
    {
        // The rect transform is added before the parent is set, so the transform fetched for
        // SetParent is the rect one that RectOf later returns.
        Ref<E::GameObject> made = Durnex::New<E::GameObject>(S(name));
        made->AddComponent<E::RectTransform>();
        if (parent)
            made->get_transform()->SetParent(parent->get_transform());
        return made;
    }
    static Ref<E::GameObject> MakeCanvas(const char* name, Ref<E::GameObject> parent = nullptr)
    {
        Ref<E::GameObject> made = MakeRect(name, parent);
        made->AddComponent<E::Canvas>();
        return made;
    }
    template<class T = QuadGraphic>
    static Ref<T> AddGraphic(Ref<E::GameObject> holder)
    {
        return holder->AddComponent<T>();
    }
    static Ref<E::RectTransform> RectOf(Ref<E::GameObject> object)
    {
        return Durnex::As<E::RectTransform>(object->get_transform());
    }
    // The pre-render notification, as the canvas hook raises it each frame.
    static void SendWillRender() { E::Canvas::SendWillRenderCanvases(); }
    static void RunDelayedCalls() { GetDelayedCallManager()->Update(0xFF); }

    // Script errors log with the script-error mode bits beside the error bit.
    size_t ErrorsContaining(const std::string& part) const
    {
        // Counts entries, not occurrences: a message holding the text twice adds 1. The && binds
        // tighter than the ?:, so both the kind and the text must match. The kind is compared
        // whole, so a warning with the same text is not counted.
        size_t count = 0;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            count += entry.kind == kLogKindError && entry.message.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    size_t WarningsContaining(const std::string& part) const
    {
        size_t count = 0;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            count += entry.kind == kLogKindWarning && entry.message.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    // Looks at the text alone, whatever the kind, so errors and warnings may count here too.
    size_t MessagesContaining(const std::string& part) const
    {
        size_t count = 0;
        for (const std::string& message : m_Log->Messages())
            count += message.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

    DurnexManager* m_Manager = nullptr;
    ::Object* m_DelayedCalls = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    // Owned by the fixture from MapCanvasShaders until DropCanvasShaders; empty means not mapped.
    std::vector<Shader*> m_Shaders;
    std::optional<TestSupport::LogCapture> m_Log;
    // Optional so it can be given up early: SceneFileFixture resets it before installing the
    // player's time manager, and TearDown's own reset then has nothing left to do.
    std::optional<FakeTimeManager> m_Clock;
};

// A canvas with one opaque white graphic 40 x 20, rebuilt once so its first
// marks are done.
class OneGraphicFixture : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before any script object is made.
        if (HasFatalFailure())
            return;
        // Mapped before the first pass, as the graphic's default canvas material needs these
        // shaders.
        MapCanvasShaders();
        m_CanvasObject = MakeCanvas("Canvas");
        m_GraphicObject = MakeRect("Graphic", m_CanvasObject);
        RectOf(m_GraphicObject)->set_sizeDelta(E::Vector2{40.0F, 20.0F});
        m_Graphic = AddGraphic(m_GraphicObject);
        ASSERT_TRUE(m_Graphic);
        // Adding and sizing the graphic marks it for rebuild. This pass works those marks off, and
        // the reset after it lets a test count from 0: one more vertex rebuild reads as 1. Only
        // regenerations is reset; materialApplications still includes what this pass did.
        SendWillRender();
        m_Graphic->regenerations = 0;
    }
    // Looks in the graphic queue alone, so it says nothing about a pending layout rebuild.
    bool Queued()
    {
        return ScriptUI::CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->Contains(
            Ref<System::Object>(m_Graphic.Get()));
    }
    ::CanvasRenderer& NativeRenderer()
    {
        // The static casts check nothing, and the reference is good only while the graphic's
        // native renderer lives; fetch it again after anything that may destroy the component.
        return *static_cast<::CanvasRenderer*>(static_cast<::Object*>(GetScriptObjectNativePtr(m_Graphic->GetCanvasRenderer().Get())));
    }

    Ref<E::GameObject> m_CanvasObject;
    Ref<E::GameObject> m_GraphicObject;
    Ref<QuadGraphic> m_Graphic;
};
} // namespace UITestScene
