/*
 * Supplies script components and a fixture for checking how layout runs and where it puts things.
 * SetUp registers the component classes, empties the step list and makes a canvas of 1000 by 1000;
 * a test then adds components, runs a pass with Settle and reads the steps, the queued roots or a
 * placement. Both recording classes write to one shared list, so their calls can be compared in
 * order. The classes have to be registered before a test adds one to an object.
 */
#pragma once
// Layout tests over the script UI fixture: size sources whose answers the
// test sets, a node that records when the rebuilder reaches it, the rebuild
// queue's roots, and where a rect sits inside its parent.
#include <string>
#include <vector>
#include "ScriptUI/Layout/CanvasScaler.h"
#include "ScriptUI/Layout/LayoutElement.h"
#include "ScriptUI/Layout/LayoutGroups.h"
#include "ScriptUI/Layout/UILayoutRebuilder.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace LayoutTestSupport
{
using namespace UITestScene;

// A size source giving fixed sizes at a fixed priority.
class FixedSizeSource : public ScriptUI::UIComponentBase, public ScriptUI::ILayoutSizeSource
{
public:
    // The getters read these by position, 0 to 2 for width and 3 to 5 for height.
    float sizes[6]; // min, preferred, flexible width; min, preferred, flexible height
    int32_t priority;
    void ctor()
    {
        // -1 means no size, the same mark AddElement uses, so the heights give no size unless a
        // test writes them.
        for (float& size : sizes)
            size = -1.0F;
        UIComponentBase::ctor();
    }
    // Overwrites all three widths and leaves the heights alone: after Give(0, 10, 20), Give(1, 50)
    // leaves a minimum of 50 and a preferred width of -1, not 20. It only writes fields and marks
    // no layout dirty, so a test that changes sizes after a pass has to ask for the next rebuild
    // itself.
    void Give(int32_t atPriority, float minWidth, float preferredWidth = -1.0F, float flexibleWidth = -1.0F)
    {
        priority = atPriority;
        sizes[0] = minWidth;
        sizes[1] = preferredWidth;
        sizes[2] = flexibleWidth;
    }
    // Nothing is computed because the getters read the array directly, so a changed size shows in
    // the next getter call.
    void ComputeHorizontalInput() override {}
    void ComputeVerticalInput() override {}
    float GetMinWidth() override { return sizes[0]; }
    float GetPreferredWidth() override { return sizes[1]; }
    float GetFlexibleWidth() override { return sizes[2]; }
    float GetMinHeight() override { return sizes[3]; }
    float GetPreferredHeight() override { return sizes[4]; }
    float GetFlexibleHeight() override { return sizes[5]; }
    int32_t GetLayoutPriority() override { return priority; }
};

// What the recording nodes saw, as "Step:object" in order.
inline std::vector<std::string>& LayoutSteps()
{
    // A static inside an inline function is one object for the whole program, so all the sources
    // that include this header share the list.
    static std::vector<std::string> s_Steps;
    return s_Steps;
}

// A size source and a plain driver that records each call.
class RecordingLayoutNode : public ScriptUI::UIComponentBase, public ScriptUI::ILayoutSizeSource, public ScriptUI::ILayoutDriver
{
public:
    bool raises; // the horizontal size computation fails
    void ctor() { UIComponentBase::ctor(); }
    // A node on an object named Child notes "SizeX:Child". Objects with the same name cannot be
    // told apart in the list, so tests should name them differently.
    void Note(const char* step) { LayoutSteps().push_back(std::string(step) + ":" + Durnex::StringToUtf8(get_ownerGameObject()->get_name())); }
    void ComputeHorizontalInput() override
    {
        // Noted before the exception, so the list shows that the failing computation was reached.
        Note("SizeX");
        if (raises)
            Durnex::ThrowInvalidOperationException("%s", "size computation failed");
    }
    void ComputeVerticalInput() override { Note("SizeY"); }
    void ApplyHorizontalLayout() override { Note("PlaceX"); }
    void ApplyVerticalLayout() override { Note("PlaceY"); }
    // The sizes are all -1, so the node is a size source that asks for no space of its own.
    float GetMinWidth() override { return -1.0F; }
    float GetPreferredWidth() override { return -1.0F; }
    float GetFlexibleWidth() override { return -1.0F; }
    float GetMinHeight() override { return -1.0F; }
    float GetPreferredHeight() override { return -1.0F; }
    float GetFlexibleHeight() override { return -1.0F; }
    int32_t GetLayoutPriority() override { return 0; }
};

// A self driver that records its calls (it runs before the other drivers of its object).
class RecordingSelfDriver : public ScriptUI::UIComponentBase, public ScriptUI::ILayoutSelfDriver
{
public:
    void ctor() { UIComponentBase::ctor(); }
    // Writes to the same list as RecordingLayoutNode but with its own step names, so a test can
    // check that "SelfX" comes before "PlaceX" on one object.
    void Note(const char* step) { LayoutSteps().push_back(std::string(step) + ":" + Durnex::StringToUtf8(get_ownerGameObject()->get_name())); }
    void ApplyHorizontalLayout() override { Note("SelfX"); }
    void ApplyVerticalLayout() override { Note("SelfY"); }
};

// The test classes join the UI image once a runtime start, beside the fixture's own.
inline void RegisterLayoutTestClasses()
{
    using namespace Durnex;
    Image* image = FindOpenImage(kScriptUIImageName);
    // The three classes are registered together, so finding the first means an earlier test in
    // this runtime start has added them all. Registering only some of them would break this check.
    if (image == nullptr || FindClass(image, "", "FixedSizeSource") != nullptr)
        return;
    Class* componentBase = FindClass(image, kScriptUINamespace, "UIComponentBase");
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    // The script runtime does not learn the C++ base classes by itself, so the parent and the
    // interface are named again here. Without the interface, a search by it would not find the
    // component.
    ClassBuilder<FixedSizeSource>(image, "", "FixedSizeSource")
        .Parent(componentBase)
        .Implements(ScriptUI::UIClass(ScriptUI::UIClassKind::LayoutSizeSource))
        .Constructor<&FixedSizeSource::ctor>()
        .Method<&FixedSizeSource::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&FixedSizeSource::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&FixedSizeSource::GetMinWidth>("GetMinWidth", overridable)
        .Method<&FixedSizeSource::GetPreferredWidth>("GetPreferredWidth", overridable)
        .Method<&FixedSizeSource::GetFlexibleWidth>("GetFlexibleWidth", overridable)
        .Method<&FixedSizeSource::GetMinHeight>("GetMinHeight", overridable)
        .Method<&FixedSizeSource::GetPreferredHeight>("GetPreferredHeight", overridable)
        .Method<&FixedSizeSource::GetFlexibleHeight>("GetFlexibleHeight", overridable)
        .Method<&FixedSizeSource::GetLayoutPriority>("GetLayoutPriority", overridable)
        .Build();
    // Declares both interfaces, so a search for either size sources or drivers finds the node. The
    // raises flag is not registered as a script field; tests set it from C++.
    ClassBuilder<RecordingLayoutNode>(image, "", "RecordingLayoutNode")
        .Parent(componentBase)
        .Implements(ScriptUI::UIClass(ScriptUI::UIClassKind::LayoutSizeSource))
        .Implements(ScriptUI::UIClass(ScriptUI::UIClassKind::LayoutDriver))
        .Constructor<&RecordingLayoutNode::ctor>()
        .Method<&RecordingLayoutNode::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&RecordingLayoutNode::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&RecordingLayoutNode::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
        .Method<&RecordingLayoutNode::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
        .Method<&RecordingLayoutNode::GetMinWidth>("GetMinWidth", overridable)
        .Method<&RecordingLayoutNode::GetPreferredWidth>("GetPreferredWidth", overridable)
        .Method<&RecordingLayoutNode::GetFlexibleWidth>("GetFlexibleWidth", overridable)
        .Method<&RecordingLayoutNode::GetMinHeight>("GetMinHeight", overridable)
        .Method<&RecordingLayoutNode::GetPreferredHeight>("GetPreferredHeight", overridable)
        .Method<&RecordingLayoutNode::GetFlexibleHeight>("GetFlexibleHeight", overridable)
        .Method<&RecordingLayoutNode::GetLayoutPriority>("GetLayoutPriority", overridable)
        .Build();
    // Has no size source interface, so it takes part only in the placing steps and registers no
    // size getters.
    ClassBuilder<RecordingSelfDriver>(image, "", "RecordingSelfDriver")
        .Parent(componentBase)
        .Implements(ScriptUI::UIClass(ScriptUI::UIClassKind::LayoutSelfDriver))
        .Constructor<&RecordingSelfDriver::ctor>()
        .Method<&RecordingSelfDriver::ApplyHorizontalLayout>("ApplyHorizontalLayout", overridable)
        .Method<&RecordingSelfDriver::ApplyVerticalLayout>("ApplyVerticalLayout", overridable)
        .Build();
}

// Where a rect sits in its parent's rect: its left and top insets and its size.
struct Placement
{
    // Taken from world corners, so in world units. A negative left or top means the rect sticks
    // out of its parent on that side.
    float left, top, width, height;
};

class LayoutFixture : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal assertion leaves only the function it is in, so without this check the set-up
        // would go on with a scene that was not fully made.
        if (HasFatalFailure())
            return;
        // Needs the runtime that the base set-up started, and has to come before a test adds one
        // of these components.
        RegisterLayoutTestClasses();
        LayoutSteps().clear();
        MapCanvasShaders();
        m_CanvasObject = MakeCanvas("Canvas");
        RectOf(m_CanvasObject)->set_sizeDelta(E::Vector2{1000.0F, 1000.0F});
    }
    void TearDown() override
    {
        LayoutSteps().clear();
        Fixture::TearDown();
    }

    // The roots waiting in the layout queue, by object name.
    static std::vector<std::string> QueuedRoots()
    {
        std::vector<std::string> roots;
        // Reads the queue in index order and takes nothing out, so a test can look at it between
        // marking a layout and calling Settle.
        Ref<ScriptUI::RebuildQueue> queue = ScriptUI::CanvasRebuildRegistry::get_Instance()->m_LayoutRebuildQueue;
        for (int32_t i = 0; i < queue->get_Count(); ++i)
        {
            // An entry of another class gives null here and is listed as "?", so the number of
            // names still matches the queue.
            Ref<ScriptUI::UILayoutRebuilder> rebuilder = Durnex::As<ScriptUI::UILayoutRebuilder>(queue->get_Item(i));
            roots.push_back(rebuilder ? Durnex::StringToUtf8(rebuilder->m_ToRebuild->get_ownerGameObject()->get_name()) : "?");
        }
        return roots;
    }
    // Runs the frame's pass so that what was marked while building is done.
    static void Settle() { SendWillRender(); }

    // For a parent spanning (0, 0) to (1000, 1000) and a child spanning (100, 850) to (300, 950),
    // the answer is left 100, top 50, width 200 and height 100. The child's parent must have a
    // rect transform, since the cast result is used without a check.
    static Placement PlacementOf(Ref<E::GameObject> child)
    {
        Ref<Durnex::Array<E::Vector3>> own = Durnex::Array<E::Vector3>::New(4);
        Ref<Durnex::Array<E::Vector3>> outer = Durnex::Array<E::Vector3>::New(4);
        RectOf(child)->FillWorldCorners(own);
        Durnex::As<E::RectTransform>(child->get_transform()->get_parentTransform())->FillWorldCorners(outer);
        // Corner 0 is the lower left and corner 2 the upper right. Only these two are read, so the
        // sizes are right for rects that are not rotated.
        const E::Vector3 low = own->Data()[0], high = own->Data()[2];
        // World y grows upwards, so the top inset is the parent's upper edge minus the child's:
        // 1000 - 950 = 50.
        return Placement{low.x - outer->Data()[0].x, outer->Data()[2].y - high.y, high.x - low.x, high.y - low.y};
    }

    // A child of the parent with a layout element of the given sizes (-1: none).
    static Ref<ScriptUI::LayoutElement> AddElement(Ref<E::GameObject> holder, float minWidth, float preferredWidth,
                                                   float minHeight = -1.0F, float preferredHeight = -1.0F)
    {
        // The element goes on the holder itself and no new object is made. Flexible sizes are not
        // touched and keep the values the component starts with.
        Ref<ScriptUI::LayoutElement> element = holder->AddComponent<ScriptUI::LayoutElement>();
        element->set_minWidth(minWidth);
        element->set_preferredWidth(preferredWidth);
        element->set_minHeight(minHeight);
        element->set_preferredHeight(preferredHeight);
        return element;
    }

    // Made again by each SetUp, and set only when the base set-up succeeded.
    Ref<E::GameObject> m_CanvasObject;
};
} // namespace LayoutTestSupport
