// The event trigger as a receiver of all seventeen handler kinds: its class
// registers the operation of every receiver interface it declares (so the
// image registers without a "does not implement" warning), and one event of
// each kind, delivered by the UI's dispatch or called through the kind's
// script interface, runs exactly the entries of that kind.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptUI/Events/EventTrigger.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace EventTriggerTests
{
using namespace UITestScene;
using ScriptUI::EventTrigger;
using ScriptUI::EventTriggerEntry;
using ScriptUI::UIEventDispatch;
using ScriptUI::UIHandlerKind;

namespace
{
// Count stands after the last kind, so it equals the number of kinds, 17, as long as the kinds are
// numbered from 0 without gaps.
constexpr int32_t kKindCount = static_cast<int32_t>(UIHandlerKind::Count);

// Which record class RecordFor makes for a kind: the pointer record, the axis record, or the base
// record with no data of its own kind.
enum class RecordShape
{
    Pointer,
    Axis,
    Plain,
};

// One handler kind with the names its script interface and operation are expected to have. The
// tests look the operation up by this text, so a renamed operation fails here.
struct KindCase
{
    UIHandlerKind kind;
    const char* interfaceName;
    const char* operation;
    RecordShape record;
};

// The kinds in their trigger numbers' order (0 to 16), with their receiver
// interfaces and the records they carry.
const KindCase kKinds[] = {
    {UIHandlerKind::HoverEnter, "IHoverEnterReceiver", "OnHoverEnter", RecordShape::Pointer},
    {UIHandlerKind::HoverExit, "IHoverExitReceiver", "OnHoverExit", RecordShape::Pointer},
    {UIHandlerKind::PressDown, "IPressDownReceiver", "OnPressDown", RecordShape::Pointer},
    {UIHandlerKind::PressUp, "IPressUpReceiver", "OnPressUp", RecordShape::Pointer},
    {UIHandlerKind::PressClick, "IPressClickReceiver", "OnPressClick", RecordShape::Pointer},
    {UIHandlerKind::DragCandidate, "IDragCandidateReceiver", "OnDragCandidate", RecordShape::Pointer},
    {UIHandlerKind::DragStart, "IDragStartReceiver", "OnDragStart", RecordShape::Pointer},
    {UIHandlerKind::DragMove, "IDragMoveReceiver", "OnDragMove", RecordShape::Pointer},
    {UIHandlerKind::DragStop, "IDragStopReceiver", "OnDragStop", RecordShape::Pointer},
    {UIHandlerKind::DropOnto, "IDropOntoReceiver", "OnDropOnto", RecordShape::Pointer},
    {UIHandlerKind::ScrollWheel, "IScrollWheelReceiver", "OnScrollWheel", RecordShape::Pointer},
    {UIHandlerKind::SelectedTick, "ISelectedTickReceiver", "OnSelectedTick", RecordShape::Plain},
    {UIHandlerKind::GainSelection, "IGainSelectionReceiver", "OnGainSelection", RecordShape::Plain},
    {UIHandlerKind::LoseSelection, "ILoseSelectionReceiver", "OnLoseSelection", RecordShape::Plain},
    {UIHandlerKind::Navigate, "INavigateReceiver", "OnNavigate", RecordShape::Axis},
    {UIHandlerKind::SubmitAction, "ISubmitActionReceiver", "OnSubmitAction", RecordShape::Plain},
    {UIHandlerKind::CancelAction, "ICancelActionReceiver", "OnCancelAction", RecordShape::Plain},
};
// Stops the build when a kind is added without a row. It compares the number of rows only, so a
// kind listed twice in place of another would still pass.
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == static_cast<size_t>(kKindCount), "one row per kind");

// Names the row in failure messages, since the tests go through the kinds in one loop.
std::string KindText(const KindCase& row)
{
    return std::string(UIEventDispatch::KindName(row.kind)) + " (" + row.interfaceName + "::" + row.operation + ")";
}

// The kind's interface operation, as its script interface declares it.
Durnex::Method* InterfaceOperation(const KindCase& row)
{
    // The result is the interface's own declaration, not the trigger's code; callers resolve it
    // against the trigger or invoke it on one. It is null when the kind has no receiver class or
    // the operation with one parameter is not found, so callers assert it.
    Durnex::Class* receiver = UIEventDispatch::ReceiverClass(row.kind);
    return receiver != nullptr ? Durnex::FindMethod(receiver, row.operation, 1, 0) : nullptr;
}

// ---- Registration -------------------------------------------------------------------------
// The UI image (with the tests' classes) started with the log heard from the
// first step, as the player starts it.
class EventTriggerRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::optional<TestSupport::LogCapture> log;
        // The optional lets the capture begin before the engine starts and end at a chosen point.
        // The warnings are copied out first, because the entries belong to the capture and it is
        // gone after the reset.
        log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kScriptUIImageName, &RegisterUITestImage));
        m_Manager = EngineScriptStartup::InstallScriptManager(kScriptUIImageName);
        for (const TestSupport::LoggedEntry& entry : log->Entries())
            if (entry.kind == kLogKindWarning)
                m_Warnings.push_back(entry.message);
        log.reset();
    }
    void TearDown() override { EngineScriptStartup::StopEngine(m_Manager); }

    size_t WarningsStarting(const std::string& start) const
    {
        // rfind with position 0 can match at the very start only, so this is a prefix test and the
        // text after the prefix may differ.
        size_t count = 0;
        for (const std::string& warning : m_Warnings)
            count += warning.rfind(start, 0) == 0 ? 1 : 0;
        return count;
    }

    DurnexManager* m_Manager = nullptr;
    // Warnings logged while the engine started and the script manager was installed; later ones
    // are not in it.
    std::vector<std::string> m_Warnings;
};

