/*
 * The nine anchors pass a pixel point to Anchor, which asks the UI camera for the world point at
 * the depth of the z = 0 plane and snaps it. Pixels run from (0, 0) at the bottom left to (width,
 * height) at the top right. The screen size is read on each call, so a resize shows in the next
 * result.
 */
#include "Game/Core/ScreenAnchors.h"
#include <cmath>
#include "Game/GameNames.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

namespace E = OrvelEngine;
using Durnex::Ref;

namespace
{
constexpr float kSixteenth = 0.0625F;

// Negative values move down too, not towards zero: 0.3 becomes 0.25, while -0.3 splits into -1 and
// 0.7, 0.7 * 16 = 11.2 floors to 11, and -1 + 11/16 gives -0.3125.
float SnapDown(float v)
{
    // fmod keeps the sign of its argument, so without fabs a negative value would never test above
    // 0 and would stay unsnapped.
    if (std::fmod(std::fabs(v), kSixteenth) > 0.0F)
    {
        const float whole = std::floor(v);
        return whole + std::floor((v - whole) * 16.0F) * kSixteenth;
    }
    return v;
}

// The screen point in pixels to the snapped world point on the UI plane.
E::Vector3 Anchor(int32_t x, int32_t y)
{
    Ref<E::Camera> camera = ScreenAnchors::FindCamera();
    const float depth = ScreenAnchors::CameraDistance();
    if (!camera)
        Durnex::ThrowNullReferenceException();
    return ScreenAnchors::SnapToSixteenth(
        camera->ScreenToWorldPoint(E::Vector3{static_cast<float>(x), static_cast<float>(y), depth}));
}

int32_t Width() { return E::Screen::get_width(); }
int32_t Height() { return E::Screen::get_height(); }
} // namespace

Ref<E::Camera> ScreenAnchors::FindCamera()
{
    Ref<E::GameObject> holder = E::GameObject::FindGameObjectWithTag(Durnex::NewString(GameNames::kUICameraTag));
    if (!holder)
        Durnex::ThrowNullReferenceException();
    return holder->GetComponent<E::Camera>();
}

// A camera at z = -10 gives 10.
float ScreenAnchors::CameraDistance()
{
    Ref<E::Camera> camera = FindCamera();
    if (!camera)
        Durnex::ThrowNullReferenceException();
    return -camera->get_transform()->get_position().z;
}

E::Vector3 ScreenAnchors::SnapToSixteenth(E::Vector3 v)
{
    return E::Vector3{SnapDown(v.x), SnapDown(v.y), v.z};
}

E::Vector3 ScreenAnchors::Center() { return Anchor(Width() / 2, Height() / 2); }
E::Vector3 ScreenAnchors::BottomCenter() { return Anchor(Width() / 2, 0); }
E::Vector3 ScreenAnchors::TopCenter() { return Anchor(Width() / 2, Height()); }
E::Vector3 ScreenAnchors::LeftCenter() { return Anchor(0, Height() / 2); }
E::Vector3 ScreenAnchors::RightCenter() { return Anchor(Width(), Height() / 2); }
E::Vector3 ScreenAnchors::BottomLeft() { return Anchor(0, 0); }
E::Vector3 ScreenAnchors::BottomRight() { return Anchor(Width(), 0); }
E::Vector3 ScreenAnchors::TopLeft() { return Anchor(0, Height()); }
E::Vector3 ScreenAnchors::TopRight() { return Anchor(Width(), Height()); }
