// The rebuild registry run from the canvas pre-render notification: depth
// order of the layout queue, one rebuild per stage, failing and destroyed
// elements, registrations refused during a pass, and an idle pass.
#include <gtest/gtest.h>
#include <functional>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptUI/Graphics/CanvasRebuildRegistry.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace RebuildRegistryTests
{
using namespace UITestScene;
using ScriptUI::CanvasRebuildRegistry;
using ScriptUI::RebuildStage;

namespace
{
// The fixture builds recording elements and turns the shared call log into one string, so a test
// can check order, stage and repetition together. The log keeps growing from pass to pass, which
// is why a test that sends a second notification clears RebuildCalls() first.
class RebuildRegistryTest : public Fixture
{
protected:
    // The element is a plain script object, not a component on the GameObject: its depth in the
    // hierarchy comes only from the transform stored in place. A null GameObject gives a null
    // transform.
    Ref<RecordingElement> Element(const char* label, Ref<E::GameObject> at)
    {
        Ref<RecordingElement> element = Durnex::New<RecordingElement>();
        element->label = S(label);
        element->place = at ? at->get_transform() : Ref<E::Transform>();
        return element;
    }
    // Each call becomes the label, the stage number and a space, so element d run at stages 3 and
    // 4 reads "d3 d4 ". Exact comparisons therefore need the trailing space.
    static std::string Calls()
    {
        std::string text;
        for (const RebuildCall& call : RebuildCalls())
            text += call.element + std::to_string(static_cast<int>(call.stage)) + " ";
        return text;
    }
    static Ref<System::Object> AsObject(Ref<RecordingElement> element) { return Ref<System::Object>(element.Get()); }
};

TEST_F(RebuildRegistryTest, TheLayoutQueueRunsParentsFirstAndEachElementOncePerStage)
{
    Ref<E::GameObject> root = MakeRect("Root");
    Ref<E::GameObject> child = MakeRect("Child", root);
    Ref<E::GameObject> grandchild = MakeRect("Grandchild", child);
    Ref<RecordingElement> deep = Element("g", grandchild), middle = Element("c", child), top = Element("r", root);
    // The layout elements are queued deepest first, so the parents-first order expected below can
    // come only from the sort and not from the order of registration.
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(deep)));
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(middle)));
    EXPECT_FALSE(CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(deep))) << "queued once";
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(top)));
    Ref<RecordingElement> drawn = Element("d", child);
    // The graphic registration is made twice on purpose; d3 and d4 each appearing once in the log
    // shows that the second one added no entry.
    CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(drawn));
    CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(drawn));

    SendWillRender();
    // The stage is the outer loop: r, c and g finish stage 0 before one of them starts stage 1.
    // Stages 0 to 2 belong to the layout queue, and the graphic queue follows with 3 and 4.
    EXPECT_EQ(Calls(), "r0 c0 g0 r1 c1 g1 r2 c2 g2 d3 d4 ");
    RebuildCalls().clear();
    SendWillRender();
    EXPECT_EQ(Calls(), "") << "both queues are empty after a pass";
    // The count leaves out the transform itself: above the grandchild stand the child and the
    // root, which makes 2. A null transform counts as 0 instead of raising.
    EXPECT_EQ(CanvasRebuildRegistry::CountParents(grandchild->get_transform()), 2);
    EXPECT_EQ(CanvasRebuildRegistry::CountParents(Ref<E::Transform>()), 0);
}

TEST_F(RebuildRegistryTest, TheGraphicQueueRunsInRegistrationOrderAsSwapRemovalsLeaveIt)
{
    Ref<E::GameObject> holder = MakeRect("Holder");
    Ref<RecordingElement> a = Element("a", holder), b = Element("b", holder), c = Element("c", holder), d = Element("d", holder);
    for (const Ref<RecordingElement>& element : {a, b, c, d})
        CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(element));
    // The queue is a, b, c, d. Taking out a at index 0 puts the last entry, d, in its slot, which
    // leaves d, b, c. Nothing sorts this queue afterwards, so that is the order of the pass.
    CanvasRebuildRegistry::UnregisterFromRebuild(AsObject(a));
    SendWillRender();
    EXPECT_EQ(Calls(), "d3 b3 c3 d4 b4 c4 ") << "d moved into a's place; the graphic queue is not sorted";
}