TEST_F(EventTriggerRegistrationTest, TheTriggerRegistersTheOperationOfEveryReceiverInterfaceItDeclares)
{
    // The log was heard: the tests' receiver that declares clicks without an
    // operation is warned of.
    EXPECT_EQ(WarningsStarting("Class DeclaredOnlyReceiver does not implement OrvelEngine.UI.IPressClickReceiver::OnPressClick"), 1U);
    // The prefix stops before the interface name, so one check covers every interface. Zero means
    // something only because the check above shows that such warnings are heard.
    EXPECT_EQ(WarningsStarting("Class OrvelEngine.UI.EventTrigger does not implement"), 0U);

    Durnex::Class* trigger = Durnex::FindClass(Durnex::FindOpenImage(kScriptUIImageName), kScriptUINamespace, "EventTrigger");
    ASSERT_NE(trigger, nullptr);
    // The lookup by name and the C++ type must lead to the same class, or the checks below would
    // describe a different one from the class the tests create.
    EXPECT_EQ(trigger, Durnex::ClassOf<EventTrigger>());
    for (const KindCase& row : kKinds)
    {
        SCOPED_TRACE(KindText(row));
        Durnex::Class* receiver = UIEventDispatch::ReceiverClass(row.kind);
        ASSERT_NE(receiver, nullptr);
        EXPECT_STREQ(Durnex::ClassName(receiver), row.interfaceName);
        EXPECT_TRUE(Durnex::ClassDerivesFrom(trigger, receiver)) << "the trigger declares the interface";
        Durnex::Method* operation = InterfaceOperation(row);
        ASSERT_NE(operation, nullptr);
        // Resolves the interface operation to the method that a call on a trigger would run. The
        // checks after it require a method with code, declared by the trigger itself and not
        // inherited or left as the interface's declaration.
        Durnex::Method* implementation = Durnex::ClassVirtualMethod(trigger, operation);
        ASSERT_NE(implementation, nullptr);
        EXPECT_NE(implementation, operation) << "the trigger implements the operation";
        EXPECT_EQ(Durnex::MethodClass(implementation), trigger);
        EXPECT_STREQ(Durnex::MethodName(implementation), row.operation);
        EXPECT_TRUE(Durnex::MethodHasCode(implementation));
        EXPECT_TRUE(Durnex::MethodIsInstance(implementation));
        EXPECT_EQ(Durnex::MethodParamCount(implementation), 1);
        // The mask drops the other flags, so the check holds whatever else is set on the method.
        EXPECT_EQ(Durnex::MethodFlags(implementation) & Durnex::kMethodVirtual, static_cast<int>(Durnex::kMethodVirtual));
    }
}

// ---- Dispatch -----------------------------------------------------------------------------
// What the entries' callbacks raised: the trigger number of the callback's
// entry, and the record.
std::vector<std::pair<int32_t, ScriptUI::UIEventData*>>& RaisedEntries()
{
    // The callbacks are plain functions without access to the fixture, so they report through this
    // static list. It outlives each test and has to be emptied between uses. The record pointers
    // are compared for identity and not followed.
    static std::vector<std::pair<int32_t, ScriptUI::UIEventData*>> s_Raised;
    return s_Raised;
}
// Every number makes a separate function, so the callback itself tells which entry it belongs to;
// the record it receives does not say.
template<int32_t Number>
void RaiseOfEntry(Ref<ScriptUI::UIEventData> record)
{
    RaisedEntries().push_back({Number, record.Get()});
}

