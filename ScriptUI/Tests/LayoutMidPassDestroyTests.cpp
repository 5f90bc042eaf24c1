// Layout callbacks run script code, and script code may destroy at once
// what the pass is about to visit: a sibling rect, its own object, the root,
// or another source of the same rect. The pass must pass over what is gone,
// lay out what is left, and log nothing.
#include <gtest/gtest.h>
#include <algorithm>
#include "ScriptUI/TestSupport/LayoutTestSupport.h"

namespace LayoutMidPassDestroyTests
{
using namespace LayoutTestSupport;

namespace
{
// Makes script code destroy objects from inside a running layout pass and checks what the pass
// still calls. MidPassDestroyer acts as a size source and driver that destroys its victim at the
// step a DestroyWhen value names, while its callbacks append to the shared LayoutSteps list;
// DestroyOnResize does the same from a size change handler. The two pass tests first settle the
// tree with nothing armed, then set the step and the victim, mark the rect and settle again. The
// recorded steps, the logged exceptions and the error count then show whether the pass got
// through.
enum class DestroyWhen : int32_t
{
    // No callback passes this to At, so a destroyer with this value never acts.
    Never,
    SizeX,   // in its horizontal size computation
    PlaceX,  // in its horizontal placement
    // Can strike several times in a pass and outside the destroyer's own callbacks, since whoever
    // asks for the width triggers it.
    Queried, // when its preferred width is read
};

// A size source and driver that destroys its victim at one step, and notes
// every call, marking calls that reach it after it was itself destroyed.
class MidPassDestroyer : public ScriptUI::UIComponentBase, public ScriptUI::ILayoutSizeSource, public ScriptUI::ILayoutDriver
{
public:
    int32_t when; // a DestroyWhen
    // Cleared by At when it acts, so an empty victim afterwards tells a test that the chosen step
    // was reached.
    Ref<E::Object> victim;
    Ref<System::String> label;

