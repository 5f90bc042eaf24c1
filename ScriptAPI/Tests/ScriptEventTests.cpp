// Script events through script code: stored listeners built from their
// targets' methods by name, listeners added at run time, the order of a
// raise, removal, argument checks and a raise from inside a raise.
#include <functional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/ScriptEvent.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/Vector2.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace ScriptEventTests
{
using namespace SceneTest;

namespace
{
// Every listener call, in order: "<who>:<what>".
std::vector<std::string> s_Calls;

// Turns an argument into log text. Null is handled first because the last branch calls a method on
// the object.
std::string Text(const Ref<System::Object>& object)
{
    if (object.Get() == nullptr)
        return "null";
    // As gives an empty reference for anything but a string, so a string is logged by its content
    // and other objects fall through to ToString.
    if (Ref<System::String> text = Durnex::As<System::String>(object); text.Get() != nullptr)
        return Durnex::StringToUtf8(text);
    return Durnex::StringToUtf8(object->ToString());
}

class ListenerBase : public E::DurnexBehaviour
{
public:
    // Registered as a script field, so it is written and read with the component. The scene file
    // test depends on that to recognise its loaded listeners by label.
    Ref<System::String> label;
    // A component whose label was not set logs as "?" instead of failing on the null string.
    std::string Label() { return label.Get() != nullptr ? Durnex::StringToUtf8(label) : "?"; }
    // Builds the "<who>:<what>" entry that the expectations compare, for example "a:A" for method
    // A on the listener labelled a.
    void Note(const std::string& what) { s_Calls.push_back(Label() + ":" + what); }
    // Private, and declared by the base class only.
    void Hidden() { Note("Hidden"); }
};

// Has one method per parameter shape, so that a stored listener's mode and type can be checked
// against a method that fits and one that does not. The C++ names matter less than the names given
// in RegisterEventScripts, because stored listeners look methods up by those strings.
class Listener : public ListenerBase
{
public:
    void A() { Note("A"); }
    void B() { Note("B"); }
    // The cast drops the fraction, so 9.0F is logged as "float 9". Values that differ only after
    // the point would look alike in the log.
    void OnFloat(float value) { Note("float " + std::to_string(static_cast<int>(value))); }
    void OnInt(int32_t value) { Note("int " + std::to_string(value)); }
    // Takes a System.Object, which a stored int does not match. An "object" entry in the log would
    // mean that the lookup had accepted a wider parameter type.
    void OnObject(Ref<System::Object> value) { Note("object " + Text(value)); }
    void OnString(Ref<System::String> value) { Note("string " + Text(Ref<System::Object>(value.Get()))); }
    void OnBool(bool value) { Note(value ? "bool true" : "bool false"); }
    void OnEngineObject(Ref<E::Object> value) { Note("engine object " + std::string(value.Get() != nullptr ? "set" : "null")); }
    // Tests the reference alone, not whether the engine object behind it still lives. A destroyed
    // marker is therefore logged as "marker set".
    void OnMarker(Ref<Marker> value) { Note("marker " + std::string(value.Get() != nullptr ? "set" : "null")); }
    // Logs tenths of the green channel as a whole number: 0.5F * 10 gives "color 5".
    void OnColor(E::Color value) { Note("color " + std::to_string(static_cast<int>(value.g * 10))); }
    // Logs y and leaves x out, so Vector2{1.0F, 8.0F} gives "vector 8".
    void OnVector2(E::Vector2 value) { Note("vector " + std::to_string(static_cast<int>(value.y))); }
    void OnPair(Ref<System::String> a, Ref<System::String> b) { Note("pair " + Text(a.Get()) + " " + Text(b.Get())); }
    void OnThree(Ref<System::String> a, Ref<System::String> b, Ref<System::String> c)
    {
        Note("three " + Text(a.Get()) + Text(b.Get()) + Text(c.Get()));
    }
    void OnFour(Ref<System::String> a, Ref<System::String> b, Ref<System::String> c, Ref<System::String> d)
    {
        Note("four " + Text(a.Get()) + Text(b.Get()) + Text(c.Get()) + Text(d.Get()));
    }
    // Notes itself before throwing, so the log proves that the method ran and that the exception
    // came from inside it.
    void Fail()
    {
        Note("Fail");
        Durnex::ThrowInvalidOperationException("listener failed");
    }
};

// Changes the listeners of the event it was given while that event is raised.
class Meddler : public System::Object
{
public:
    // Meddle takes no arguments, so the event it changes has to be handed over through this field
    // before the first raise.
    Ref<E::ScriptEvent> event;
    Ref<E::ListenerAction<>> toAdd;
    Ref<E::ListenerAction<>> toRemove;
    // Limits how many nested raises Meddle starts. It has no initial value here, and the test that
    // does not set it expects no nested raise, so it relies on new script objects starting with
    // zeroed fields.
    int32_t raisesLeft;
    // Each raise may add, remove and raise again, in that order, so a nested raise already starts
    // from the changed listener list. A null reference or a zero count skips its step.
    void Meddle()
    {
        s_Calls.push_back("meddler");
        if (toAdd.Get() != nullptr)
            event->AddAction(toAdd);
        // Cleared once used. Otherwise each later raise would register the same listener again and
        // its entries would multiply.
        toAdd = nullptr;
        if (toRemove.Get() != nullptr)
            event->RemoveAction(toRemove);
        toRemove = nullptr;
        if (raisesLeft > 0)
        {
            // Counted down before the nested raise, because that raise calls Meddle again and
            // reads the same field. With a start value of 1, the inner call sees 0 and stops;
            // counting down afterwards would recurse without end.
            --raisesLeft;
            event->Raise();
        }
    }
};

// A listener call of script code's own that keeps every argument it is given.
class KeepingCall : public E::ListenerCallBase
{
public:
    // Must hold a list before the first raise, since CallWithArguments adds to it without a check.
    Ref<System::Collections::Generic::List<Ref<System::Object>>> kept;
    // Keeps the argument object itself, not its value. If a later raise reused that box, the entry
    // kept here would change with it. The call reads element 0, so the event must pass at least
    // one argument.
    void CallWithArguments(Ref<E::ObjectArray> args) override { kept->Add((*args)[0]); }
    // Matches no target and method, so removing an action can't take this call out of the event.
    bool MatchesTargetAndMethod(System::Object*, const void*) override { return false; }
};

// A component with an event field, as game code declares one.
class EventHolder : public E::DurnexBehaviour
{
public:
    // Stays null until a test assigns an event or a read creates one.
    Ref<E::ScriptEvent> onUse;
};

// Runs when the image is opened and gives the runtime the names it knows these classes by. The
// method strings must equal those passed to Stored, as a stored listener finds its method by text.
void RegisterEventScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // The builders below use engine classes as parents and Marker as a parameter type, so both
    // images are opened first.
    OpenImage("OrvelEngine.dll");
    OpenImage(kGameImage);
    // Built before Listener, which names it as parent. Hidden is registered here and not on
    // Listener, so finding it through a Listener target means searching the base classes, private
    // methods included.
    ClassBuilder<ListenerBase>(image, "", "ListenerBase")
        .Parent<E::DurnexBehaviour>()
        .Field("label", &ListenerBase::label)
        .Method<&ListenerBase::Hidden>("Hidden", {.flags = kMethodPrivate})
        .Build();
    // B is registered as private and A is not. Both are used as stored listeners, so a stored
    // listener's lookup must not stop at public methods.
    ClassBuilder<Listener>(image, "", "Listener")
        .Parent<ListenerBase>()
        .Method<&Listener::A>("A")
        .Method<&Listener::B>("B", {.flags = kMethodPrivate})
        .Method<&Listener::OnFloat>("OnFloat")
        .Method<&Listener::OnInt>("OnInt")
        .Method<&Listener::OnObject>("OnObject")
        .Method<&Listener::OnString>("OnString")
        .Method<&Listener::OnBool>("OnBool")
        .Method<&Listener::OnEngineObject>("OnEngineObject")
        .Method<&Listener::OnMarker>("OnMarker")
        .Method<&Listener::OnColor>("OnColor")
        .Method<&Listener::OnVector2>("OnVector2")
        .Method<&Listener::OnPair>("OnPair")
        .Method<&Listener::OnThree>("OnThree")
        .Method<&Listener::OnFour>("OnFour")
        .Method<&Listener::Fail>("Fail")
        .Build();
    // With ListenerCallBase as its parent, a KeepingCall can be put straight into an event through
    // AddRuntimeListener, without a delegate.
    ClassBuilder<KeepingCall>(image, "", "KeepingCall").Parent<E::ListenerCallBase>().Field("kept", &KeepingCall::kept).Build();
    ClassBuilder<EventHolder>(image, "", "EventHolder").Parent<E::DurnexBehaviour>().Field("onUse", &EventHolder::onUse).Build();
    ClassBuilder<Meddler>(image, "", "Meddler")
        .Field("event", &Meddler::event)
        .Field("toAdd", &Meddler::toAdd)
        .Field("toRemove", &Meddler::toRemove)
        .Field("raisesLeft", &Meddler::raisesLeft)
        .Method<&Meddler::Meddle>("Meddle")
        .Build();
}

// Shortens the typed events: Event<float> is ScriptEventOf<float>. Events without arguments use
// E::ScriptEvent directly.
template<class... T>
using Event = E::ScriptEventOf<T...>;

// An engine object's data as the file writer and reader stream it.
std::vector<uint8_t> WriteObject(::Object& object)
{
    // The order of the steps matters: the writer is attached to the sink, the object is written,
    // and Finish is called before the sink's length is used to size the result.
    BlockMemoryCacheWriter sink;
    BinaryWriteTransfer transfer(0, sink);
    transfer.GetWriter().Begin(sink);
    object.WriteObjectData(transfer);
    transfer.GetWriter().Finish();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    // The sink keeps its data in blocks of kBlockSize, so the cacher has to be told that size to
    // join them into one flat vector.
    MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
    source.ReadRange(bytes.data(), 0, bytes.size());
    return bytes;
}

// Reads into an object that already exists, so its fields are overwritten in place. That is how
// the tests see what a read does to an event that has already built its calls.
void ReadObject(const std::vector<uint8_t>& bytes, ::Object& object)
{
    // The bytes are cut into blocks again, with a size chosen here. The 256 passed to the cacher
    // below must be the same.
    ByteBlocks blocks(bytes, 256);
    MemoryCacherReadBlocks source(blocks.Blocks(), static_cast<int32_t>(bytes.size()), 256);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().Begin(source, 0, bytes.size());
    object.ReadObjectData(transfer);
    // A read past the end would mean that writing and reading disagree about the layout of the
    // fields.
    EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
}

// Shared by the in-memory tests and, through derivation, by the scene file tests. Its helpers make
// labelled listeners, put stored listeners into an event's data and make delegates. Listeners
// report into s_Calls, which the tests then compare.
class ScriptEventTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // s_Calls is shared by every test in this namespace, so entries left by an earlier one
        // would show up in the first comparison.
        s_Calls.clear();
        Durnex::DeclareImage("EventScripts.dll", &RegisterEventScripts);
        ASSERT_NE(Durnex::OpenImage("EventScripts.dll"), nullptr);
    }
    void TearDown() override
    {
        s_Calls.clear();
        Fixture::TearDown();
    }

    // A listener component on a game object of its own, made by script code.
    static Ref<Listener> NewListener(const char* label)
    {
        // Declared outside the block because the component is made inside Script but used by the
        // test afterwards. The label is set right after AddComponent, before any event can call
        // the listener.
        Ref<Listener> listener;
        Script([&] {
            listener = Durnex::New<E::GameObject>(S(label))->AddComponent<Listener>();
            listener->label = S(label);
        });
        return listener;
    }

    // A stored listener as scene data holds it.
    static Ref<E::SerializedListener> Stored(E::ScriptEventBase& event, const Ref<Listener>& target, const char* method,
                                             int32_t mode, int32_t callState = 2)
    {
        // Fills the record directly, as if it had been read from data, and does not mark the event
        // as changed. A listener stored before the first raise is therefore picked up by that
        // raise, while one stored after it would wait for the next rebuild.
        Ref<E::SerializedListener> listener = Durnex::New<E::SerializedListener>();
        listener->m_Target = Ref<E::Object>(target.Get());
        listener->m_MethodName = S(method);
        // As the tests use it, mode 0 passes on the raise's own arguments and mode 1 passes none.
        // Modes 2 to 6 pass one stored value: object, int, float, string and bool, in that order.
        listener->m_Mode = mode;
        // State 0 turns the listener off. States 1 and 2 both lead to a call when the tests raise,
        // and 2 is the default here.
        listener->m_CallState = callState;
        event.m_PersistentCalls->m_Calls->Add(listener);
        return listener;
    }

    // A stored text as the field reader gives it back: null reads as "".
    static std::string Stored(const Ref<System::String>& text) { return text.Get() != nullptr ? Durnex::StringToUtf8(text) : ""; }

    // Counts the calls built from stored listeners, not the stored records. It is 0 before the
    // first raise and again after a read, even while records exist.
    static int32_t PersistentCallCount(E::ScriptEventBase& event) { return event.m_Calls->m_PersistentCalls->get_Count(); }

    template<auto Fn>
    static Ref<E::ListenerAction<>> Action(const Ref<Listener>& target)
    {
        // Makes a new delegate on each use. RemoveAction therefore has to match by target and
        // method, because the tests never hand it the same delegate object that they added.
        return E::ListenerAction<>::Create<Fn>(target);
    }
    template<auto Fn, class T>
    static Ref<E::ListenerAction<T>> Action1(const Ref<Listener>& target)
    {
        // The word "template" is needed because ListenerAction<T> depends on T; without it the "<"
        // after Create would parse as less-than.
        return E::ListenerAction<T>::template Create<Fn>(target);
    }

    // Expected logs are written as (Strings{...}) with the outer parentheses, because the commas
    // inside the braces would otherwise split the macro's arguments.
    typedef std::vector<std::string> Strings;
};
} // namespace

