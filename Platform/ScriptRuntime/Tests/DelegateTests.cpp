// Delegates and events: multicast lists, removal, snapshots when raising,
// metadata and calls through the runtime.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// Exercises delegates and events with handlers that append to one shared log string, so a single
// comparison checks which handlers ran, in what order and with what argument. The tests build
// delegates from member functions, free functions and registered methods, then combine, remove,
// raise and invoke them. SetUp empties the log, and a test that checks several calls in a row
// clears it between them. Static events outlive a test, so the one used for raising is cleared by
// its test.
std::string g_Calls;

class Listener : public System::Object
{
public:
    // Tells listeners apart in the log and in the result of Answer.
    int32_t id;
    void Hear(int32_t value) { g_Calls += "L" + std::to_string(id) + ":" + std::to_string(value) + " "; }
    // Encodes both the argument and the listener: value 3 gives 31 from listener 1 and 32 from
    // listener 2.
    int32_t Answer(int32_t value) { return value * 10 + id; }
};

// A handler without a target object, for delegates made from free functions.
void StaticHear(int32_t value)
{
    g_Calls += "S:" + std::to_string(value) + " ";
}

using Hearing = Delegate<void(int32_t)>;

struct EventHolder
{
    static inline Event<void(int32_t)> Changed;
};

class DelegateTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        // Answer is not registered, yet Asking::Create can bind it below, because Create takes the
        // C++ member pointer and not a metadata method.
        ClassBuilder<Listener>(GameImage(), "", "Listener").Field("id", &Listener::id).Method<&Listener::Hear>("Hear").Build();
        g_Calls.clear();
    }
    Ref<Listener> MakeListener(int32_t id)
    {
        Ref<Listener> listener = New<Listener>();
        listener->id = id;
        return listener;
    }
};

// An event with handlers that change it while it is raised.
struct Announcer
{
    static inline Event<void(int32_t)> Announced;
};

// Edits the event from inside its own handler. Both fields must be set before the event is raised.
class SelfRemover : public System::Object
{
public:
    // The very delegate that was added to the event, so that -= finds it.
    Ref<Hearing> self;
    Ref<Hearing> extra;
    void Hear(int32_t value)
    {
        g_Calls += "R:" + std::to_string(value) + " ";
        Announcer::Announced -= self;
        Announcer::Announced += extra;
    }
};
} // namespace

TEST_F(DelegateTest, MulticastCallsEveryHandlerInOrder)
{
    Ref<Listener> one = MakeListener(1);
    Ref<Listener> two = MakeListener(2);
    Ref<Hearing> a = Hearing::Create<&Listener::Hear>(one);
    Ref<Hearing> b = Hearing::Create<&Listener::Hear>(two);
    Ref<Hearing> s = Hearing::Create<&StaticHear>();
    // Handlers run in the order they were combined: a, then s, then b.
    Ref<Hearing> all = Hearing::Combine(Hearing::Combine(a, s), b);
    all->Invoke(7);
    EXPECT_EQ(g_Calls, "L1:7 S:7 L2:7 ");
    g_Calls.clear();
    a->Invoke(1);
    EXPECT_EQ(g_Calls, "L1:1 ") << "combining leaves the parts unchanged";
    // Combining with null on either side gives back the other delegate itself, not a copy, hence
    // the pointer comparison.
    EXPECT_EQ(Hearing::Combine(nullptr, a).Get(), a.Get());
    EXPECT_EQ(Hearing::Combine(a, nullptr).Get(), a.Get());

    using Asking = Delegate<int32_t(int32_t)>;
    // Both handlers run with 3 and return 31 and 32; the caller sees the second.
    Ref<Asking> askBoth = Asking::Combine(Asking::Create<&Listener::Answer>(one), Asking::Create<&Listener::Answer>(two));
    EXPECT_EQ(askBoth->Invoke(3), 32) << "the result is the last handler's";
}