TEST_F(RebuildRegistryTest, AFailingElementIsLoggedWithItsTransformAndStillRunsItsLaterStages)
{
    Ref<E::GameObject> holder = MakeRect("Failing holder");
    Ref<RecordingElement> failing = Element("f", holder), other = Element("o", holder);
    // Stage 1 is the middle of the three layout stages, so the test can see both that the failure
    // stops neither the other element nor this element's own stage 2.
    failing->failAtStage = 1;
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(failing));
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(other));
    SendWillRender();
    // Both elements share one transform, so their depths are equal and their order is not what is
    // tested. The calls of o are counted instead: stages 0, 1 and 2 make 3.
    EXPECT_EQ(std::count_if(RebuildCalls().begin(), RebuildCalls().end(), [](const RebuildCall& c) { return c.element == "o"; }), 3)
        << "the other element's stages all ran";
    EXPECT_NE(Calls().find("f2"), std::string::npos) << "stage 2 still ran";
    // This has to be an ASSERT, because the checks after it index the first entry and would read
    // past the end of an empty list.
    ASSERT_EQ(LoggedUIExceptions().size(), 1u);
    EXPECT_NE(LoggedUIExceptions()[0].message.find("element failed"), std::string::npos);
    EXPECT_EQ(LoggedUIExceptions()[0].instanceId, holder->get_transform()->m_InstanceID) << "the element's transform is the context";
    // Both flags must be down again although a rebuild raised. A flag left up would make the
    // registry go on refusing changes after the pass has ended.
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingGraphics());
}

// A component that destroys itself in its rebuild and then raises: the
// transform it would give as the context of the logged exception is gone.
class SelfDestroyingComponent : public ScriptUI::UIComponentBase, public ScriptUI::IRebuildableElement
{
public:
    void ctor() { UIComponentBase::ctor(); }
    void RebuildAt(ScriptUI::RebuildStage stage) override
    {
        // The call is recorded before the component goes away, so the log holds exactly the call
        // that destroyed it, and a second "s" would mean that a destroyed element was called
        // again.
        RebuildCalls().push_back({"s", stage});
        // Destroying comes before the throw: the exception has to reach the registry when the
        // element can no longer supply a context for the log entry.
        E::Object::DestroyImmediate(Ref<E::Object>(this));
        Durnex::ThrowInvalidOperationException("%s", "element failed after destroying itself");
    }
    Ref<E::Transform> ElementTransform() override { return get_transform(); }
    // The answer changes in the middle of the pass, once RebuildAt has destroyed the component;
    // this is what lets the registry skip its later stages.
    bool IsElementDestroyed() override { return IsGone(); }
};