TEST_F(ScriptEventTest, StoredListenersComeFirstThenAddedOnesInTheirOrderOnEveryRaise)
{
    Ref<Listener> a = NewListener("a");
    Ref<Listener> b = NewListener("b");
    Ref<Listener> c = NewListener("c");
    Ref<Listener> d = NewListener("d");
    Script([&] {
        Ref<E::ScriptEvent> event = Durnex::New<E::ScriptEvent>();
        // Run-time and stored listeners are put in by turns: c added, a stored, d added, b stored.
        // The log reads a, b, c, d, so the kind decides first and the order of insertion second.
        event->AddAction(Action<&Listener::A>(c));
        Stored(*event, a, "A", 1);
        event->AddAction(Action<&Listener::A>(d));
        Stored(*event, b, "B", 1);
        event->Raise();
        // The second raise must give the same four entries, which shows that a raise does not use
        // up or reorder the lists.
        event->Raise();
    });
    EXPECT_EQ(s_Calls, (Strings{"a:A", "b:B", "c:A", "d:A", "a:A", "b:B", "c:A", "d:A"}));
}


TEST_F(ScriptEventTest, ListenersAddedOrRemovedDuringARaiseChangeOnlyLaterRaises)
{
    Ref<Listener> a = NewListener("a");
    Ref<Listener> d = NewListener("d");
    Script([&] {
        Ref<E::ScriptEvent> event = Durnex::New<E::ScriptEvent>();
        Ref<Meddler> meddler = Durnex::New<Meddler>();
        meddler->event = event;
        meddler->toAdd = Action<&Listener::A>(a);
        meddler->toRemove = Action<&Listener::A>(d);
        // The meddler is added before d, so d is removed while its own call is still to come in
        // the same raise.
        event->AddAction(E::ListenerAction<>::Create<&Meddler::Meddle>(meddler));
        event->AddAction(Action<&Listener::A>(d));
        // During this raise the meddler adds a and removes d, but the raise goes on with the list
        // it started with and still calls d. The next raise starts from the changed list: meddler,
        // then a.
        event->Raise();
        EXPECT_EQ(s_Calls, (Strings{"meddler", "d:A"})) << "the added one waits, the removed one is still called";
        s_Calls.clear();
        event->Raise();
        EXPECT_EQ(s_Calls, (Strings{"meddler", "a:A"}));
    });
}

