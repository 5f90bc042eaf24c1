// The script side's GUI event on the player's start-up: each native call
// reached through OrvelEngine.Event and its record, the GUI state's type
// filters and current event, the GUI event queue, key descriptions,
// equality, hashes and text forms.
#include <bit>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/Tests/GUIEventFixture.h"

namespace GUIEventScriptClassTests
{
using namespace SceneTest;
using E::EventModifiers;
using E::EventType;
using E::KeyCode;

namespace
{
// Drives script events through their script-facing accessors and checks the outcome in the native
// record behind m_Ptr, in the GUI state and in the GUI event queue. Script code runs inside
// Script, while calls that should raise go through RaisedBy, which hands back the exception. The
// GUI state and the queue are reached through global getters, so what one step sets there holds
// for the next steps, and the order of lines within a test matters. Two table-driven tests cover
// the modifier flags and the key descriptions row by row, and Bits turns modifiers into plain
// integers so that they can be compared with masks.
int32_t Bits(EventModifiers modifiers)
{
    return static_cast<int32_t>(modifiers);
}

class GUIEventScriptClass : public GUIEventFixture
{
protected:
    // Gives a reference into the event's own record without a null check, so the event must still
    // hold one. The reference follows later writes through the event and must not be used once
    // Cleanup has run.
    static NativeEvent& Record(const Ref<E::Event>& event) { return *static_cast<NativeEvent*>(event->m_Ptr); }