TEST_F(RebuildRegistryTest, AnElementDestroyedInItsFailingRebuildIsLoggedAndThePassGoesOn)
{
    // The script class is built only while ClassOf still gives null, so running the test again in
    // the same process does not define it twice.
    if (Durnex::ClassOf<SelfDestroyingComponent>() == nullptr)
    {
        // The class goes into the image that already holds RebuildableComponent, and the base
        // class and the interface are looked up by name in that same image.
        Durnex::Image* image = Durnex::ClassImage(Durnex::ClassOf<RebuildableComponent>());
        Durnex::ClassBuilder<SelfDestroyingComponent>(image, "", "SelfDestroyingComponent")
            .Parent(Durnex::FindClass(image, kScriptUINamespace, "UIComponentBase"))
            .Implements(Durnex::FindClass(image, kScriptUINamespace, "IRebuildableElement"))
            .Constructor<&SelfDestroyingComponent::ctor>()
            .Build();
    }
    Ref<E::GameObject> holder = MakeRect("Holder");
    Ref<SelfDestroyingComponent> failing = holder->AddComponent<SelfDestroyingComponent>();
    Ref<RecordingElement> other = Element("o", holder), drawn = Element("d", holder);
    CanvasRebuildRegistry::RegisterForLayoutRebuild(Ref<System::Object>(failing.Get()));
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(other));
    // An element in the graphic queue shows whether the pass gets beyond the layout queue after
    // the failure.
    CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(drawn));
    SendWillRender();
    ASSERT_EQ(LoggedUIExceptions().size(), 1u);
    EXPECT_NE(LoggedUIExceptions()[0].message.find("after destroying itself"), std::string::npos);
    const std::string calls = Calls();
    // Counting the letter works because the other labels, o and d, do not contain it. The
    // component was queued for three layout stages but is called for the first alone.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 's'), 1) << "skipped once destroyed: " << calls;
    EXPECT_NE(calls.find("o2"), std::string::npos) << "the other layout element's stages ran: " << calls;
    EXPECT_NE(calls.find("d4"), std::string::npos) << "the graphic pass ran: " << calls;
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingGraphics());
    // The destroyed component must leave the queue as well; an entry left behind would come up
    // again in the next pass.
    EXPECT_EQ(CanvasRebuildRegistry::get_Instance()->m_LayoutRebuildQueue->get_Count(), 0);
    EXPECT_EQ(CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->get_Count(), 0);
}

// An element that cannot give its transform: it raises when asked for it.
class TransformlessElement : public System::Object, public ScriptUI::IRebuildableElement
{
public:
    void RebuildAt(ScriptUI::RebuildStage stage) override { RebuildCalls().push_back({"t", stage}); }
    // The depth sort needs this transform, so the exception comes out of a comparison and not out
    // of a rebuild. RebuildAt itself works, which lets the test see that the element still runs.
    Ref<E::Transform> ElementTransform() override
    {
        Durnex::ThrowInvalidOperationException("%s", "no transform to give");
    }
    // Reporting itself alive keeps the element from being skipped as destroyed, which would hide
    // the failure under test.
    bool IsElementDestroyed() override { return false; }
};

TEST_F(RebuildRegistryTest, AnElementRaisingForItsTransformInTheDepthSortIsLoggedOnceAndThePassGoesOn)
{
    if (Durnex::ClassOf<TransformlessElement>() == nullptr)
    {
        Durnex::Image* image = Durnex::ClassImage(Durnex::ClassOf<RecordingElement>());
        Durnex::ClassBuilder<TransformlessElement>(image, "", "TransformlessElement")
            .Implements(Durnex::FindClass(image, kScriptUINamespace, "IRebuildableElement"))
            .Build();
    }
    Ref<E::GameObject> root = MakeRect("Root");
    Ref<E::GameObject> child = MakeRect("Child", root);
    Ref<E::GameObject> grandchild = MakeRect("Grandchild", child);
    Ref<RecordingElement> deep = Element("g", grandchild), middle = Element("c", child), drawn = Element("d", root);
    Ref<TransformlessElement> raising = Durnex::New<TransformlessElement>();
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(deep));
    // The raising element is queued between g and c, which stand in the wrong order. The sort must
    // still bring c before g although one entry has no depth to offer.
    CanvasRebuildRegistry::RegisterForLayoutRebuild(Ref<System::Object>(raising.Get()));
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(middle));
    CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(drawn));
    SendWillRender();

    ASSERT_EQ(LoggedUIExceptions().size(), 1u) << "logged once, however often the sort compares it";
    EXPECT_NE(LoggedUIExceptions()[0].message.find("no transform to give"), std::string::npos);
    const std::string calls = Calls();
    for (const char* stage : {"0", "1", "2"})
    {
        // If c were missing, find would give npos, the largest size_t, and the EXPECT_LT would
        // fail too. Only a missing g could slip through that comparison, hence the ASSERT on it
        // alone.
        const size_t parent = calls.find(std::string("c") + stage), below = calls.find(std::string("g") + stage);
        ASSERT_NE(below, std::string::npos) << calls;
        EXPECT_LT(parent, below) << "the others are still sorted parents first: " << calls;
        EXPECT_NE(calls.find(std::string("t") + stage), std::string::npos) << "it is still rebuilt: " << calls;
    }
    EXPECT_NE(calls.find("d4"), std::string::npos) << "the graphic pass ran: " << calls;
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingGraphics());
    EXPECT_EQ(CanvasRebuildRegistry::get_Instance()->m_LayoutRebuildQueue->get_Count(), 0);
    EXPECT_EQ(CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->get_Count(), 0);

    RebuildCalls().clear();
    // The raising element is not queued again, and once more the deeper element goes in first. The
    // exact string shows that the sort works as usual and that no t was left over from the pass
    // before.
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(deep));
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(middle));
    SendWillRender();
    EXPECT_EQ(Calls(), "c0 g0 c1 g1 c2 g2 ") << "the next pass runs on a sound queue";
}