TEST_F(ScriptEventTest, ARaiseFromInsideAListenerLeavesTheOuterRaiseWhole)
{
    Ref<Listener> a = NewListener("a");
    Ref<Listener> b = NewListener("b");
    Script([&] {
        Ref<E::ScriptEvent> event = Durnex::New<E::ScriptEvent>();
        Ref<Meddler> meddler = Durnex::New<Meddler>();
        meddler->event = event;
        // Allows one nested raise, so the event is raised two levels deep.
        meddler->raisesLeft = 1;
        Stored(*event, a, "A", 1);
        event->AddAction(E::ListenerAction<>::Create<&Meddler::Meddle>(meddler));
        event->AddAction(Action<&Listener::A>(b));
        // The outer raise calls a and the meddler, whose nested raise calls a, the meddler and b;
        // then the outer raise calls b. That makes two raises of three calls. Of the two "b:A" at
        // the end, the first belongs to the inner raise and the second to the outer.
        event->Raise();
        // The inner raise runs whole; then the outer one goes on with b.
        EXPECT_EQ(s_Calls, (Strings{"a:A", "meddler", "a:A", "meddler", "b:A", "b:A"}));
        // The depth must be back at zero once both raises have ended, so that the next raise
        // starts at the outermost level again.
        EXPECT_EQ(event->m_Calls->m_RaiseDepth, 0);
        // A snapshot left filled would go on holding references to its calls, and through them to
        // their targets, after the raise.
        for (int32_t i = 0; i < event->m_Calls->m_Snapshots->get_Count(); ++i)
            EXPECT_EQ(event->m_Calls->m_Snapshots->get_Item(i)->get_Count(), 0);
    });
}

TEST_F(ScriptEventTest, StoredListenersBuildByTargetStateAndMode)
{
    // Two listeners are destroyed at different times: "gone" before the first raise builds the
    // calls, "later" after it. The first is left out and the second is still called.
    Ref<Listener> gone = NewListener("gone");
    Ref<Listener> later = NewListener("later");
    Ref<Listener> x = NewListener("x");
    Ref<Event<float>> event;
    Script([&] {
        event = Durnex::New<Event<float>>();
        Stored(*event, gone, "A", 1);
        Stored(*event, later, "A", 1);
        Stored(*event, x, "A", 1, 0);                    // off
        // State 1 counts as on, and B is a private method, so this entry checks both at once.
        Stored(*event, x, "B", 1, 1);                    // on
        Stored(*event, x, "A", 7);                       // unknown mode
        Stored(*event, x, "A", -1);                      // unknown mode
        // Uses the 9.0F given to Raise, while the mode 4 entry for the same method further down
        // uses its stored 3.0F. The log shows "float 9" and "float 3" from one raise.
        Stored(*event, x, "OnFloat", 0);                 // the event's own argument
        Stored(*event, x, "OnInt", 3)->m_Arguments->m_IntArgument = 42;
        // A listener whose method can't be matched yields no call and no exception, and the
        // listeners stored after it are still built.
        Stored(*event, x, "OnObject", 3);                // System.Object is no int32
        Stored(*event, x, "Hidden", 1);                  // a base class's private method
        Stored(*event, x, "OnString", 5)->m_Arguments->m_StringArgument = S("stored");
        Stored(*event, x, "OnBool", 6)->m_Arguments->m_BoolArgument = true;
        Stored(*event, x, "OnFloat", 4)->m_Arguments->m_FloatArgument = 3.0F;
        Stored(*event, x, "", 1);                        // no method name
        // Happens before the first Raise, and so before the calls are built.
        E::Object::DestroyImmediate(Ref<E::Object>(gone.Get()), false);
        event->Raise(9.0F);
    });
    // Fourteen listeners are stored and eight are called. The destroyed target, the one turned
    // off, the two unknown modes, the OnObject mismatch and the empty method name drop out, and
    // the rest keep their stored order.
    EXPECT_EQ(s_Calls, (Strings{"later:A", "x:B", "x:float 9", "x:int 42", "x:Hidden", "x:string stored", "x:bool true",
                                "x:float 3"}));
    // A target destroyed after the build is still called: the call holds its reference.
    s_Calls.clear();
    Script([&] {
        E::Object::DestroyImmediate(Ref<E::Object>(later.Get()), false);
        event->Raise(1.0F);
    });
    // Still eight, because the second raise uses the calls built by the first and does not look at
    // the targets' state again.
    EXPECT_EQ(s_Calls.size(), 8u);
    EXPECT_EQ(s_Calls.front(), "later:A");
}