    void ctor() { UIComponentBase::ctor(); }
    void Note(const char* step)
    {
        // A Ref to a destroyed object tests as false although the script instance can still run
        // code, which is how a late call is recognised.
        const bool gone = !Ref<E::Object>(this);
        // Gives entries such as SizeX:B, or SizeX:B (destroyed) for a late call. The four layout
        // callbacks write them; the size getters leave no entry.
        LayoutSteps().push_back(std::string(step) + ":" + Durnex::StringToUtf8(label) + (gone ? " (destroyed)" : ""));
    }
    void At(DestroyWhen step)
    {
        if (static_cast<int32_t>(step) != when || !victim)
            return;
        // The victim is copied and cleared before the destroy, since that may take this very
        // object with it and may call back into script. Clearing first also limits each destroyer
        // to one destroy, however often its step comes round.
        Ref<E::Object> target = victim;
        victim = nullptr;
        E::Object::DestroyImmediate(target);
    }
    void ComputeHorizontalInput() override
    {
        Note("SizeX");
        At(DestroyWhen::SizeX);
    }
    void ComputeVerticalInput() override { Note("SizeY"); }
    void ApplyHorizontalLayout() override
    {
        Note("PlaceX");
        At(DestroyWhen::PlaceX);
    }
    void ApplyVerticalLayout() override { Note("PlaceY"); }
    float GetMinWidth() override { return 10.0F; }
    float GetPreferredWidth() override
    {
        // The destroy happens before the value is returned, so the caller receives 40 for a rect
        // that may no longer exist.
        At(DestroyWhen::Queried);
        return 40.0F;
    }
    // A negative size gives no value, so this source makes its rect flexible on neither axis.
    float GetFlexibleWidth() override { return -1.0F; }
    float GetMinHeight() override { return 10.0F; }
    float GetPreferredHeight() override { return 20.0F; }
    float GetFlexibleHeight() override { return -1.0F; }
    int32_t GetLayoutPriority() override { return 0; }
};

// Destroys its own object the first time its rect changes size.
class DestroyOnResize : public ScriptUI::UIComponentBase
{
public:
    // Stays off until the test sets it, so size changes while the object is being set up do no
    // harm.
    bool armed;
    void ctor() { UIComponentBase::ctor(); }
    void OnRectTransformDimensionsChange() override
    {
        if (!armed)
            return;
        // Cleared before the destroy, so that a further size change during it returns early.
        armed = false;
        // Takes the whole game object, with the fitter that is still in the middle of setting the
        // rect.
        E::Object::DestroyImmediate(Ref<E::Object>(get_ownerGameObject().Get()));
    }
};

// Makes the two script classes known to the runtime so that AddComponent can create them. It runs
// before each test, and because both classes are built together, finding the first one is enough
// to skip the rest.
void RegisterMidPassDestroyer()
{
    using namespace Durnex;
    Image* image = FindOpenImage(kScriptUIImageName);
    if (image == nullptr || FindClass(image, "", "MidPassDestroyer") != nullptr)
        return;
    // The callbacks and getters are registered as virtual methods, as they implement the two
    // layout interfaces named below.
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<MidPassDestroyer>(image, "", "MidPassDestroyer")
        .Parent(FindClass(image, kScriptUINamespace, "UIComponentBase"))
        .Implements(ScriptUI::UIClass(ScriptUI::UIClassKind::LayoutSizeSource))
        .Implements(ScriptUI::UIClass(ScriptUI::UIClassKind::LayoutDriver))
        .Field("victim", &MidPassDestroyer::victim, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Field("label", &MidPassDestroyer::label, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Constructor<&MidPassDestroyer::ctor>()
        .Method<&MidPassDestroyer::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&MidPassDestroyer::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&MidPassDestroyer::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
        .Method<&MidPassDestroyer::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
        .Method<&MidPassDestroyer::GetMinWidth>("GetMinWidth", overridable)
        .Method<&MidPassDestroyer::GetPreferredWidth>("GetPreferredWidth", overridable)
        .Method<&MidPassDestroyer::GetFlexibleWidth>("GetFlexibleWidth", overridable)
        .Method<&MidPassDestroyer::GetMinHeight>("GetMinHeight", overridable)
        .Method<&MidPassDestroyer::GetPreferredHeight>("GetPreferredHeight", overridable)
        .Method<&MidPassDestroyer::GetFlexibleHeight>("GetFlexibleHeight", overridable)
        .Method<&MidPassDestroyer::GetLayoutPriority>("GetLayoutPriority", overridable)
        .Build();
    ClassBuilder<DestroyOnResize>(image, "", "DestroyOnResize")
        .Parent(FindClass(image, kScriptUINamespace, "UIComponentBase"))
        .Constructor<&DestroyOnResize::ctor>()
        .Build();
}

class LayoutMidPassDestroyTest : public LayoutFixture
{
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // registration would run on a fixture that is not set up.
        if (HasFatalFailure())
            return;
        RegisterMidPassDestroyer();
    }

    // Leaves the step and the victim unset: the new component only records until a test arms it.
    // Callers run it inside Script.
    static Ref<MidPassDestroyer> AddDestroyer(Ref<E::GameObject> holder, const char* label)
    {
        Ref<MidPassDestroyer> node = holder->AddComponent<MidPassDestroyer>();
        node->label = S(label);
        return node;
    }

    // Counts entries that contain the text anywhere, so PlaceY:A also matches PlaceY:A2.
    static size_t StepsWith(const std::string& part)
    {
        const std::vector<std::string>& steps = LayoutSteps();
        return static_cast<size_t>(
            std::count_if(steps.begin(), steps.end(), [&](const std::string& step) { return step.find(part) != std::string::npos; }));
    }
};

// A column root with three children A, B, C, each with a destroyer; the
// case picks who destroys what, and when.
TEST_F(LayoutMidPassDestroyTest, APassGoesOnOverWhatAScriptDestroyedInIt)
{
    enum Target
    {
        kSiblingB,    // the next child, whole
        kOwnObject,   // the destroyer's own object
        kRootObject,  // the layout root, whole
        kSecondNode,  // a second destroyer on the same child
    };
    const struct
    {
        const char* name;
        DestroyWhen when;
        Target target;
        // Each must occur exactly once. Where A's second destroyer is the victim, PlaceY:A can be
        // found once only if A2 no longer runs, because its entry would match too. The case that
        // destroys the root requires no step, only that nothing is logged or called late.
        std::vector<std::string> reached; // steps that must still happen
    } cases[] = {
        {"a sibling in the size pass", DestroyWhen::SizeX, kSiblingB, {"SizeX:C", "PlaceX:C", "SizeY:C", "PlaceY:C", "PlaceY:Root"}},
        {"a sibling in the placement pass", DestroyWhen::PlaceX, kSiblingB, {"PlaceX:C", "SizeY:C", "PlaceY:C"}},
        {"its own object in the size pass", DestroyWhen::SizeX, kOwnObject, {"SizeX:B", "SizeX:C", "PlaceX:B", "PlaceY:C"}},
        {"its own object in the placement pass", DestroyWhen::PlaceX, kOwnObject, {"PlaceX:B", "PlaceY:C"}},
        {"its own object when queried", DestroyWhen::Queried, kOwnObject, {"PlaceX:B", "PlaceY:C"}},
        {"the root in the placement pass", DestroyWhen::PlaceX, kRootObject, {}},
        {"a source beside it in the size pass", DestroyWhen::SizeX, kSecondNode, {"SizeX:C", "PlaceY:A"}},
        {"a source beside it when queried", DestroyWhen::Queried, kSecondNode, {"PlaceX:C", "PlaceY:A"}},
    };
    for (const auto& c : cases)
    {
        Ref<E::GameObject> root = MakeRect("Root", m_CanvasObject);
        // A comes first among the children, so it acts before the pass gets to B and C.
        Ref<E::GameObject> a = MakeRect("A", root);
        Ref<E::GameObject> b = MakeRect("B", root);
        Ref<E::GameObject> cObject = MakeRect("C", root);
        Ref<MidPassDestroyer> destroyer, second;
        Script([&] {
            root->AddComponent<ScriptUI::VerticalLayoutGroup>();
            AddDestroyer(root, "Root");
            // The fitter reads A's preferred width as well, so the Queried step has a reader on
            // the rect itself besides the group above it.
            Ref<ScriptUI::ContentSizeFitter> fitter = a->AddComponent<ScriptUI::ContentSizeFitter>();
            fitter->set_horizontalFit(static_cast<int32_t>(ScriptUI::SizeFitMode::Preferred));
            destroyer = AddDestroyer(a, "A");
            second = AddDestroyer(a, "A2");
            AddDestroyer(b, "B");
            AddElement(b, 5.0F, 30.0F); // marks its rect again as it goes
            AddDestroyer(cObject, "C");
        });
        // A full pass with nothing armed. Clearing the lists after it leaves just the steps of the
        // one pass under test.
        Settle();
        LayoutSteps().clear();
        LoggedUIExceptions().clear();
        const size_t errorsBefore = ErrorsContaining("");
        Script([&] {
            destroyer->when = static_cast<int32_t>(c.when);
            switch (c.target)
            {
            case kSiblingB:
                destroyer->victim = Ref<E::Object>(b.Get());
                break;
            case kOwnObject:
                destroyer->victim = Ref<E::Object>(a.Get());
                break;
            case kRootObject:
                destroyer->victim = Ref<E::Object>(root.Get());
                break;
            case kSecondNode:
                destroyer->victim = Ref<E::Object>(second.Get());
                break;
            }
            // A is laid out by the root's group, so this queues the root and the pass covers the
            // whole tree.
            ScriptUI::UILayoutRebuilder::MarkForRebuild(RectOf(a));
        });
        Settle();
        EXPECT_TRUE(LoggedUIExceptions().empty()) << c.name << ": " << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
        EXPECT_EQ(ErrorsContaining(""), errorsBefore) << c.name;
        // Guards against a case that passes for nothing: if the step were never reached, the
        // checks for errors and late calls would hold as well.
        EXPECT_FALSE(destroyer->victim) << c.name << ": the destroy happened";
        EXPECT_EQ(StepsWith("(destroyed)"), 0u) << c.name << ": nothing destroyed is called";
        for (const std::string& step : c.reached)
        {
            // One, not at least one: a rect must be neither skipped nor laid out a second time,
            // even if B's element marks its rect while being destroyed.
            EXPECT_EQ(StepsWith(step), 1u) << c.name << ": " << step;
        }
        // Already gone in the case that destroys the root; otherwise removed so that the next case
        // starts without this tree.
        if (root)
        {
            DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(root.Get())));
        }
        // Works off marks that the destruction left behind, so they do not run into the next case.
        Settle();
    }
}

// A fitter outside any group, whose own sources destroy its rect while it
// reads their sizes: it leaves the rect alone.
TEST_F(LayoutMidPassDestroyTest, AFitterWhoseRectIsDestroyedWhileItReadsTheSizesSetsNothing)
{
    Ref<E::GameObject> fitted = MakeRect("Fitted", m_CanvasObject);
    Ref<MidPassDestroyer> destroyer;
    Script([&] {
        Ref<ScriptUI::ContentSizeFitter> fitter = fitted->AddComponent<ScriptUI::ContentSizeFitter>();
        fitter->set_horizontalFit(static_cast<int32_t>(ScriptUI::SizeFitMode::Preferred));
        fitter->set_verticalFit(static_cast<int32_t>(ScriptUI::SizeFitMode::Preferred));
        destroyer = AddDestroyer(fitted, "Fitted");
    });
    Settle();
    // Shows that the fitter takes its width from the destroyer's getter; without that link the
    // query below would destroy nothing.
    ASSERT_EQ(RectOf(fitted)->get_rect().width, 40.0F) << "the fitter applies the preferred width";
    LoggedUIExceptions().clear();
    const size_t errorsBefore = ErrorsContaining("");
    Script([&] {
        // Moves the rect away from the fitted 40, so the coming pass has a size to set at the
        // moment the object disappears.
        RectOf(fitted)->set_sizeDelta(E::Vector2{5.0F, 5.0F});
        destroyer->when = static_cast<int32_t>(DestroyWhen::Queried);
        destroyer->victim = Ref<E::Object>(fitted.Get());
        ScriptUI::UILayoutRebuilder::MarkForRebuild(RectOf(fitted));
    });
    Settle();
    EXPECT_FALSE(fitted) << "the query destroyed the fitted object";
    EXPECT_TRUE(LoggedUIExceptions().empty()) << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
    EXPECT_EQ(ErrorsContaining(""), errorsBefore);
    EXPECT_EQ(StepsWith("(destroyed)"), 0u);
}

// An aspect ratio fitter sets its rect one value after the other, and each
// change tells the object's components at once: one of them may destroy
// the object before the fitter is done. Every mode, set from script.
TEST_F(LayoutMidPassDestroyTest, AnAspectFitterWhoseObjectIsDestroyedByAResizeHandlerStops)
{
    const ScriptUI::AspectFitMode modes[] = {ScriptUI::AspectFitMode::WidthDrivesHeight, ScriptUI::AspectFitMode::HeightDrivesWidth,
                                             ScriptUI::AspectFitMode::FitInParent, ScriptUI::AspectFitMode::EnvelopeParent};
    for (ScriptUI::AspectFitMode mode : modes)
    {
        Ref<E::GameObject> framed = MakeRect("Framed", m_CanvasObject);
        Ref<ScriptUI::AspectRatioFitter> fitter;
        Script([&] {
            // With a ratio of 3 a square of 100 cannot stay as it is: driven by its width the
            // height becomes 100 / 3, about 33.3, and driven by its height the width becomes 300.
            RectOf(framed)->set_sizeDelta(E::Vector2{100.0F, 100.0F});
            fitter = framed->AddComponent<ScriptUI::AspectRatioFitter>();
            fitter->set_aspectRatio(3.0F);
            // Added after the size and the ratio are set, so the first change it reacts to comes
            // from choosing the mode.
            framed->AddComponent<DestroyOnResize>()->armed = true;
        });
        LoggedUIExceptions().clear();
        const size_t errorsBefore = ErrorsContaining("");
        // The setter applies the mode at once, so no Settle is needed, and anything thrown on the
        // way would come back as text.
        const std::string raised = Raised([&] { fitter->set_aspectMode(static_cast<int32_t>(mode)); });
        EXPECT_EQ(raised, "") << static_cast<int>(mode);
        EXPECT_FALSE(framed) << static_cast<int>(mode) << ": the handler destroyed the object";
        EXPECT_TRUE(LoggedUIExceptions().empty()) << static_cast<int>(mode) << ": "
                                                  << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
        EXPECT_EQ(ErrorsContaining(""), errorsBefore) << static_cast<int>(mode);
        // Reached only if the expectation above failed; it keeps the object out of the next mode's
        // round.
        if (framed)
        {
            DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(framed.Get())));
        }
    }
}
} // namespace
} // namespace LayoutMidPassDestroyTests