    // Type and position go in through the script setters, so they land in the record as a script's
    // writes would. Tests also use it for Repaint and Layout events, where the position shows
    // whether it is taken into account.
    static Ref<E::Event> MouseEvent(EventType type, float x, float y)
    {
        Ref<E::Event> event = Durnex::New<E::Event>();
        event->set_type(type);
        event->set_mousePosition(E::Vector2{x, y});
        return event;
    }
};

TEST_F(GUIEventScriptClass, TheEngineImageGivesTheDispatcherItsEventClassAndMasterEvent)
{
    // The common classes are read through this pointer on the next line, so a null one has to end
    // the test here.
    ASSERT_NE(ScriptingManagerInstance(), nullptr);
    const CommonScriptClasses& classes = ScriptingManagerInstance()->GetCommonClasses();
    EXPECT_EQ(classes.event, Durnex::ClassOf<E::Event>());
    EXPECT_EQ(classes.guiEvent, Durnex::ClassOf<E::Event>());
    // A null method has no class to ask for, so the test stops before the next line looks one up.
    ASSERT_FALSE(classes.makeMasterEventCurrent.IsNull());
    EXPECT_EQ(ScriptMethodClass(classes.makeMasterEventCurrent), Durnex::ClassOf<E::Event>());
    // Nothing of the class is missing or left out of the image.
    for (const std::string& message : m_StartupMessages)
        EXPECT_EQ(message.find("OrvelEngine.Event"), std::string::npos) << message;
}

TEST_F(GUIEventScriptClass, EveryCallIsBoundUnderItsManifestNameAndReachesTheRecord)
{
    // The loop alone would pass if the manifest held no event calls, so the matches are counted
    // and compared with 30 afterwards.
    size_t eventCalls = 0;
    for (const char* name : InternalCallManifestNames())
    {
        // The prefix ends in "::", so a class whose name merely begins with OrvelEngine.Event is
        // not counted.
        if (std::string_view(name).starts_with("OrvelEngine.Event::"))
        {
            ++eventCalls;
            EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
        }
    }
    EXPECT_EQ(eventCalls, 30u);
    Script([&] {
        Ref<E::Event> event = Durnex::New<E::Event>();
        // The default constructor makes the record itself. Record dereferences m_Ptr further down,
        // so the test cannot go on without it.
        ASSERT_NE(event->m_Ptr, nullptr);
        EXPECT_EQ(event->get_rawType(), EventType::Ignore) << "a new record is an Ignore event";
        EXPECT_EQ(Durnex::StringToUtf8(event->get_commandName()), "");

        event->set_type(EventType::MouseDrag);
        // This position and the other fractions used here are exact in binary floating point,
        // which is why they can be compared with plain equality later.
        event->set_mousePosition(E::Vector2{3.5F, -2.0F});
        event->set_moveDelta(E::Vector2{0.25F, 8.0F});
        event->set_button(2);
        event->set_modifiers(EventModifiers::Alt);
        event->set_pressure(0.75F);
        event->set_clickCount(3);
        // 0x263A does not fit in one byte, so a setter or getter that narrowed the character would
        // be caught.
        event->set_character(u'\x263A');
        event->set_keyCode(KeyCode::F5);
        // Taken once as a reference, so the type changes made near the end of the test are visible
        // through it without another lookup.
        const NativeEvent& record = Record(event);
        EXPECT_EQ(record.type, kEventMouseDrag);
        EXPECT_EQ(record.mousePosition, Vector2f(3.5F, -2.0F));
        EXPECT_EQ(record.mouseDelta, Vector2f(0.25F, 8.0F));
        EXPECT_EQ(record.button, 2);
        // Alt is the bit with value 4, and the record holds it as a plain number.
        EXPECT_EQ(record.modifiers, 4);
        EXPECT_EQ(record.pressure, 0.75F);
        EXPECT_EQ(record.clickCount, 3);
        EXPECT_EQ(record.character, 0x263A);
        EXPECT_EQ(record.keyCode, 286);

        EXPECT_EQ(event->get_type(), EventType::MouseDrag);
        // Control 1 has claimed nothing here, yet it sees the drag unchanged, since the GUI is
        // enabled and no other control holds the mouse.
        EXPECT_EQ(event->GetTypeForControl(1), EventType::MouseDrag);
        EXPECT_EQ(event->get_mousePosition().y, -2.0F);
        EXPECT_EQ(event->get_moveDelta().x, 0.25F);
        EXPECT_EQ(event->get_button(), 2);
        EXPECT_EQ(event->get_modifiers(), EventModifiers::Alt);
        EXPECT_EQ(event->get_pressure(), 0.75F);
        EXPECT_EQ(event->get_clickCount(), 3);
        EXPECT_EQ(event->get_character(), u'\x263A');
        EXPECT_EQ(event->get_keyCode(), KeyCode::F5);

        // Stored sign-extended, read back as the low 32 bits.
        event->set_type(static_cast<EventType>(-5));
        // The low 32 bits of -5 are 0xFFFFFFFB. Had they been zero-extended into a wider field,
        // this would read 4294967291 instead.
        EXPECT_EQ(record.type, -5);
        EXPECT_EQ(static_cast<int32_t>(event->get_rawType()), -5);
        event->Use();
        // Use overwrites whatever type the record has, even the unnamed value -5 set just before.
        EXPECT_EQ(record.type, kEventUsed);
    });
}

TEST_F(GUIEventScriptClass, WithoutARecordEveryCallRaisesGetRef)
{
    Ref<E::Event> empty;
    // The constructor that takes a pointer adopts it as it is, so a null one gives an event
    // without a record, whereas the default constructor would have made one.
    Script([&] { empty = Durnex::New<E::Event>(static_cast<void*>(nullptr)); });
    ASSERT_EQ(empty->m_Ptr, nullptr);
    // Pairs a call with the label printed on failure, since all rows share one expected exception
    // and message.
    struct Call
    {
        const char* what;
        std::function<void()> call;
    };
    // The lambdas capture the event by reference and run only in the loop below, so the table must
    // not outlive it. PopEvent, a flag getter and the copy constructor are listed too, because
    // they also need a record from the event they are given.
    const std::vector<Call> calls = {
        {"get_rawType", [&] { empty->get_rawType(); }},
        {"get_type", [&] { empty->get_type(); }},
        {"set_type", [&] { empty->set_type(EventType::Repaint); }},
        {"GetTypeForControl", [&] { empty->GetTypeForControl(3); }},
        {"set_mousePosition", [&] { empty->set_mousePosition(E::Vector2{1, 1}); }},
        {"get_mousePosition", [&] { empty->get_mousePosition(); }},
        {"set_moveDelta", [&] { empty->set_moveDelta(E::Vector2{1, 1}); }},
        {"get_moveDelta", [&] { empty->get_moveDelta(); }},
        {"get_button", [&] { empty->get_button(); }},
        {"set_button", [&] { empty->set_button(1); }},
        {"get_modifiers", [&] { empty->get_modifiers(); }},
        {"set_modifiers", [&] { empty->set_modifiers(EventModifiers::Shift); }},
        {"get_pressure", [&] { empty->get_pressure(); }},
        {"set_pressure", [&] { empty->set_pressure(1); }},
        {"get_clickCount", [&] { empty->get_clickCount(); }},
        {"set_clickCount", [&] { empty->set_clickCount(1); }},
        {"get_character", [&] { empty->get_character(); }},
        {"set_character", [&] { empty->set_character(u'a'); }},
        {"get_keyCode", [&] { empty->get_keyCode(); }},
        {"set_keyCode", [&] { empty->set_keyCode(KeyCode::A); }},
        {"get_commandName", [&] { empty->get_commandName(); }},
        {"Use", [&] { empty->Use(); }},
        {"PopEvent", [&] { E::Event::PopEvent(empty); }},
        {"a flag", [&] { empty->get_shiftHeld(); }},
        {"copying", [&] { Durnex::New<E::Event>(empty); }},
    };
    for (const Call& call : calls)
    {
        // A RaisedBy for each row keeps one raised exception from ending the remaining calls.
        System::Exception* raised = RaisedBy(call.call);
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException") << call.what;
        EXPECT_EQ(MessageOf(raised), "GetRef") << call.what;
    }
    // The command name's setter stores nothing, so it needs nothing.
    Script([&] { empty->set_commandName(S("Copy")); });
    // A null source of a copy is the caller's argument error.
    EXPECT_EQ(ClassNameOf(RaisedBy([] { Durnex::New<E::Event>(Ref<E::Event>()); })), "System.ArgumentException");
}

TEST_F(GUIEventScriptClass, CommandNamesAreCopiedAndCannotBeChanged)
{
    // Made with plain new and not deleted here, because the event built from it takes it over. The
    // pointer is dead once that event's Cleanup has run, so the comparisons with it come before.
    auto* made = new NativeEvent();
    made->type = 14;
    made->SetCommandName("Copy");
    Script([&] {
        // The event owns the record it was made from.
        Ref<E::Event> command = Durnex::New<E::Event>(static_cast<void*>(made));
        EXPECT_EQ(command->m_Ptr, made);
        // Neither raises nor stores: the name read on the next line is still "Copy".
        command->set_commandName(S("Paste"));
        EXPECT_EQ(Durnex::StringToUtf8(command->get_commandName()), "Copy");
        Ref<E::Event> copy = Durnex::New<E::Event>(command);
        EXPECT_NE(copy->m_Ptr, command->m_Ptr);
        EXPECT_EQ(Durnex::StringToUtf8(copy->get_commandName()), "Copy");
        EXPECT_EQ(copy->get_rawType(), static_cast<EventType>(14));
        // Compares addresses, not text, since both names spell "Copy". The source is cleaned up
        // before the copy, so the copy may not lean on the source's buffer.
        EXPECT_NE(Record(copy).GetCommandName(), made->GetCommandName()) << "the copy has a name of its own";
        // Type 14 is printed as a number here, followed by three spaces and the command name in
        // quotes.
        EXPECT_EQ(Durnex::StringToUtf8(copy->Describe()), "Event:14   \"Copy\"");

        // Freed by the cleanup, as a record the event made itself.
        command->Cleanup();
        EXPECT_EQ(command->m_Ptr, nullptr);
        // Runs after the source's record is gone, which works only because the copy has a record
        // of its own.
        copy->Cleanup();
    });
}

TEST_F(GUIEventScriptClass, TheQueueIsPoppedOldestFirstAndAnEmptyOneLeavesTheEvent)
{
    Script([&] {
        // Filled with recognisable values first, so that a failed pop that wrote anything into the
        // event would show.
        Ref<E::Event> event = MouseEvent(EventType::Repaint, 7.0F, 9.0F);
        // The later counts of 2, 1 and 0 hold only if the queue starts empty.
        EXPECT_EQ(E::Event::GetEventCount(), 0);
        EXPECT_FALSE(E::Event::PopEvent(event));
        EXPECT_EQ(event->get_rawType(), EventType::Repaint);
        EXPECT_EQ(event->get_mousePosition().x, 7.0F);

        NativeEvent first;
        first.type = kEventMouseDown;
        first.mousePosition = Vector2f(1, 2);
        first.clickCount = 2;
        NativeEvent second;
        second.type = kEventKeyDown;
        second.keyCode = 97;
        // Queue order is what the test is about: the mouse event goes in first and must come out
        // first.
        GetGUIEventQueue()->QueueEvent(first);
        GetGUIEventQueue()->QueueEvent(second);
        EXPECT_EQ(E::Event::GetEventCount(), 2);
        // A successful pop writes into the event passed in: the Repaint at (7, 9) becomes a
        // MouseDown at (1, 2) with two clicks.
        EXPECT_TRUE(E::Event::PopEvent(event));
        EXPECT_EQ(event->get_rawType(), EventType::MouseDown);
        EXPECT_EQ(event->get_clickCount(), 2);
        EXPECT_EQ(event->get_mousePosition().y, 2.0F);
        EXPECT_EQ(E::Event::GetEventCount(), 1);
        EXPECT_TRUE(E::Event::PopEvent(event));
        // The queued key code 97 comes back as KeyCode::A, which also shows that this is the
        // second event.
        EXPECT_EQ(event->get_keyCode(), KeyCode::A);
        EXPECT_EQ(E::Event::GetEventCount(), 0);
    });
}

TEST_F(GUIEventScriptClass, TheTypeIsSeenThroughTheGUIStatesFilters)
{
    Script([&] {
        Ref<E::Event> drag = MouseEvent(EventType::MouseDrag, 1, 1);
        Ref<E::Event> repaint = MouseEvent(EventType::Repaint, 1, 1);
        // Written straight into the shared GUI state, so it affects the type of both events until
        // it is set back to 1 below.
        GetGUIState().enabled = 0;
        EXPECT_EQ(drag->get_type(), EventType::Ignore) << "a disabled GUI sees no input";
        // The raw type comes from the record, which the filter leaves alone. Only the answer of
        // get_type changes.
        EXPECT_EQ(drag->get_rawType(), EventType::MouseDrag);
        // Repaint gets through a disabled GUI, so disabled controls can still be drawn.
        EXPECT_EQ(repaint->get_type(), EventType::Repaint);
        GetGUIIDState().hotControl = 7;
        // Being hot does not help while the GUI is disabled: control 7 holds the mouse and still
        // gets Ignore.
        EXPECT_EQ(drag->GetTypeForControl(7), EventType::Ignore);
        GetGUIState().enabled = 1;
        EXPECT_EQ(drag->GetTypeForControl(7), EventType::MouseDrag) << "the hot control sees its drag";
        // get_type names no control, so it reports the drag even though control 7 is hot.
        EXPECT_EQ(drag->get_type(), EventType::MouseDrag);
    });
}

TEST_F(GUIEventScriptClass, TheCurrentEventIsTheGUIStatesAndNullMeansTheMasterEvent)
{
    Script([&] {
        Ref<E::Event> mine = MouseEvent(EventType::MouseMove, 4, 4);
        E::Event::set_current(mine);
        // Identity, not equality: the getter must return the very script object that was set. The
        // next line makes the same check for the native record.
        EXPECT_EQ(E::Event::get_current().Get(), mine.Get());
        EXPECT_EQ(&GetGUIState().GetCurrentEvent(), mine->m_Ptr);
        E::Event::set_current(Ref<E::Event>());
        // The master event's record is read two lines below, so a null one must stop the test
        // here.
        ASSERT_NE(E::Event::masterEvent.Get(), nullptr);
        EXPECT_EQ(E::Event::get_current().Get(), E::Event::masterEvent.Get());
        EXPECT_EQ(&GetGUIState().GetCurrentEvent(), E::Event::masterEvent->m_Ptr);

        // An event that goes while it is current hands the state its own record back.
        E::Event::set_current(mine);
        // Cleanup takes the record away while the GUI state still refers to it, so the state has
        // to let go of that pointer.
        mine->Cleanup();
        // The state now falls back on a record it owns, rather than the one that went with the
        // event.
        EXPECT_TRUE(GetGUIState().OwnsCurrentEvent());
        // Ends with the master event current again, so that the state no longer depends on an
        // event local to this test.
        E::Event::set_current(Ref<E::Event>());
    });
}

TEST_F(GUIEventScriptClass, TheFlagsEachTouchTheirOwnBit)
{
    // Member function pointers let one loop run the same steps over six getter and setter pairs.
    struct Flag
    {
        const char* what;
        EventModifiers bit;
        bool (E::Event::*get)();
        void (E::Event::*set)(bool);
    };
    const Flag flags[] = {
        {"shift", EventModifiers::Shift, &E::Event::get_shiftHeld, &E::Event::set_shiftHeld},
        {"control", EventModifiers::Control, &E::Event::get_controlHeld, &E::Event::set_controlHeld},
        {"alt", EventModifiers::Alt, &E::Event::get_altHeld, &E::Event::set_altHeld},
        {"command", EventModifiers::Command, &E::Event::get_commandHeld, &E::Event::set_commandHeld},
        {"caps lock", EventModifiers::CapsLock, &E::Event::get_capsLockOn, &E::Event::set_capsLockOn},
        {"keypad", EventModifiers::Keypad, &E::Event::get_keypadKey, &E::Event::set_keypadKey},
    };
    Script([&] {
        for (const Flag& flag : flags)
        {
            Ref<E::Event> event = Durnex::New<E::Event>();
            // Every other bit set: the setter changes its own alone.
            event->set_modifiers(static_cast<EventModifiers>(0x7F & ~Bits(flag.bit)));
            // For shift, whose bit is 1, the event starts at 0x7E. The getter must read false
            // although the six other bits are set.
            EXPECT_FALSE((event.Get()->*flag.get)()) << flag.what;
            (event.Get()->*flag.set)(true);
            // Setting shift gives 0x7E | 1 = 0x7F. Clearing it again below must give back 0x7E,
            // with no other bit lost on the way.
            EXPECT_EQ(Bits(event->get_modifiers()), 0x7F) << flag.what;
            EXPECT_TRUE((event.Get()->*flag.get)()) << flag.what;
            (event.Get()->*flag.set)(false);
            EXPECT_EQ(Bits(event->get_modifiers()), 0x7F & ~Bits(flag.bit)) << flag.what;
        }
        Ref<E::Event> event = Durnex::New<E::Event>();
        event->set_shiftHeld(true);
        event->set_keypadKey(true);
        EXPECT_TRUE(event->get_shiftHeld()) << "the keypad setter leaves the shift bit";
        // Shift is 1 and keypad is 16, so both together make 17.
        EXPECT_EQ(Bits(event->get_modifiers()), 17);
        event->set_modifiers(EventModifiers::FunctionKey);
        EXPECT_TRUE(event->get_functionKeyFlag());
    });
}

TEST_F(GUIEventScriptClass, KeyDescriptionsGiveKeyDownEvents)
{
    // One row of the table: the description text and what the resulting key-down event must hold.
    struct Description
    {
        const char* text;
        KeyCode keyCode;
        int32_t modifiers;
        // Zero when no character is expected. "A" gives a lower-case 'a', and "#a" gives none
        // because of its modifier, but "%[enter]" keeps its newline although the command bit is
        // set.
        char16_t character;
        // True where text was given but no key name matched: "^&" has only prefixes, while "$x"
        // and "nosuchkey" are unknown names. The empty text also gives KeyCode::None, but without
        // an error.
        bool logsError;
    };
    // Written out as numbers so that rows can combine them: "#F3" expects 1 | 64 = 65.
    const int32_t shift = 1, control = 2, alt = 4, command = 8, function = 64;
    // Leading '#', '^', '&' and '%' stand for shift, control, alt and command, and the rest is
    // looked up as a key name in any case. '$' is no prefix, so "$x" is looked up whole and fails.
    // Some keys bring the function bit with them: "up" has it, while "LEFTARROW" reaches its key
    // by another name without it.
    const Description descriptions[] = {
        {"#a", KeyCode::A, shift, 0, false},
        {"a", KeyCode::A, 0, u'a', false},
        {"A", KeyCode::A, 0, u'a', false},
        {"^&", KeyCode::None, control | alt, 0, true},
        {"$x", KeyCode::None, 0, 0, true},
        {"", KeyCode::None, 0, 0, false},
        {"up", KeyCode::UpArrow, function, 0, false},
        {"#F3", KeyCode::F3, shift | function, 0, false},
        {"%[enter]", KeyCode::KeypadEnter, command, u'\n', false},
        {"[+]", KeyCode::KeypadPlus, 0, u'+', false},
        {"page down", KeyCode::PageDown, function, 0, false},
        {"return", KeyCode::Return, 0, u'\n', false},
        {"space", KeyCode::Space, 0, u' ', false},
        {"escape", KeyCode::Escape, 0, 0, false},
        {"LEFTARROW", KeyCode::LeftArrow, 0, 0, false},
        {"&keypad5", KeyCode::Keypad5, alt, 0, false},
        {"nosuchkey", KeyCode::None, 0, 0, true},
    };
    for (const Description& description : descriptions)
    {
        // Each row starts with an empty capture, so the errors counted below belong to this
        // description alone.
        m_Log.reset();
        m_Log.emplace();
        Script([&] {
            Ref<E::Event> event = E::Event::FromKeyDescription(S(description.text));
            EXPECT_EQ(event->get_rawType(), EventType::KeyDown) << description.text;
            EXPECT_EQ(event->get_keyCode(), description.keyCode) << description.text;
            EXPECT_EQ(Bits(event->get_modifiers()), description.modifiers) << description.text;
            EXPECT_EQ(event->get_character(), description.character) << description.text;
        });
        size_t errors = 0;
        for (const std::string& message : m_Log->Messages())
            errors += message.find("Unable to find key name that matches") != std::string::npos ? 1 : 0;
        // Counting rather than searching also catches an error that is logged twice.
        EXPECT_EQ(errors, description.logsError ? 1u : 0u) << description.text;
    }
    // No description at all: a bare key-down event.
    Script([&] {
        Ref<E::Event> event = E::Event::FromKeyDescription(Ref<System::String>());
        EXPECT_EQ(event->get_rawType(), EventType::KeyDown);
    });
}

TEST_F(GUIEventScriptClass, TheKeyTableHasFortyNineEntriesAndNoneForTheKeypadsMultiply)
{
    Script([&] {
        // A lookup runs first, so the table exists by the time it is read on the next line, even
        // if it is built on first use.
        E::Event::FromKeyDescription(S("tab"));
        Ref<E::Event::KeyNameTable> table = E::Event::keyNames;
        ASSERT_NE(table.Get(), nullptr);
        EXPECT_EQ(table->get_Count(), 49);
        // One mark for each value from 0 to 48. With 49 names, all values in range and all marks
        // set, no two names can share a value.
        std::vector<bool> seen(49, false);
        // Walks the table's own key storage rather than a copy, relying on the names filling its
        // first _count places.
        for (int32_t i = 0; i < table->_count; ++i)
        {
            Ref<System::String> name = table->_keys->Data()[i];
            const int32_t entry = table->get_Item(name);
            // The value becomes an index into the marks, so both range checks have to stop the
            // test before it is used.
            ASSERT_GE(entry, 0);
            ASSERT_LT(entry, 49);
            seen[static_cast<size_t>(entry)] = true;
            EXPECT_EQ(Durnex::StringToUtf8(name->ToLowerInvariant()), Durnex::StringToUtf8(name)) << "entries are lower case";
            // Each name is fed back as a description, which shows that no entry of the table leads
            // to the keypad's multiply key.
            EXPECT_NE(E::Event::FromKeyDescription(name)->get_keyCode(), KeyCode::KeypadMultiply) << Durnex::StringToUtf8(name);
        }
        for (size_t entry = 0; entry < seen.size(); ++entry)
            EXPECT_TRUE(seen[entry]) << entry;
    });
}

TEST_F(GUIEventScriptClass, HashesAndEqualityFollowTheKindOfEvent)
{
    Script([&] {
        Ref<E::Event> a = E::Event::FromKeyDescription(S("#a"));
        Ref<E::Event> b = E::Event::FromKeyDescription(S("#a"));
        // Only the position now differs between the two events, and a key event must ignore it in
        // both hash and equality.
        b->set_mousePosition(E::Vector2{50, 60});
        EXPECT_EQ(a->HashValue(), b->HashValue()) << "a key event's hash ignores the position";
        // The key code 97 times 37 is 3589, then the modifier bits are or-ed in. 3589 is odd, so
        // shift's bit 1 is already there and the result stays 3589.
        EXPECT_EQ(a->HashValue(), 97 * 37 | 1);
        EXPECT_TRUE(a->SameAs(b));
        b->set_capsLockOn(true);
        EXPECT_FALSE(a->SameAs(b)) << "every modifier bit counts";
        EXPECT_FALSE(a->SameAs(Ref<System::Object>()));
        // The text that would describe the same key is still not an event.
        EXPECT_FALSE(a->SameAs(S("#a")));
        EXPECT_TRUE(a->SameAs(a));

        Ref<E::Event> repaint = MouseEvent(EventType::Repaint, 3, 3);
        // Neither a key nor the position (3, 3) enters a repaint's hash, which leaves the bare
        // factor 37.
        EXPECT_EQ(repaint->HashValue(), 37);
        repaint->set_modifiers(EventModifiers::Control);
        // 37 has bit 2 clear, so or-ing in control gives 39.
        EXPECT_EQ(repaint->HashValue(), 37 | 2);
        EXPECT_FALSE(repaint->SameAs(MouseEvent(EventType::Repaint, 3, 3)));

        Ref<E::Event> here = MouseEvent(EventType::MouseMove, 10, 10);
        // Floats near 10 are about 0.00000095 apart, so this literal becomes a value some
        // 0.0000048 above 10, inside the limit. The 10.001 on the next line is about a hundred
        // times the limit away.
        Ref<E::Event> near = MouseEvent(EventType::MouseMove, 10.000005F, 10);
        Ref<E::Event> far = MouseEvent(EventType::MouseMove, 10.001F, 10);
        EXPECT_TRUE(here->SameAs(near)) << "within 1e-5 is the same place";
        EXPECT_TRUE(here->Equals(near.Get()));
        EXPECT_FALSE(here->SameAs(far));
        // As scripts call it: the class's own Equals.
        Durnex::Method* equals = Durnex::FindMethod(Durnex::ClassOf<E::Event>(), "Equals", 1, 0);
        ASSERT_NE(equals, nullptr);
        // A lookup by name could also yield an inherited Equals, so the declaring class is checked
        // as well.
        EXPECT_EQ(Durnex::MethodClass(equals), Durnex::ClassOf<E::Event>());
        for (const auto& [other, same] : {std::pair{near, true}, std::pair{far, false}})
        {
            void* arguments[] = {other.Get()};
            System::Object* exception = nullptr;
            // Goes through the runtime with raw object pointers. The result is a boxed bool, which
            // may be unboxed only after the exception has been found null.
            System::Object* answer = Durnex::Invoke(equals, here.Get(), arguments, &exception);
            ASSERT_EQ(exception, nullptr);
            EXPECT_EQ(Durnex::Unbox<bool>(answer), same);
        }
        // Both coordinates are 10, whose bits are 0x41200000. Shifted left by 2 they become
        // 0x04800000, and the xor gives 0x45A00000. Times 37, wrapped to 32 bits, that is
        // 0x10200000. The arithmetic is unsigned so that the wrap is well defined.
        const uint32_t x = std::bit_cast<uint32_t>(10.0F);
        EXPECT_EQ(here->HashValue(), static_cast<int32_t>((x ^ (x << 2)) * 37U));
    });
}

TEST_F(GUIEventScriptClass, TextFormsNameTheKindOfEvent)
{
    Script([&] {
        // With no character set, the Character part is left out altogether. In the next case it
        // appears as the number 97, not as a letter.
        EXPECT_EQ(Durnex::StringToUtf8(E::Event::FromKeyDescription(S("#a"))->Describe()),
                  "Event:KeyDown   Modifiers:Shift   KeyCode:A");
        EXPECT_EQ(Durnex::StringToUtf8(E::Event::FromKeyDescription(S("a"))->ToString()),
                  "Event:KeyDown   Character:97   Modifiers:None   KeyCode:A");
        // Coordinates are printed with one decimal, so 2 becomes 2.0.
        EXPECT_EQ(Durnex::StringToUtf8(MouseEvent(EventType::MouseDrag, 1.5F, 2)->Describe()),
                  "Event:MouseDrag   Position:(1.5, 2.0)   Modifiers:None");
        // A layout event shows its type alone, with neither position nor modifiers.
        EXPECT_EQ(Durnex::StringToUtf8(MouseEvent(EventType::Layout, 0, 0)->Describe()), "Event:Layout");
    });
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST_F(GUIEventScriptClass, ThePointerRayPointsUpAndIgnoresWrites)
{
    Script([&] {
        Ref<E::Event> event = MouseEvent(EventType::MouseDown, 100, 100);
        // The values written differ from the fixed ray in each component checked below, so a
        // stored write would show.
        event->set_pointerRay(E::Ray::Make(E::Vector3{5, 5, 5}, E::Vector3{1, 0, 0}));
        const E::Ray ray = event->get_pointerRay();
        // The origin's y is 1 and the direction is up, whatever ray was written and although the
        // mouse is at (100, 100).
        EXPECT_EQ(ray.m_Origin.y, 1.0F);
        EXPECT_EQ(ray.m_Origin.x, 0.0F);
        EXPECT_EQ(ray.m_Direction.y, 1.0F);
        EXPECT_EQ(ray.m_Direction.z, 0.0F);
    });
}
#pragma GCC diagnostic pop
} // namespace
} // namespace GUIEventScriptClassTests