TEST_F(ScriptEventTest, ObjectArgumentsFollowTheStoredTypeName)
{
    Ref<Listener> x = NewListener("x");
    Ref<Marker> marker;
    Ref<Pinger> pinger;
    Ref<E::ScriptEvent> event;
    Script([&] {
        marker = Durnex::New<E::GameObject>(S("m"))->AddComponent<Marker>();
        pinger = Durnex::New<E::GameObject>(S("p"))->AddComponent<Pinger>();
        event = Durnex::New<E::ScriptEvent>();
        // Stores a mode 2 listener. The type name, not the class of the value, selects the
        // parameter type for the method lookup; the value is checked against that type afterwards.
        auto stored = [&](const char* method, const char* typeName, E::Object* value) {
            Ref<E::SerializedListener> listener = Stored(*event, x, method, 2);
            listener->m_Arguments->m_ObjectArgumentAssemblyTypeName = typeName != nullptr ? S(typeName) : Ref<System::String>();
            listener->m_Arguments->m_ObjectArgument = Ref<E::Object>(value);
        };
        stored("OnEngineObject", "", marker.Get());                  // empty: OrvelEngine.Object
        stored("OnEngineObject", "Nowhere.Missing", marker.Get());   // unresolvable: the same
        stored("OnMarker", "Marker", marker.Get());                  // a game class by its plain name
        // The lookup finds OnMarker through the type name. The stored object is alive but of
        // another class, so the method is still called, with null in its place.
        stored("OnMarker", "Marker", pinger.Get());                  // another class passes null
        stored("OnEngineObject", "OrvelEngine.Object", nullptr);     // the engine's assembly is assumed
        stored("OnEngineObject",
               "OrvelEngine.Object, OrvelEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", pinger.Get());
        // An empty name stands for OrvelEngine.Object, and OnMarker wants the narrower Marker. No
        // call is built, so seven stored listeners give six calls.
        stored("OnMarker", "", marker.Get());                        // no OnMarker(OrvelEngine.Object)
        event->Raise();
    });
    EXPECT_EQ(s_Calls, (Strings{"x:engine object set", "x:engine object set", "x:marker set", "x:marker null",
                                "x:engine object null", "x:engine object set"}));

    // Each call is a FixedArgumentListenerCall over the stored class, made
    // while the program runs, holding a listener delegate over that class.
    auto describe = [](System::Object* object) {
        // TypeName returns a buffer that the caller must release, so the text is copied before
        // Free. A null name becomes an empty string.
        char* name = Durnex::TypeName(Durnex::ClassType(Durnex::ObjectClass(object)));
        std::string text = name != nullptr ? name : "";
        Durnex::Free(name);
        return text;
    };
    // An ASSERT, because the loop below reads six items by index and can't go on with fewer.
    ASSERT_EQ(PersistentCallCount(*event), 6);
    std::vector<std::string> classes;
    for (int32_t i = 0; i < 6; ++i)
    {
        System::Object* call = event->m_Calls->m_PersistentCalls->get_Item(i).Get();
        // One C++ type over SharedArgument is used to reach m_Delegate in each of the calls,
        // whatever argument class the runtime gave them. The cast is not checked at run time; it
        // fits because all listeners of this event were stored with mode 2.
        auto* fixed = static_cast<E::FixedArgumentListenerCall<E::Detail::SharedArgument>*>(call);
        classes.push_back(describe(call) + " / " + describe(fixed->m_Delegate.Get()));
    }
    const std::string objectCall = "OrvelEngine.FixedArgumentListenerCall`1<OrvelEngine.Object> / OrvelEngine.ListenerAction`1<OrvelEngine.Object>";
    const std::string markerCall = "OrvelEngine.FixedArgumentListenerCall`1<Marker> / OrvelEngine.ListenerAction`1<Marker>";
    EXPECT_EQ(classes, (Strings{objectCall, objectCall, markerCall, markerCall, objectCall, objectCall}));
    // Item 2 is the first Marker call. Its parent must also be the generic form over Marker, so
    // the type argument has to carry through to the base class.
    Durnex::Class* made = Durnex::ObjectClass(event->m_Calls->m_PersistentCalls->get_Item(2).Get());
    EXPECT_STREQ(Durnex::ClassName(Durnex::ClassParent(made)), "DelegateListenerCall`1");
    EXPECT_EQ(Durnex::GenericArgument(Durnex::ClassParent(made), 0), Durnex::ClassOf<Marker>());
    // Compares class pointers, not names: items 2 and 3 must share one class object, so a second
    // class of the same name would fail here.
    EXPECT_EQ(Durnex::ObjectClass(event->m_Calls->m_PersistentCalls->get_Item(3).Get()), made) << "made once";
}

// Stored values that are null or destroyed objects reach the method as they
// are; a destroyed object of a class outside the parameter's fails the build.
TEST_F(ScriptEventTest, NullAndDestroyedStoredValuesPassAsStored)
{
    Ref<Listener> x = NewListener("x");
    Ref<Marker> marker;
    Ref<Pinger> pinger;
    Ref<E::ScriptEvent> event;
    Script([&] {
        marker = Durnex::New<E::GameObject>(S("m"))->AddComponent<Marker>();
        pinger = Durnex::New<E::GameObject>(S("p"))->AddComponent<Pinger>();
        event = Durnex::New<E::ScriptEvent>();
        // The argument's string is left unset, so null itself reaches OnString and is logged as
        // "string null", not as an empty text.
        Stored(*event, x, "OnString", 5);                                          // no string stored
        // The type name is set and the object is not. The name alone is enough to find OnMarker,
        // which then receives null.
        Stored(*event, x, "OnMarker", 2)->m_Arguments->m_ObjectArgumentAssemblyTypeName = S("Marker");
        Ref<E::SerializedListener> destroyed = Stored(*event, x, "OnMarker", 2);
        destroyed->m_Arguments->m_ObjectArgumentAssemblyTypeName = S("Marker");
        destroyed->m_Arguments->m_ObjectArgument = Ref<E::Object>(marker.Get());
        // The marker is destroyed after it was stored but before the raise builds the calls. Its
        // reference is still non-null and its class still fits, so it is passed on and logged as
        // "marker set".
        E::Object::DestroyImmediate(Ref<E::Object>(marker.Get()), false);
        event->Raise();
    });
    EXPECT_EQ(s_Calls, (Strings{"x:string null", "x:marker null", "x:marker set"}));

    s_Calls.clear();
    Ref<E::ScriptEvent> mismatched;
    Script([&] {
        mismatched = Durnex::New<E::ScriptEvent>();
        // This listener is valid and stored first, yet the log stays empty: the calls are built
        // before any of them runs, so a failed build stops the whole raise.
        Stored(*mismatched, x, "A", 1);
        Ref<E::SerializedListener> listener = Stored(*mismatched, x, "OnMarker", 2);
        listener->m_Arguments->m_ObjectArgumentAssemblyTypeName = S("Marker");
        listener->m_Arguments->m_ObjectArgument = Ref<E::Object>(pinger.Get());
        // Destroying the pinger makes the difference. A live object of the wrong class is replaced
        // by null, as the test above shows, while a destroyed one makes the raise throw.
        E::Object::DestroyImmediate(Ref<E::Object>(pinger.Get()), false);
    });
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { mismatched->Raise(); })), "System.ArgumentException");
    EXPECT_EQ(s_Calls, (Strings{}));
}

TEST_F(ScriptEventTest, RemovingTakesEveryRuntimeCallOfTheTargetAndMethodButNoStoredOne)
{
    Ref<Listener> x = NewListener("x");
    Ref<Listener> y = NewListener("y");
    Script([&] {
        Ref<Event<float>> event = Durnex::New<Event<float>>();
        Stored(*event, x, "OnFloat", 0);
        event->AddAction(Action1<&Listener::OnFloat, float>(x));
        event->AddAction(Action1<&Listener::OnFloat, float>(y));
        event->AddAction(Action1<&Listener::OnFloat, float>(x));
        // The delegate is a new one with the same target and method. It takes out both run-time
        // calls on x, while y's call and the stored listener on x stay.
        event->RemoveAction(Action1<&Listener::OnFloat, float>(x));
        event->Raise(5.0F);
    });
    EXPECT_EQ(s_Calls, (Strings{"x:float 5", "y:float 5"}));

    // A null action is taken, and fails the raise that reaches it.
    s_Calls.clear();
    Ref<Event<float>> event;
    Script([&] {
        event = Durnex::New<Event<float>>();
        event->AddAction(Action1<&Listener::OnFloat, float>(x));
        // Adding null does not throw. The raise calls x, fails on the null entry and does not get
        // to y, so "x:float 2" is the one entry logged.
        event->AddAction(Ref<E::ListenerAction<float>>());
        event->AddAction(Action1<&Listener::OnFloat, float>(y));
    });
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { event->Raise(2.0F); })), "System.NullReferenceException");
    EXPECT_EQ(s_Calls, (Strings{"x:float 2"}));
    // Removing differs from adding: a null action fails at once, in RemoveAction itself.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { event->RemoveAction(Ref<E::ListenerAction<float>>()); })), "System.NullReferenceException");
}