TEST_F(DelegateTest, RemoveTakesTheLastRunOfEqualHandlers)
{
    Ref<Listener> one = MakeListener(1);
    Ref<Listener> two = MakeListener(2);
    Ref<Hearing> a = Hearing::Create<&Listener::Hear>(one);
    Ref<Hearing> b = Hearing::Create<&Listener::Hear>(two);
    // A separate object with the same target and function as a. Removal below goes by this
    // equality, not by identity.
    Ref<Hearing> aAgain = Hearing::Create<&Listener::Hear>(one);
    EXPECT_TRUE(a->Equals(aAgain.Get())) << "same target and function";
    EXPECT_FALSE(a->Equals(b.Get()));
    EXPECT_EQ(a->GetHashCode(), aAgain->GetHashCode());

    Ref<Hearing> aba = Hearing::Combine(Hearing::Combine(a, b), a);
    // The list is a, b, a. The search takes the match nearest the end and leaves a, b; taking the
    // first match would log "L2:0 L1:0 " instead.
    Hearing::Remove(aba, aAgain)->Invoke(0);
    EXPECT_EQ(g_Calls, "L1:0 L2:0 ") << "the last a goes";
    g_Calls.clear();
    Hearing::Remove(aba, Hearing::Combine(b, a))->Invoke(0);
    EXPECT_EQ(g_Calls, "L1:0 ") << "a run of handlers goes as one";
    g_Calls.clear();
    // The list holds a twice, but not side by side, so the run a, a does not match and all three
    // handlers stay.
    Hearing::Remove(aba, Hearing::Combine(a, a))->Invoke(0);
    EXPECT_EQ(g_Calls, "L1:0 L2:0 L1:0 ") << "a run that is not there removes nothing";
    EXPECT_EQ(Hearing::Remove(a, aAgain).Get(), nullptr) << "nothing left is null";
    EXPECT_EQ(Hearing::Remove(nullptr, a).Get(), nullptr);
    EXPECT_EQ(Hearing::Remove(a, nullptr).Get(), a.Get());
    // The result is a itself, not a new list that holds one entry.
    Ref<Hearing> single = Hearing::Remove(Hearing::Combine(a, b), b);
    EXPECT_EQ(single.Get(), a.Get()) << "one handler left is that handler";
}

TEST_F(DelegateTest, RaisingCallsTheHandlersPresentWhenItStarted)
{
    // The event is static, so handlers from an earlier run of this test would otherwise still be
    // in it.
    Announcer::Announced.Clear();
    ClassBuilder<SelfRemover>(GameImage(), "", "SelfRemover").Build();
    Ref<SelfRemover> remover = New<SelfRemover>();
    remover->self = Hearing::Create<&SelfRemover::Hear>(remover);
    remover->extra = Hearing::Create<&StaticHear>();
    Announcer::Announced += Hearing::Create<&Listener::Hear>(MakeListener(1));
    Announcer::Announced += remover->self;
    Announcer::Announced += Hearing::Create<&Listener::Hear>(MakeListener(2));
    // The raise starts with listener 1, the remover and listener 2. The remover takes itself out
    // and appends StaticHear, but listener 2 is still called and StaticHear is not.
    Announcer::Announced.Raise(5);
    EXPECT_EQ(g_Calls, "L1:5 R:5 L2:5 ") << "changes made while raising wait for the next raise";
    g_Calls.clear();
    // The list is now listener 1, listener 2, StaticHear. The remover is gone, so the event is not
    // changed again.
    Announcer::Announced.Raise(6);
    EXPECT_EQ(g_Calls, "L1:6 L2:6 S:6 ");
    Announcer::Announced.Clear();
    Announcer::Announced.Raise(1); // no handlers: nothing happens
    EXPECT_EQ(g_Calls, "L1:6 L2:6 S:6 ");
}

TEST_F(DelegateTest, AnExceptionInAHandlerStopsTheRest)
{
    Ref<Mover> mover = New<Mover>();
    using Action = Delegate<void()>;
    // Fail has to come first: the check on updates then shows that the handler after the one that
    // raised did not run.
    Ref<Action> failing = Action::Combine(Action::Create<&Mover::Fail>(mover), Action::Create<&Mover::Update>(mover));
    EXPECT_THROW(failing->Invoke(), DurnexExceptionWrapper);
    EXPECT_EQ(mover->updates, 0);
}

