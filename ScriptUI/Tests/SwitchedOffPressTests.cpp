// Controls switched off while a press or a drag on them is held hear no
// release: the dispatch passes disabled components over. The press or drag
// is over for them when they are switched off, as for every selectable, so
// nothing goes on acting for it.
#include <gtest/gtest.h>
#include <vector>
#include "ScriptUI/Controls/ScrollRect.h"
#include "ScriptUI/Controls/Scrollbar.h"
#include "ScriptUI/Events/UIEventDispatch.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace SwitchedOffPressTests
{
using namespace UITestScene;

std::vector<float>& PagedValues()
{
    static std::vector<float> s_Values;
    return s_Values;
}
void RecordPagedValue(float value) { PagedValues().push_back(value); }

namespace
{
class SwitchedOffPressTest : public ControlFixture
{
protected:
    Ref<E::GameObject> StretchedOver(const char* name, Ref<E::GameObject> parent)
    {
        Ref<E::GameObject> made = MakeRect(name, parent);
        RectOf(made)->set_anchorMin(E::Vector2{0.0F, 0.0F});
        RectOf(made)->set_anchorMax(E::Vector2{1.0F, 1.0F});
        RectOf(made)->set_sizeDelta(E::Vector2{0.0F, 0.0F});
        return made;
    }
    static Ref<ScriptUI::PointerEventInfo> LeftAt(float x, float y)
    {
        Ref<ScriptUI::PointerEventInfo> record = Pointer();
        record->pointerPosition = E::Vector2{x, y};
        return record;
    }
    // The release as the router sends it: through the dispatch.
    static void Release(Ref<E::GameObject> target, Ref<ScriptUI::PointerEventInfo> record, ScriptUI::UIHandlerKind kind)
    {
        ScriptUI::UIEventDispatch::ExecuteOn(target, Ref<ScriptUI::UIEventData>(record), kind);
    }
};

class SwitchedOffScrollbarTest : public SwitchedOffPressTest
{
protected:
    void SetUp() override
    {
        SwitchedOffPressTest::SetUp();
        if (HasFatalFailure())
            return;
        PagedValues().clear();
        // A 20 x 200 bar from bottom to top, its handle over a sliding area stretched over it.
        m_Bar = MakeControl<ScriptUI::Scrollbar>("Scrollbar", E::Vector2{0.0F, 0.0F}, E::Vector2{20.0F, 200.0F});
        Ref<E::GameObject> area = StretchedOver("Sliding Area", m_Bar->get_ownerGameObject());
        m_Bar->set_direction(static_cast<int32_t>(ScriptUI::ScrollbarDirection::BottomToTop));
        m_Bar->set_handleRect(RectOf(StretchedOver("Handle", area)));
        m_Bar->valueChanged->AddAction(E::ListenerAction<float>::Create<&RecordPagedValue>());
        m_Bar->set_value(0.0F); // the handle spans y -100..-60
        PagedValues().clear();
    }
    void TearDown() override
    {
        m_Bar = nullptr;
        SwitchedOffPressTest::TearDown();
    }
    Ref<ScriptUI::Scrollbar> m_Bar;
};

TEST_F(SwitchedOffScrollbarTest, ItStopsPagingAndLaterPressesPageOnceAFrame)
{
    Ref<ScriptUI::PointerEventInfo> above = LeftAt(0.0F, 90.0F);
    m_Bar->OnPressDown(above);
    ASSERT_EQ(PagedValues().size(), 1U) << "the first page at once";
    m_Bar->set_enabled(false);
    Release(m_Bar->get_ownerGameObject(), above, ScriptUI::UIHandlerKind::PressUp);
    m_Bar->set_value(0.0F);
    PagedValues().clear();
    Frames(3);
    EXPECT_TRUE(PagedValues().empty()) << "a switched-off bar went on paging";
    EXPECT_FLOAT_EQ(m_Bar->get_value(), 0.0F);

    // Off and on again before the old paging had its next pass: a new press
    // pages once a frame, not once more for the old press as well.
    m_Bar->OnPressDown(above);
    m_Bar->set_enabled(false);
    m_Bar->set_enabled(true);
    m_Bar->set_value(0.0F);
    PagedValues().clear();
    m_Bar->OnPressDown(above);
    Frames(2);
    ASSERT_EQ(PagedValues().size(), 3U);
    EXPECT_NEAR(PagedValues().back(), 0.6F, 1e-5F);
}

class SwitchedOffScrollRectTest : public SwitchedOffPressTest
{
protected:
    // A 300 x 300 view at the origin with a content as large at its centre.
    void SetUp() override
    {
        SwitchedOffPressTest::SetUp();
        if (HasFatalFailure())
            return;
        Ref<E::GameObject> view = MakeRect("View", m_Canvas);
        RectOf(view)->set_sizeDelta(E::Vector2{300.0F, 300.0F});
        m_Content = RectOf(MakeRect("Content", view));
        m_Content->set_sizeDelta(E::Vector2{300.0F, 300.0F});
        m_Scroll = view->AddComponent<ScriptUI::ScrollRect>();
        m_Scroll->set_content(m_Content);
        Frame();
    }
    void TearDown() override
    {
        m_Scroll = nullptr;
        m_Content = nullptr;
        SwitchedOffPressTest::TearDown();
    }
    float ContentX() { return m_Content->get_anchoredPosition().x; }
    Ref<ScriptUI::ScrollRect> m_Scroll;
    Ref<E::RectTransform> m_Content;
};

TEST_F(SwitchedOffScrollRectTest, ContentDraggedPastTheEdgeReturnsOnceTheViewIsOnAgain)
{
    m_Scroll->OnDragCandidate(LeftAt(0.0F, 0.0F));
    m_Scroll->OnDragStart(LeftAt(0.0F, 0.0F));
    m_Scroll->OnDragMove(LeftAt(100.0F, 0.0F));
    ASSERT_GT(ContentX(), 40.0F) << "held past the edge by the drag";
    m_Scroll->set_enabled(false);
    Release(m_Scroll->get_ownerGameObject(), LeftAt(100.0F, 0.0F), ScriptUI::UIHandlerKind::DragStop);
    m_Scroll->set_enabled(true);
    Frames(100);
    EXPECT_NEAR(ContentX(), 0.0F, 0.5F) << "the drag ended with the switch-off: the content springs back";
}
} // namespace
} // namespace SwitchedOffPressTests