TEST_F(ScriptEventTest, WrongArgumentsAndFailingListenersEndTheRaise)
{
    Ref<Listener> x = NewListener("x");
    Ref<Event<float>> event;
    Script([&] {
        event = Durnex::New<Event<float>>();
        event->AddAction(Action1<&Listener::OnFloat, float>(x));
        event->AddAction(Action1<&Listener::OnFloat, float>(x));
    });
    // Wrong count, then wrong type: the first call raises, the second never runs.
    Ref<E::ObjectArray> two = E::ObjectArray::New(2);
    // InvokeWithArguments takes an untyped array, so the number and types of the arguments are
    // checked at run time. Two elements do not fit an event of one float.
    System::Exception* count = RaisedBy([&] { event->InvokeWithArguments(two); });
    EXPECT_EQ(ClassNameOf(count), "System.ArgumentException");
    Ref<E::ObjectArray> text = E::ObjectArray::New(1);
    (*text)[0] = S("seven");
    System::Exception* type = RaisedBy([&] { event->InvokeWithArguments(text); });
    EXPECT_EQ(ClassNameOf(type), "System.ArgumentException");
    const std::string message = MessageOf(type);
    // The message has to name both the type that was given, String, and the one that was wanted,
    // Single.
    EXPECT_NE(message.find("System.String"), std::string::npos) << message;
    EXPECT_NE(message.find("System.Single"), std::string::npos) << message;
    // A null argument for a value parameter passes the check and fails the conversion.
    Ref<E::ObjectArray> none = E::ObjectArray::New(1);
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { event->InvokeWithArguments(none); })), "System.NullReferenceException");
    // A null array fails with the same exception class as a null element.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { event->InvokeWithArguments(Ref<E::ObjectArray>()); })), "System.NullReferenceException");
    // Covers all four attempts above: wrong count, wrong type, null element and null array. None
    // of them reached a listener.
    EXPECT_TRUE(s_Calls.empty());

    // A listener's exception passes out unchanged; the snapshot is left empty.
    Ref<E::ScriptEvent> failing;
    Script([&] {
        failing = Durnex::New<E::ScriptEvent>();
        // Fail is stored ahead of A, so a raise that went on after the exception would log "x:A"
        // as well.
        Stored(*failing, x, "Fail", 1);
        Stored(*failing, x, "A", 1);
    });
    // The class is the one that Fail throws, so the exception was not wapped in another on its way
    // through the raise.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { failing->Raise(); })), "System.InvalidOperationException");
    EXPECT_EQ(s_Calls, (Strings{"x:Fail"}));
    // The depth and the snapshot must be restored on the exception path too, or the next raise
    // would start one level too deep with old calls in the list.
    EXPECT_EQ(failing->m_Calls->m_RaiseDepth, 0);
    EXPECT_EQ(failing->m_Calls->m_Snapshots->get_Item(0)->get_Count(), 0);

    // The checks of the calls' own constructors.
    System::Exception* target = RaisedBy([&] { Durnex::New<E::DelegateListenerCall<>>(Ref<System::Object>(), nullptr); });
    EXPECT_EQ(ClassNameOf(target), "System.ArgumentNullException");
    EXPECT_NE(MessageOf(target).find("target"), std::string::npos) << MessageOf(target);
    // ArgumentNullException derives from ArgumentException, which holds the parameter's name, so
    // the cast to the base class is enough.
    EXPECT_EQ(Durnex::StringToUtf8(static_cast<System::ArgumentException*>(target)->get_ParamName()), "target");
    System::Exception* method = RaisedBy([&] { Durnex::New<E::DelegateListenerCall<>>(Ref<System::Object>(x.Get()), nullptr); });
    EXPECT_EQ(ClassNameOf(method), "System.ArgumentNullException");
    EXPECT_EQ(Durnex::StringToUtf8(static_cast<System::ArgumentException*>(method)->get_ParamName()), "method");
}

TEST_F(ScriptEventTest, StoredListenersAreBuiltOnceUntilTheNextRead)
{
    Ref<Listener> x = NewListener("x");
    Script([&] {
        Ref<E::ScriptEvent> event = Durnex::New<E::ScriptEvent>();
        // A new event starts out dirty, which is what makes its first raise build the stored
        // listeners.
        EXPECT_TRUE(event->m_CallsDirty);
        // The returned record is the one held by the event, so the later change of its method name
        // edits the event's stored data.
        Ref<E::SerializedListener> stored = Stored(*event, x, "A", 1);
        event->AddAction(Action<&Listener::B>(x));
        event->Raise();
        EXPECT_FALSE(event->m_CallsDirty);
        // Edits wait for the next read.
        stored->m_MethodName = S("Hidden");
        // The record now says "Hidden", but the built call still points at A, so this raise logs
        // "x:A" once more.
        event->Raise();
        // Called directly to act as the end of a read: it marks the event dirty and drops the
        // built calls.
        event->OnAfterDeserialize();
        EXPECT_TRUE(event->m_CallsDirty);
        EXPECT_EQ(PersistentCallCount(*event), 0) << "dropped at once";
        // Builds from the edited record, so Hidden is called in place of A. The run-time listener
        // B was not part of the drop and is called in all three raises.
        event->Raise();
        EXPECT_EQ(PersistentCallCount(*event), 1);
    });
    EXPECT_EQ(s_Calls, (Strings{"x:A", "x:B", "x:A", "x:B", "x:Hidden", "x:B"}));
}