using Callback = E::ListenerAction<Ref<ScriptUI::UIEventData>>;

// The new entry already comes with its response, so the number and one action are all that is
// added.
Ref<EventTriggerEntry> Entry(int32_t number, Ref<Callback> callback)
{
    Ref<EventTriggerEntry> entry = Durnex::New<EventTriggerEntry>();
    entry->eventKind = number;
    entry->response->AddAction(callback);
    return entry;
}
// One entry per kind, each with its own callback, in the kinds' order.
template<int32_t... Numbers>
void AddEntryOfEveryKind(const Ref<ScriptUI::EventTriggerEntries>& entries, std::integer_sequence<int32_t, Numbers...>)
{
    (entries->Add(Entry(Numbers, Callback::Create<&RaiseOfEntry<Numbers>>())), ...);
}

// Sets up a trigger with one entry per kind and a router, which the event records take when they
// are made. Tests send a record and compare RaisedEntries with the expected pairs of number and
// record.
class EventTriggerDispatchTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal failure in the base set-up returns from that call only; going on would build
        // objects in a scene that is not ready.
        if (HasFatalFailure())
            return;
        RaisedEntries().clear();
        m_RouterObject = MakeRect("Router");
        m_Router = m_RouterObject->AddComponent<ScriptUI::UIEventRouter>();
        ASSERT_TRUE(m_Router);
        m_Holder = MakeRect("Holder");
        m_Trigger = m_Holder->AddComponent<EventTrigger>();
        ASSERT_TRUE(m_Trigger);
        Script([&] {
            m_Trigger->entries = Durnex::New<ScriptUI::EventTriggerEntries>();
            // The sequence is 0 to 16 and the comma fold adds the entries from left to right, so
            // Navigate, kind 14, gets the entry whose callback reports 14.
            AddEntryOfEveryKind(m_Trigger->entries, std::make_integer_sequence<int32_t, kKindCount>());
        });
    }
    void TearDown() override
    {
        // Swapping with an empty vector also gives up its storage, which clear would keep. It is
        // done before the runtime stops, so the static list holds no pointers to objects of a
        // stopped heap.
        std::vector<std::pair<int32_t, ScriptUI::UIEventData*>>().swap(RaisedEntries());
        Fixture::TearDown();
    }

    // Makes a new record of the class the kind carries. Plain leaves the switch and gets the base
    // record at the end.
    Ref<ScriptUI::UIEventData> RecordFor(const KindCase& row)
    {
        switch (row.record)
        {
        case RecordShape::Pointer:
            return Durnex::New<ScriptUI::PointerEventInfo>(m_Router);
        case RecordShape::Axis:
            return Durnex::New<ScriptUI::AxisEventInfo>(m_Router);
        case RecordShape::Plain:
            break;
        }
        return Durnex::New<ScriptUI::UIEventData>(m_Router);
    }
    // What one event raised, as the expected list: the kind's entry alone,
    // with the record.
    static std::vector<std::pair<int32_t, ScriptUI::UIEventData*>> Only(const KindCase& row, const Ref<ScriptUI::UIEventData>& record)
    {
        // For PressClick the list is the single pair of 4 and this record. The whole lists are
        // compared, so an entry of another kind, a second call or a different record fails the
        // check.
        return {{static_cast<int32_t>(row.kind), record.Get()}};
    }

    Ref<E::GameObject> m_RouterObject;
    Ref<ScriptUI::UIEventRouter> m_Router;
    Ref<E::GameObject> m_Holder;
    Ref<EventTrigger> m_Trigger;
};

