/*
 * Converts orientation ids to masks and rotations, and turns a view by replacing its whole
 * transform. The view's bounds are recomputed from the difference between its old and new
 * transforms.
 */
#include "Classes/UI/OrientationTransforms.h"
#include <cmath>
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/UI/OrvelViewController.h"
#include "Platform/UIKit/UIView.h"

namespace
{
bool IsOrientation(int32_t value)
{
    return value >= 1 && value <= 4;
}
} // namespace

int32_t EngineOrientationFromInterface(int32_t interfaceOrientation, int32_t* orientationBit)
{
    // Falling back to 1 keeps the shift within 0 to 3; id 3 gives bit 4.
    const int32_t orientation = IsOrientation(interfaceOrientation) ? interfaceOrientation : 1;
    if (orientationBit != nullptr)
        *orientationBit = 1 << (orientation - 1);
    return orientation;
}

int32_t InterfaceOrientationFromEngine(int32_t orientation)
{
    return IsOrientation(orientation) ? orientation : 1;
}

int32_t InterfaceOrientationMask(int32_t orientation)
{
    // Shifts by the id itself, so id 3 gives 8 here but 4 as the orientationBit above.
    return IsOrientation(orientation) ? 1 << orientation : 0;
}

AffineTransform TransformForOrientation(int32_t orientation)
{
    constexpr float kPi = 3.14159265358979323846F;
    switch (orientation)
    {
    case 2: return AffineTransform::Rotation(kPi);
    case 3: return AffineTransform::Rotation(kPi / 2.0F);
    case 4: return AffineTransform::Rotation(-kPi / 2.0F);
    default: return AffineTransform::Identity();
    }
}

AffineTransform TransformBetweenOrientations(int32_t from, int32_t to)
{
    if (from == to)
        return AffineTransform::Identity();
    // Undoes the first rotation, then applies the second: from 3 to 4 is -90 degrees and another
    // -90, a half turn.
    return ConcatTransforms(InvertTransform(TransformForOrientation(from)), TransformForOrientation(to));
}

void ApplyOrientationTransform(const OrvelViewControllerBase* controller, UIView* view, int32_t orientation)
{
    AffineTransform target;
    if (GetSystemVersionFlags().atLeast80)
    {
        const int32_t current = controller != nullptr ? controller->InterfaceOrientation() : 1;
        target = TransformBetweenOrientations(IsOrientation(current) ? current : 1, orientation);
    }
    else
    {
        target = TransformForOrientation(orientation);
    }
    if (view == nullptr)
        return;
    const float width = view->BoundsWidth();
    const float height = view->BoundsHeight();
    // Must be computed before SetTransform overwrites the old transform. For a quarter turn a and
    // d are about 0 and b and c are 1 or -1, so 320 by 480 becomes 480 by 320; fabs drops the
    // sign.
    const AffineTransform change = ConcatTransforms(InvertTransform(view->Transform()), target);
    view->SetTransform(target);
    view->SetBoundsSize(std::fabs(width * change.a + height * change.c), std::fabs(width * change.b + height * change.d));
}