TEST_F(ScriptEventTest, TheGenericFormsCarryTheirArguments)
{
    Ref<Listener> x = NewListener("x");
    Script([&] {
        Ref<Event<E::Color>> color = Durnex::New<Event<E::Color>>();
        Stored(*color, x, "OnColor", 0);
        // The same method is both stored and added, so the one raise below logs "x:color 5" twice,
        // once through each kind of call.
        color->AddAction(Action1<&Listener::OnColor, E::Color>(x));
        color->Raise(E::Color{0.0F, 0.5F, 0.0F, 1.0F});
        Ref<Event<E::Vector2>> vector = Durnex::New<Event<E::Vector2>>();
        Stored(*vector, x, "OnVector2", 0);
        vector->Raise(E::Vector2{1.0F, 8.0F});
        Ref<Event<bool>> flag = Durnex::New<Event<bool>>();
        Stored(*flag, x, "OnBool", 0);
        flag->Raise(true);
        Ref<Event<int32_t>> number = Durnex::New<Event<int32_t>>();
        Stored(*number, x, "OnInt", 0);
        number->Raise(12);
        Ref<Event<Ref<System::String>>> text = Durnex::New<Event<Ref<System::String>>>();
        Stored(*text, x, "OnString", 0);
        text->Raise(S("hello"));
        Ref<Event<Ref<System::String>, Ref<System::String>>> pair = Durnex::New<Event<Ref<System::String>, Ref<System::String>>>();
        Stored(*pair, x, "OnPair", 0);
        pair->Raise(S("l"), S("r"));
        Ref<Event<Ref<System::String>, Ref<System::String>, Ref<System::String>>> three =
            Durnex::New<Event<Ref<System::String>, Ref<System::String>, Ref<System::String>>>();
        Stored(*three, x, "OnThree", 0);
        // OnPair takes two strings and the event passes three, so no call is built for it and the
        // raise logs just "x:three abc".
        Stored(*three, x, "OnPair", 0); // not of the event's three arguments
        three->Raise(S("a"), S("b"), S("c"));
        typedef Event<Ref<System::String>, Ref<System::String>, Ref<System::String>, Ref<System::String>> Four;
        Ref<Four> four = Durnex::New<Four>();
        Stored(*four, x, "OnFour", 0);
        four->Raise(S("1"), S("2"), S("3"), S("4"));
    });
    EXPECT_EQ(s_Calls, (Strings{"x:color 5", "x:color 5", "x:vector 8", "x:bool true", "x:int 12", "x:string hello", "x:pair l r",
                                "x:three abc", "x:four 1234"}));
    // The listener delegate types are the engine's own.
    auto nameOf = [](Durnex::Class* klass) {
        // The returned name is released with Free after it was copied. A null name reads "(none)",
        // so it shows clearly in a failed comparison.
        char* name = Durnex::TypeName(Durnex::ClassType(klass));
        std::string text = name != nullptr ? name : "(none)";
        Durnex::Free(name);
        return text;
    };
    // Inside this test the typedef hides the Text function of this namespace, so the name can't be
    // used to format objects here.
    typedef Ref<System::String> Text;
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<>>()), "OrvelEngine.ListenerAction");
    // The number after the backtick counts the type arguments, and value types go by their runtime
    // names: float is System.Single.
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<float>>()), "OrvelEngine.ListenerAction`1<System.Single>");
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<int32_t>>()), "OrvelEngine.ListenerAction`1<System.Int32>");
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<bool>>()), "OrvelEngine.ListenerAction`1<System.Boolean>");
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<E::Color>>()), "OrvelEngine.ListenerAction`1<OrvelEngine.Color>");
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<E::Vector2>>()), "OrvelEngine.ListenerAction`1<OrvelEngine.Vector2>");
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<Text>>()), "OrvelEngine.ListenerAction`1<System.String>");
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<Text, Text>>()), "OrvelEngine.ListenerAction`2<System.String,System.String>");
    // Compares the first 29 characters, which run through the "<" after the backtick and the 4.
    // The four argument names behind it are not checked.
    EXPECT_EQ(nameOf(Durnex::ClassOf<E::ListenerAction<Text, Text, Text, Text>>()).substr(0, 29), "OrvelEngine.ListenerAction`4<");
    // The delegate classes must derive from System.MulticastDelegate, the base that .NET delegate
    // types have.
    EXPECT_TRUE(Durnex::ClassDerivesFrom(Durnex::ClassOf<E::ListenerAction<float>>(), Durnex::ClassOf<System::MulticastDelegate>()));
    Script([&] {
        Ref<E::ScriptEvent> event = Durnex::New<E::ScriptEvent>();
        EXPECT_EQ(Durnex::StringToUtf8(event->ToString()), "OrvelEngine.ScriptEvent OrvelEngine.ScriptEvent");
        const std::string typeName = Durnex::StringToUtf8(event->m_TypeName);
        EXPECT_EQ(typeName, "OrvelEngine.ScriptEvent, OrvelEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
        // The stored name must lead back to the same class when it is looked up, since it is kept
        // as text.
        EXPECT_EQ(Durnex::FindClassByName(typeName.c_str()), Durnex::ClassOf<E::ScriptEvent>());
        // A generic form names its type arguments after the root's text.
        const std::string generic = Durnex::StringToUtf8(Durnex::New<Event<float>>()->ToString());
        // Cuts the text after its first space and compares the rest, because the part before it is
        // the root's own text.
        EXPECT_EQ(generic.substr(generic.find(' ') + 1), "OrvelEngine.ScriptEvent`1<System.Single>");
    });
}

TEST_F(ScriptEventTest, AfterTheBuildARaiseAllocatesOnlyBoxesThatACallMayKeep)
{
    Ref<Listener> x = NewListener("x");
    Ref<Listener> y = NewListener("y");
    Script([&] {
        Ref<Event<float>> event = Durnex::New<Event<float>>();
        Stored(*event, x, "OnFloat", 0);
        // Mode 4 passes the stored float, which is not set here, so this listener does not follow
        // the raise's value.
        Stored(*event, y, "OnFloat", 4);
        event->AddAction(Action1<&Listener::OnFloat, float>(x));
        event->AddAction(Action1<&Listener::OnFloat, float>(y));
        Ref<Event<Ref<System::String>>> text = Durnex::New<Event<Ref<System::String>>>();
        Stored(*text, x, "OnString", 0);
        text->AddAction(Action1<&Listener::OnString, Ref<System::String>>(y));
        Ref<System::String> word = S("w");
        // The first raise of each event builds its calls and may allocate, so both are raised once
        // before the count is taken.
        event->Raise(1.0F);
        text->Raise(word);
        s_Calls.clear();
        const int64_t before = Durnex::AllocationCount();
        for (int i = 0; i < 10; ++i)
            event->Raise(static_cast<float>(i));
        // The engine's own calls keep no argument: the box of the first raise
        // takes the values of the later ones.
        EXPECT_EQ(Durnex::AllocationCount() - before, 0);
        // Ten raises with four calls each, two stored and two added: 10 * 4 = 40.
        EXPECT_EQ(s_Calls.size(), 40u);
        // The last two entries come from the added listeners and must show 9, the value of the
        // last raise. A reused box that was not refilled would still show an older number.
        EXPECT_EQ(s_Calls.back(), "y:float 9");
        EXPECT_EQ(s_Calls[s_Calls.size() - 2], "x:float 9");
        const int64_t beforeText = Durnex::AllocationCount();
        // A string is already a reference, so it needs no box, and these raises must not allocate
        // at all.
        for (int i = 0; i < 10; ++i)
            text->Raise(word);
        EXPECT_EQ(Durnex::AllocationCount() - beforeText, 0);

        // A call of script code's own may keep what it is given: every raise
        // boxes anew, and each kept box holds its raise's value.
        Ref<KeepingCall> keeper = Durnex::New<KeepingCall>();
        // The list is set before the call joins the event, because the call adds to it on its
        // first raise.
        keeper->kept = Durnex::New<System::Collections::Generic::List<Ref<System::Object>>>();
        event->AddRuntimeListener(keeper);
        event->Raise(0.0F); // the box the earlier raises shared is not given away
        // Taken after the raise with 0, so whatever that raise allocated, such as the list's first
        // storage, stays out of the count.
        const int64_t beforeKept = Durnex::AllocationCount();
        for (int i = 1; i <= 3; ++i)
            event->Raise(static_cast<float>(i));
        // The count must be exactly the three boxes. With these raises the list holds four items;
        // further ones could make it grow, and that allocation would be counted as well.
        EXPECT_EQ(Durnex::AllocationCount() - beforeKept, 3) << "one box per raise";
        ASSERT_EQ(keeper->kept->get_Count(), 4);
        // Item i must still hold i. If the raises shared one box, all four entries would show the
        // last value, 3.
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Durnex::Unbox<float>(keeper->kept->get_Item(i)), static_cast<float>(i)) << i;
    });
}