TEST_F(RebuildRegistryTest, AnObjectThatIsNoElementQueuedDuringAPassIsSkipped)
{
    Ref<E::GameObject> holder = MakeRect("Holder");
    Ref<RecordingElement> marking = Element("m", holder), other = Element("o", holder);
    // A script string serves as the foreign object: it is a valid System::Object but does not
    // implement IRebuildableElement.
    Ref<System::Object> notAnElement(S("not an element").Get());
    std::function<void(RecordingElement&, RebuildStage)> queueIt = [&](RecordingElement&, RebuildStage stage) {
        // Both registrations happen in the layout part of the pass, when the graphic queue still
        // takes entries. The stage check makes them happen once and not at each stage of the
        // element.
        if (stage == RebuildStage::LayoutPrepare)
        {
            CanvasRebuildRegistry::RegisterForLayoutRebuild(notAnElement);
            CanvasRebuildRegistry::RegisterForGraphicRebuild(notAnElement);
        }
    };
    marking->during = &queueIt;
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(marking));
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(other));
    // The same element sits in both queues, so o2 and o4, the last stage of each, show that both
    // queues ran to their end around the foreign object.
    CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(other));
    SendWillRender();

    const std::string calls = Calls();
    EXPECT_NE(calls.find("o2"), std::string::npos) << calls;
    EXPECT_NE(calls.find("o4"), std::string::npos) << calls;
    EXPECT_EQ(ErrorsContaining(""), 0u) << "dropped without a word, as before a pass";
    EXPECT_TRUE(LoggedUIExceptions().empty());
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingGraphics());
    EXPECT_EQ(CanvasRebuildRegistry::get_Instance()->m_LayoutRebuildQueue->get_Count(), 0);
    EXPECT_EQ(CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->get_Count(), 0);
    // The element holds the address of a local std::function, so the pointer is cleared before
    // that local goes out of scope.
    marking->during = nullptr;
}

TEST_F(RebuildRegistryTest, DestroyedElementsAreNeverCalled)
{
    Ref<E::GameObject> holder = MakeRect("Holder");
    Ref<RebuildableComponent> component = holder->AddComponent<RebuildableComponent>();
    Ref<RecordingElement> gone = Element("x", holder);
    // Two kinds of gone are covered: this element only reports itself destroyed, while the
    // component is really destroyed below.
    gone->destroyed = true;
    CanvasRebuildRegistry::RegisterForLayoutRebuild(Ref<System::Object>(component.Get()));
    CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<System::Object>(component.Get()));
    CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(gone));
    // The component is destroyed after it was registered, so being alive at registration is not
    // enough; the state at the time of the pass decides.
    E::Object::DestroyImmediate(Ref<E::Object>(component));
    SendWillRender();
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(CanvasRebuildRegistry::get_Instance()->m_GraphicRebuildQueue->get_Count(), 0);
}