// Each kind, delivered by the dispatch (which finds the trigger by the
// kind's script interface and calls it as the kind's receiver) and called
// through the kind's script interface operation, runs its own entry alone.
TEST_F(EventTriggerDispatchTest, EachKindDeliveredOrCalledThroughItsInterfaceRunsExactlyTheEntriesOfThatKind)
{
    Durnex::Class* trigger = Durnex::ObjectClass(m_Trigger.Get());
    ASSERT_EQ(trigger, Durnex::ClassOf<EventTrigger>());
    for (const KindCase& row : kKinds)
    {
        SCOPED_TRACE(KindText(row));
        Durnex::Method* operation = InterfaceOperation(row);
        ASSERT_NE(operation, nullptr);
        // Looked up on the object rather than its class, this is the method a call through the
        // interface reaches on this very trigger.
        EXPECT_EQ(Durnex::MethodClass(Durnex::ObjectVirtualMethod(m_Trigger.Get(), operation)), trigger)
            << "the trigger's own operation answers the interface's";

        // Emptied before each of the two ways, so a call made by one cannot pass for a call made
        // by the other.
        RaisedEntries().clear();
        Ref<ScriptUI::UIEventData> delivered = RecordFor(row);
        EXPECT_TRUE(UIEventDispatch::CanHandle(m_Holder, row.kind));
        bool found = false;
        // The result is kept in a local because the call runs inside a lambda, and is checked once
        // that has returned.
        Script([&] { found = UIEventDispatch::ExecuteOn(m_Holder, delivered, row.kind); });
        EXPECT_TRUE(found) << "the trigger takes the kind";
        EXPECT_EQ(RaisedEntries(), Only(row, delivered)) << "delivered by the dispatch";

        RaisedEntries().clear();
        // A second record, made while the first is still held, has a different address, so the
        // comparison also proves which record reached the callback.
        Ref<ScriptUI::UIEventData> called = RecordFor(row);
        void* arguments[] = {static_cast<System::Object*>(called.Get())};
        System::Object* exception = nullptr;
        // The interface's operation is passed, not the trigger's method, so the invocation itself
        // has to find the implementation. A script error comes back in exception, which stays null
        // when there was none.
        Durnex::Invoke(operation, static_cast<System::Object*>(m_Trigger.Get()), arguments, &exception);
        EXPECT_EQ(exception, nullptr) << (exception != nullptr ? Durnex::StringToUtf8(static_cast<System::Exception*>(exception)->get_Message())
                                                               : std::string());
        EXPECT_EQ(RaisedEntries(), Only(row, called)) << "called through the interface";
    }
    EXPECT_TRUE(LoggedUIExceptions().empty());
}

TEST_F(EventTriggerDispatchTest, TwoEntriesOfOneKindBothRunInListOrderAndATriggerWithoutEntriesRunsNone)
{
    // This second entry has the Navigate kind but reports 100, a number outside 0 to 16, so the
    // two can be told apart. It goes to the end of the list.
    Script([&] { m_Trigger->entries->Add(Entry(static_cast<int32_t>(UIHandlerKind::Navigate), Callback::Create<&RaiseOfEntry<100>>())); });
    Ref<ScriptUI::UIEventData> record = Durnex::New<ScriptUI::AxisEventInfo>(m_Router);
    Script([&] { UIEventDispatch::ExecuteOn(m_Holder, record, UIHandlerKind::Navigate); });
    // The entry from the set-up comes first and the added one second, both with the same record.
    // Vectors compare in order, so running them the other way round fails.
    const std::vector<std::pair<int32_t, ScriptUI::UIEventData*>> both = {{static_cast<int32_t>(UIHandlerKind::Navigate), record.Get()},
                                                                          {100, record.Get()}};
    EXPECT_EQ(RaisedEntries(), both);

    RaisedEntries().clear();
    // This is a null list, not an empty one, so the trigger must cope with having no list at all.
    m_Trigger->entries = Ref<ScriptUI::EventTriggerEntries>();
    for (const KindCase& row : kKinds)
    {
        SCOPED_TRACE(KindText(row));
        Ref<ScriptUI::UIEventData> any = RecordFor(row);
        // A true result means that a receiver was found, not that an entry ran.
        EXPECT_TRUE(UIEventDispatch::ExecuteOn(m_Holder, any, row.kind)) << "it still takes every kind";
        System::Object* exception = nullptr;
        void* arguments[] = {static_cast<System::Object*>(any.Get())};
        // The same event through the interface: with no list to go through, the operation must
        // return without raising.
        Durnex::Invoke(InterfaceOperation(row), static_cast<System::Object*>(m_Trigger.Get()), arguments, &exception);
        EXPECT_EQ(exception, nullptr);
    }
    // The list was last cleared before the loop, so this one check covers both ways of calling for
    // the seventeen kinds.
    EXPECT_TRUE(RaisedEntries().empty());
    EXPECT_TRUE(LoggedUIExceptions().empty());
}
} // namespace
} // namespace EventTriggerTests