TEST_F(ScriptEventTest, StoredListenersRoundTripThroughTheComponentsFieldsAndAreRebuiltAfterReading)
{
    Ref<Listener> x = NewListener("x");
    Ref<Listener> y = NewListener("y");
    Ref<EventHolder> source;
    Ref<EventHolder> copy;
    Script([&] {
        source = Durnex::New<E::GameObject>(S("source"))->AddComponent<EventHolder>();
        copy = Durnex::New<E::GameObject>(S("copy"))->AddComponent<EventHolder>();
        source->onUse = Durnex::New<E::ScriptEvent>();
        copy->onUse = Durnex::New<E::ScriptEvent>();
        // Mode 3 uses the int alone. The other argument fields are filled too, and the loop below
        // compares each of them, so values that the mode does not use must also survive the trip.
        Ref<E::SerializedListener> first = Stored(*source->onUse, x, "OnInt", 3, 1);
        first->m_Arguments->m_IntArgument = -5;
        first->m_Arguments->m_FloatArgument = 2.5F;
        first->m_Arguments->m_StringArgument = S("kept");
        first->m_Arguments->m_BoolArgument = true;
        first->m_Arguments->m_ObjectArgument = Ref<E::Object>(y.Get());
        first->m_Arguments->m_ObjectArgumentAssemblyTypeName = S("Listener");
        Stored(*source->onUse, y, "A", 1);
        // The copy has built calls of its own before it reads.
        Stored(*copy->onUse, y, "B", 1);
        // Builds the copy's calls and leaves it no longer dirty. The checks after the read can
        // then show that these calls are dropped.
        copy->onUse->Raise();
    });
    ASSERT_EQ(s_Calls, (Strings{"y:B"}));
    s_Calls.clear();

    // Native gives the engine's object behind the script component. The component is written as a
    // whole, and the event travels as one of its fields.
    const std::vector<uint8_t> bytes = WriteObject(*Native(Ref<E::Object>(source.Get())));
    ReadObject(bytes, *Native(Ref<E::Object>(copy.Get())));

    Ref<E::SerializedListenerList> written = source->onUse->m_PersistentCalls->m_Calls;
    Ref<E::SerializedListenerList> read = copy->onUse->m_PersistentCalls->m_Calls;
    ASSERT_EQ(read->get_Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        E::SerializedListener& a = *written->get_Item(i).Get();
        E::SerializedListener& b = *read->get_Item(i).Get();
        // Source and copy live side by side in one process, so a target that was read must be the
        // very same object, not an equal one.
        EXPECT_EQ(a.m_Target.Get(), b.m_Target.Get()) << i;
        EXPECT_EQ(Durnex::StringToUtf8(a.m_MethodName), Durnex::StringToUtf8(b.m_MethodName)) << i;
        EXPECT_EQ(a.m_Mode, b.m_Mode) << i;
        EXPECT_EQ(a.m_CallState, b.m_CallState) << i;
        EXPECT_EQ(a.m_Arguments->m_IntArgument, b.m_Arguments->m_IntArgument) << i;
        EXPECT_EQ(a.m_Arguments->m_FloatArgument, b.m_Arguments->m_FloatArgument) << i;
        // Compared through the Stored overload for texts, because a null string comes back as an
        // empty one.
        EXPECT_EQ(Stored(a.m_Arguments->m_StringArgument), Stored(b.m_Arguments->m_StringArgument)) << i;
        EXPECT_EQ(a.m_Arguments->m_BoolArgument, b.m_Arguments->m_BoolArgument) << i;
        EXPECT_EQ(a.m_Arguments->m_ObjectArgument.Get(), b.m_Arguments->m_ObjectArgument.Get()) << i;
        EXPECT_EQ(Stored(a.m_Arguments->m_ObjectArgumentAssemblyTypeName), Stored(b.m_Arguments->m_ObjectArgumentAssemblyTypeName))
            << i;
    }
    // Reading dropped the calls built before and marked the event dirty.
    EXPECT_TRUE(copy->onUse->m_CallsDirty);
    // The call to B that was built before is gone. The raise below logs "x:int -5" and "y:A"
    // without "y:B", so the read replaced the stored listeners and did not add to them.
    EXPECT_EQ(PersistentCallCount(*copy->onUse), 0);
    Script([&] { copy->onUse->Raise(); });
    EXPECT_EQ(s_Calls, (Strings{"x:int -5", "y:A"}));

    // A component without an event yet gets one made by its constructor.
    s_Calls.clear();
    Ref<EventHolder> fresh;
    Script([&] { fresh = Durnex::New<E::GameObject>(S("fresh"))->AddComponent<EventHolder>(); });
    // Makes sure that the field is null beforehand; otherwise the check after the read would prove
    // nothing.
    ASSERT_EQ(fresh->onUse.Get(), nullptr);
    ReadObject(bytes, *Native(Ref<E::Object>(fresh.Get())));
    ASSERT_NE(fresh->onUse.Get(), nullptr);
    // The event made during the read has to work like one made by script code: it builds its calls
    // on this first raise.
    Script([&] { fresh->onUse->Raise(); });
    EXPECT_EQ(s_Calls, (Strings{"x:int -5", "y:A"}));
}

namespace
{
// Scenes written as data files and loaded back through the PersistentManager
// and the awake queue, as the player loads a level.
class ScriptEventSceneFileTest : public ScriptEventTest
{
protected:
    void SetUp() override
    {
        ScriptEventTest::SetUp();
        // An ASSERT that fails in the base's SetUp leaves that function alone, so without this
        // check the code below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        // Script assets of the test's image resolve through the manager.
        m_Manager->GetAssemblyNames().push_back("EventScripts.dll");
        m_Manager->AwakeAfterLoad(kAwakeFromCode);
        m_Log.reset(); // waking installs the manager's log hook again
        m_Log.emplace();
        SetBaseDirectory(m_Folder.Path());
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
    }
    void TearDown() override
    {
        // Takes down in the reverse order of SetUp: the persistent manager, then the base
        // directory, and the base fixture last.
        DestroyPersistentManager();
        ClearBaseDirectory();
        // Memory of the engine's allocators goes back before they do.
        std::vector<InstanceID>().swap(m_Loaded);
        ScriptEventTest::TearDown();
    }

    // A game object with a script component of the test image's class; its
    // script instance.
    template<class T>
    static T* AddScript(SceneFileBuilder& scene, const char* name, const char* className)
    {
        GameObject& gameObject = scene.MakeGameObject(name, Vector3f(0, 0, 0), false);
        // The class comes from the image by name and the result is cast to T, so className must be
        // the name that T was registered under.
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage("EventScripts.dll"), "", className);
        EXPECT_NE(klass, nullptr) << className;
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        scene.Keep(*script);
        scene.Add(*script);
        auto& behaviour = scene.AddComponent<::DurnexBehaviour>(gameObject);
        // The behaviour refers to its script by instance id, so the asset has to exist before this
        // line. GetInstance below then gives the script object.
        behaviour.SetScript(script->GetInstanceID());
        gameObject.SetActiveFlagInternal(true);
        return static_cast<T*>(static_cast<System::Object*>(behaviour.GetInstance()));
    }

    // Written, then every object of the file loaded by its id, as assets
    // and prefabs are: the objects stay tied to the file.
    void WriteAndLoad(SceneFileBuilder& scene, const char* fileName)
    {
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
        PersistentManager* files = PersistentManagerInstance();
        std::vector<PersistentObjectLoader::LoadableObject> objects;
        // The file is asked what it holds, so the test needs no fixed ids. Each local id is turned
        // into an instance id before anything is loaded.
        ASSERT_TRUE(files->ListLoadableObjects(fileName, objects));
        // The script assets first, so the components find their classes.
        for (bool scripts : {true, false})
            for (const auto& object : objects)
                if ((object.classId == DurnexScript::kClassID) == scripts)
                    m_Loaded.push_back(files->InstanceIdFromPathAndPathId(std::string(fileName), object.localId));
        // Loads in the order in which m_Loaded was filled. The ids stay in the list, and
        // LoadedScript searches them later.
        for (InstanceID id : m_Loaded)
            ASSERT_NE(files->LoadObject(id), nullptr) << id;
    }