TEST_F(DelegateTest, DelegatesOfRegisteredMethods)
{
    Ref<Mover> mover = New<Mover>();
    using Adding = Delegate<int32_t(int32_t, int32_t)>;
    // Binds a method found through metadata. An instance method gets its target here, while Swap
    // below is bound with null.
    Ref<Adding> add = Adding::FromMethod(FindMethod(ClassOf<Mover>(), "Add", 2, 0), mover.Get());
    EXPECT_EQ(add->Invoke(2, 3), 5);
    using Swapping = Delegate<void(int32_t&, int32_t&)>;
    Ref<Swapping> swap = Swapping::FromMethod(FindMethod(ClassOf<Mover>(), "Swap", 2, 0), nullptr);
    int32_t x = 1;
    int32_t y = 2;
    // The references reach the method unchanged, so it writes straight into x and y.
    swap->Invoke(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    // Twice has one parameter and Adding passes two. The mismatch raises when the delegate is
    // made, not when it is invoked.
    EXPECT_THROW(Adding::FromMethod(FindMethod(ClassOf<Mover>(), "Twice", 1, 0), nullptr), DurnexExceptionWrapper);
    EXPECT_THROW(Adding::FromMethod(nullptr, nullptr), DurnexExceptionWrapper);
    using Action = Delegate<void()>;
    Ref<Action> fail = Action::FromMethod(FindMethod(ClassOf<Mover>(), "Fail", 0, 0), mover.Get());
    EXPECT_THROW(fail->Invoke(), DurnexExceptionWrapper) << "the method's exception is raised again";
    // A member function needs a target, so an empty Ref is refused at creation.
    EXPECT_THROW(Hearing::Create<&Listener::Hear>(Ref<Listener>()), DurnexExceptionWrapper);
}

TEST_F(DelegateTest, DelegateClassesAndInvokeThroughTheRuntime)
{
    Class* hearing = ClassOf<Hearing>();
    ASSERT_NE(hearing, nullptr);
    // A delegate that returns void is an Action with one generic argument per parameter.
    EXPECT_STREQ(ClassName(hearing), "Action`1");
    EXPECT_TRUE(ClassDerivesFrom(hearing, FindClass(Corlib(), "System", "MulticastDelegate")));
    EXPECT_EQ(GenericArgument(hearing, 0), ClassOf<int32_t>());
    EXPECT_STREQ(ClassName(ClassOf<Delegate<void()>>()), "Action");
    Class* func = ClassOf<Delegate<float(int32_t, Ref<System::String>)>>();
    // A delegate with a result is a Func whose last generic argument is the return type: two
    // parameters plus float make three, with float at index 2.
    EXPECT_STREQ(ClassName(func), "Func`3");
    EXPECT_EQ(GenericArgument(func, 2), ClassOf<float>());

    Ref<Hearing> a = Hearing::Create<&Listener::Hear>(MakeListener(3));
    int32_t value = 9;
    void* args[] = {&value};
    System::Object* exception = nullptr;
    Invoke(FindMethod(hearing, "Invoke", 1, 0), a.Get(), args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(g_Calls, "L3:9 ");

    // An event field is a delegate field to the metadata.
    Class* klass = ClassBuilder<StaticClass>(GameImage(), "", "Holder").StaticField("Changed", &EventHolder::Changed).Build();
    Field* field = FindField(klass, "Changed");
    EXPECT_EQ(TypeClass(FieldType(field)), hearing);
    EXPECT_EQ(TypeKindOf(FieldType(field)), kTypeGenericInst);
    // Adding to an empty event stores the delegate itself, which is why the field read below gives
    // back a.
    EventHolder::Changed += a;
    System::Object* stored = nullptr;
    // Writes the object pointer held by the static field into stored.
    FieldGetStaticValue(field, &stored);
    EXPECT_EQ(stored, a.Get());
}
