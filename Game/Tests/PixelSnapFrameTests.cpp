// The pixel snap beside a kit button, fed frame sizes a scene file can
// carry but no texture has: sizes past the int range and sizes of no number.
#include <cmath>
#include <limits>
#include "Game/Menus/DisplayHelpers.h"
#include "Game/Tests/MenuBench.h"
#include "TouchUI/Controls/Button.h"

namespace GameTest::PixelSnapFrameTests
{
namespace
{
class PixelSnapFrameTest : public MenuBench
{
protected:
    // A button of frame size (w, h) in texels with a snap beside it, after its first frame.
    Ref<Button> SnappedButton(float w, float h)
    {
        Ref<Button> button;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Snapped"));
            button = holder->AddComponent<Button>();
            button->frameUVRect = E::Rect{0.0F, 0.0F, 1.0F, 1.0F};
            button->texelsPerUV = E::Vector2{w, h};
            button->SetOffset(E::Vector3{0.5F, 0.5F, 0.5F});
            holder->AddComponent<ButtonPixelSnap>();
        });
        Frame();
        return button;
    }
};

// Past the int range every float is even: the size is taken, no half pixel.
// The odd side still snaps when the other is huge.
TEST_F(PixelSnapFrameTest, SizesBeyondTheIntRangeAreEvenAndStillSized)
{
    struct Case
    {
        float w, h;
        E::Vector3 offset;
    };
    for (Case c : {Case{3.0e9F, 21.0F, {0.0F, 0.03125F, 0.0F}}, Case{33.0F, -3.0e12F, {-0.03125F, 0.0F, 0.0F}},
                   Case{std::numeric_limits<float>::max(), 16777216.0F, {0.0F, 0.0F, 0.0F}}})
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Ref<Button> button = SnappedButton(c.w, c.h);
        EXPECT_FLOAT_EQ(button->width, c.w * 0.0625F);
        EXPECT_FLOAT_EQ(button->height, c.h * 0.0625F);
        EXPECT_FLOAT_EQ(button->offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(button->offset.y, c.offset.y);
        EXPECT_FLOAT_EQ(button->offset.z, 0.0F);
    }
    EXPECT_EQ(m_Log->CountContaining("pixel snap"), 0U);
}

TEST_F(PixelSnapFrameTest, ASizeOfNoNumberIsLoggedAndLeavesTheButtonAsItWas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float w, h;
    };
    for (Case c : {Case{nan, 20.0F}, Case{32.0F, nan}, Case{inf, 20.0F}, Case{32.0F, -inf}})
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        m_Log->Clear();
        Ref<Button> button = SnappedButton(c.w, c.h);
        EXPECT_EQ(m_Log->CountContaining("frame size that is not a number"), 1U);
        EXPECT_TRUE(std::isfinite(button->width) && std::isfinite(button->height)) << "no size of no number was set";
        EXPECT_EQ(button->offset.x, 0.5F);
        EXPECT_EQ(button->offset.y, 0.5F);
        EXPECT_EQ(button->offset.z, 0.5F);
    }
}
} // namespace
} // namespace GameTest::PixelSnapFrameTests