    // The loaded script instance of class T (the first one).
    template<class T>
    T* LoadedScript()
    {
        // Goes through the loaded ids and skips objects that are not script components or have no
        // instance.
        for (InstanceID id : m_Loaded)
        {
            auto* behaviour = dynamic_cast<::DurnexBehaviour*>(FindLiveObject(id));
            if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
                continue;
            auto* instance = static_cast<System::Object*>(behaviour->GetInstance());
            // Asks for exactly T; an instance of a class derived from T is passed over.
            if (Durnex::ObjectClass(instance) == Durnex::ClassOf<T>())
                return static_cast<T*>(instance);
        }
        return nullptr;
    }

    // A stored listener's record as plain values, its target by label.
    struct Record
    {
        // A label instead of a reference, because loading makes new objects: the target read from
        // the file is not the object that was written.
        std::string target;
        std::string method;
        int32_t mode;
        int32_t callState;
        std::string object;
        std::string typeName;
        int32_t intArgument;
        // Compared exactly. The 2.5F used by the test has an exact binary form, so it comes back
        // unchanged.
        float floatArgument;
        std::string stringArgument;
        bool boolArgument;
        // The defaulted comparison covers each member, so a field added to Record is compared
        // without further code, as long as Records fills it.
        bool operator==(const Record&) const = default;
    };
    static std::string LabelOf(E::Object* object)
    {
        // Gives a label for a Listener, "other" for an object of another class and "null" for
        // none, so a lost reference and a wrong one can be told apart.
        auto* listener = Durnex::As<Listener>(Ref<System::Object>(object)).Get();
        return listener != nullptr ? listener->Label() : (object != nullptr ? "other" : "null");
    }
    // Copies the stored listeners into plain values in list order. The result does not depend on
    // the event or its targets, so it can be compared after the written scene is gone.
    static std::vector<Record> Records(E::ScriptEventBase& event)
    {
        std::vector<Record> records;
        Ref<E::SerializedListenerList> list = event.m_PersistentCalls->m_Calls;
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            E::SerializedListener& l = *list->get_Item(i).Get();
            E::ListenerArgument& a = *l.m_Arguments.Get();
            // The values must be in the order of Record's members, since the braces fill them by
            // position.
            records.push_back({LabelOf(l.m_Target.Get()), Stored(l.m_MethodName), l.m_Mode, l.m_CallState,
                               LabelOf(a.m_ObjectArgument.Get()), Stored(a.m_ObjectArgumentAssemblyTypeName), a.m_IntArgument,
                               a.m_FloatArgument, Stored(a.m_StringArgument), a.m_BoolArgument});
        }
        return records;
    }

    TestSupport::TempDirectory m_Folder{"script-events"};
    std::vector<InstanceID> m_Loaded;
};
} // namespace

TEST_F(ScriptEventSceneFileTest, StoredListenersOfAComponentsEventLoadFromASceneFileAndAreRebuiltAfterEachRead)
{
    // Declared outside the block so that it outlives the scene builder and can be compared with
    // what is loaded.
    std::vector<Record> written;
    {
        SceneFileBuilder scene;
        Listener* x = AddScript<Listener>(scene, "x", "Listener");
        Listener* y = AddScript<Listener>(scene, "y", "Listener");
        EventHolder* holder = AddScript<EventHolder>(scene, "holder", "EventHolder");
        ASSERT_TRUE(x != nullptr && y != nullptr && holder != nullptr);
        Script([&] {
            x->label = S("x");
            y->label = S("y");
            holder->onUse = Durnex::New<E::ScriptEvent>();
            Ref<E::SerializedListener> first = Stored(*holder->onUse, Ref<Listener>(x), "OnInt", 3, 1);
            E::ListenerArgument& arguments = *first->m_Arguments.Get();
            arguments.m_IntArgument = -5;
            arguments.m_FloatArgument = 2.5F;
            arguments.m_StringArgument = S("kept");
            arguments.m_BoolArgument = true;
            arguments.m_ObjectArgument = Ref<E::Object>(y);
            arguments.m_ObjectArgumentAssemblyTypeName = S("Listener");
            Stored(*holder->onUse, Ref<Listener>(y), "A", 1);
            // A stale name: reading stores the event's own again.
            holder->onUse->m_TypeName = S("stale");
        });
        // Taken before the file is written, and without the event's type name, which the test
        // makes stale and checks on its own.
        written = Records(*holder->onUse);
        // WriteAndLoad uses ASSERTs of its own, which leave that function and not the test. This
        // macro makes the test stop too.
        ASSERT_NO_FATAL_FAILURE(WriteAndLoad(scene, "events.level"));
    }
    EventHolder* holder = LoadedScript<EventHolder>();
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->onUse.Get(), nullptr);
    // A plain reference to the loaded event, used for the rest of the test. It stays right as long
    // as the component keeps this same event object.
    E::ScriptEvent& event = *holder->onUse.Get();
    EXPECT_EQ(Records(event), written);
    EXPECT_EQ(Stored(event.m_TypeName), "OrvelEngine.ScriptEvent, OrvelEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_TRUE(event.m_CallsDirty);
    // Loading fills in the records but builds no calls; the first raise does that.
    EXPECT_EQ(PersistentCallCount(event), 0);

    Script([&] { event.Raise(); });
    EXPECT_EQ(s_Calls, (Strings{"x:int -5", "y:A"}));
    EXPECT_FALSE(event.m_CallsDirty);
    EXPECT_EQ(PersistentCallCount(event), 2);

    // Reading the component again from its file drops the built calls (the
    // runtime ones stay) and the next raise builds them once more.
    Ref<Listener> x(Durnex::As<Listener>(Ref<System::Object>(event.m_PersistentCalls->m_Calls->get_Item(0)->m_Target.Get())));
    // The listener is taken from the loaded event's own first target, because the x made with the
    // scene was a different object.
    ASSERT_NE(x.Get(), nullptr);
    // Adds a run-time call, which is not part of the file. It is there to show what a second read
    // leaves alone.
    Script([&] { event.AddAction(Action<&Listener::B>(x)); });
    ::Object* native = Native(Ref<E::Object>(holder));
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(PersistentManagerInstance()->RereadFromFile(native)) << (m_Log->Messages().empty() ? std::string() : m_Log->Messages().back());
    // Must hold before going on: if the read had put a new event into the field, the checks below
    // would look at the old one.
    ASSERT_EQ(holder->onUse.Get(), &event) << "the field's event is read in place";
    EXPECT_TRUE(event.m_CallsDirty);
    EXPECT_EQ(PersistentCallCount(event), 0);
    EXPECT_EQ(event.m_Calls->m_RuntimeCalls->get_Count(), 1);
    EXPECT_EQ(Records(event), written);
    s_Calls.clear();
    Script([&] { event.Raise(); });
    // The rebuilt stored calls come first and the surviving run-time call last, so a read does not
    // change the order of the two kinds.
    EXPECT_EQ(s_Calls, (Strings{"x:int -5", "y:A", "x:B"}));
    EXPECT_EQ(PersistentCallCount(event), 2);
}
} // namespace ScriptEventTests