TEST_F(RebuildRegistryTest, ChangesDuringAPassAreRefusedWhereThePassRuns)
{
    Ref<E::GameObject> holder = MakeRect("Holder");
    Ref<RecordingElement> leaving = Element("l", holder), late = Element("late", holder), drawn = Element("d", holder);
    std::function<void(RecordingElement&, RebuildStage)> unregister = [&](RecordingElement& self, RebuildStage stage) {
        if (stage == RebuildStage::Layout)
        {
            // One call concerns both queues, with different results. The layout queue is being
            // walked and refuses with an error, so l2 still runs; the graphic queue is idle and
            // lets the element go, so l3 does not.
            CanvasRebuildRegistry::UnregisterFromRebuild(Ref<System::Object>(&self));
            EXPECT_TRUE(CanvasRebuildRegistry::IsRebuildingLayout());
            // The newcomer is queued while stage 1 is running and must be reached in that same
            // stage, so the walk has to see entries added behind its current place. It gets late1
            // and late2, but no late0.
            CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(late));
        }
    };
    leaving->during = &unregister;
    CanvasRebuildRegistry::RegisterForLayoutRebuild(AsObject(leaving));
    CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(leaving));
    // No stage check is needed: drawn is only in the graphic queue, so this runs at stages 3 and
    // 4. Each registration is refused with its own error, which gives the 2 expected below.
    std::function<void(RecordingElement&, RebuildStage)> reregister = [&](RecordingElement& self, RebuildStage stage) {
        EXPECT_TRUE(CanvasRebuildRegistry::IsRebuildingGraphics());
        CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<System::Object>(&self));
    };
    drawn->during = &reregister;
    CanvasRebuildRegistry::RegisterForGraphicRebuild(AsObject(drawn));

    SendWillRender();
    EXPECT_EQ(ErrorsContaining("remove an element from rebuild while it is being rebuilt"), 1u) << "only the layout queue refused";
    // The labels do not clash in these searches: "late2" does not contain "l2", so a hit can come
    // only from the leaving element.
    EXPECT_NE(Calls().find("l2"), std::string::npos) << "it stayed in the layout queue";
    EXPECT_EQ(Calls().find("l3"), std::string::npos) << "and left the graphic queue";
    EXPECT_NE(Calls().find("late1"), std::string::npos) << "registered during the layout pass: rebuilt from that stage on";
    EXPECT_NE(Calls().find("late2"), std::string::npos);
    EXPECT_EQ(Calls().find("late0"), std::string::npos);
    EXPECT_EQ(ErrorsContaining("add an element for graphic rebuild while the graphics are being rebuilt"), 2u)
        << "refused at both render stages";
    RebuildCalls().clear();
    // Both hooks are taken off before the second pass, so an element wrongly left in a queue would
    // show up as a plain call and not as further changes to the queues.
    drawn->during = nullptr;
    leaving->during = nullptr;
    SendWillRender();
    EXPECT_EQ(Calls(), "") << "nothing stayed queued";
}

TEST_F(RebuildRegistryTest, AnIdlePassOnlyTogglesTheFlagsAndAllocatesNothing)
{
    SendWillRender(); // makes the registry and subscribes it
    // The starting count is read after the first pass, so what the registry allocates once when it
    // is made does not count against the idle passes.
    const int64_t before = Durnex::AllocationCount();
    // With a hundred passes, a single allocation in each would show as a difference of 100, and
    // one made only now and then has a chance to show as well.
    for (int i = 0; i < 100; ++i)
        SendWillRender();
    EXPECT_EQ(Durnex::AllocationCount() - before, 0);
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingGraphics());
    EXPECT_TRUE(m_Log->Entries().empty());
    // Valid does not mean being an element: a plain script string passes this check, and a null
    // reference does not.
    EXPECT_TRUE(CanvasRebuildRegistry::IsValidForRebuild(Ref<System::Object>(S("not an engine object").Get())));
    EXPECT_FALSE(CanvasRebuildRegistry::IsValidForRebuild(Ref<System::Object>()));
}
} // namespace
} // namespace RebuildRegistryTests
