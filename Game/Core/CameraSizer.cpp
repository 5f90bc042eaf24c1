/*
 * Sets camera sizes from the screen when a behaviour starts; a later change of screen has no
 * effect until Start runs again. CameraSizer works from a zoom in units across, AspectFitter
 * rescales the size already set, and SiblingFinder only searches the hierarchy.
 */
#include "Game/Core/CameraSizer.h"
#include <cmath>
#include <vector>
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

namespace E = OrvelEngine;
using Durnex::Ref;

float CameraSizer::ScreenWidth() { return static_cast<float>(E::Screen::get_width()); }
float CameraSizer::ScreenHeight() { return static_cast<float>(E::Screen::get_height()); }
float CameraSizer::HalfHeightInUnits() const { return ScreenHeight() * 0.5F / pixelsPerUnit; }
float CameraSizer::WidthInUnits() const { return ScreenWidth() / pixelsPerUnit; }

void CameraSizer::Start()
{
    viewCamera = GetComponentInSelfOrChildren<E::Camera>();
    viewCamera->set_orthographicSize(ComputeSize());
}

float CameraSizer::ComputeSize()
{
    const float aspect = viewCamera->get_aspect();
    const float zoom = aspect < 1.5F ? 16.0F : aspect * 10.0F;
    // pixelsPerUnit cancels out, leaving zoom / (2 * aspect): 17.75 / 3.55 = 5 at aspect 1.775,
    // and 16 / 2.667 = 6 at 4:3.
    return zoom * HalfHeightInUnits() / WidthInUnits();
}

float CameraSizer::FindPixelPerfectSize(bool roundUp)
{
    std::vector<float> zooms;
    std::vector<float> sizes;
    // Zooms run from 20 + 16/16 = 21 down to 14 + 1/16 = 14.0625, so the lists hold larger zooms
    // first.
    for (int n = 20; n >= 14; --n)
    {
        for (int k = 16; k >= 1; --k)
        {
            const float zoom = static_cast<float>(n) + static_cast<float>(k) * 0.0625F;
            float size = zoom * HalfHeightInUnits() / WidthInUnits();
            // Pixels per unit, equal to screen width / zoom: 1136 / 17.75 = 64.
            const float p = ScreenHeight() / (2.0F * size);
            const bool counts = std::fmod(p, 16.0F) == 0.0F || std::fmod(p, 24.0F) == 0.0F || std::fmod(p, 8.0F) == 0.0F ||
                                std::fmod(p, 28.0F) == 0.0F || (roundUp && std::fmod(p, 16.0F) < snapTolerance);
            if (!counts)
                continue;
            if (roundUp)
                size = std::floor(size + snapTolerance);
            zooms.push_back(static_cast<float>(n));
            sizes.push_back(size);
        }
    }
    // The list holds the whole part n, so a zoom of 18.75 passes as 18. Failing that, the largest
    // zoom found wins.
    for (size_t i = 0; i < zooms.size(); ++i)
        if (zooms[i] <= 18.0F)
            return sizes[i];
    return sizes.empty() ? 0.0F : sizes[0];
}

void AspectFitter::Start()
{
    viewCamera = GetComponentInSelfOrChildren<E::Camera>();
    // Size 5 at 4:3 becomes 1.775 / 1.333 * 5 = 6.66, so half the width stays 8.875.
    viewCamera->set_orthographicSize(kReferenceAspect / viewCamera->get_aspect() * viewCamera->get_orthographicSize());
}

void SiblingFinder::Start()
{
    Ref<E::Transform> own = get_transform();
    Ref<E::Transform> parent = own->get_parentTransform();
    if (!parent)
        return;
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<E::Transform> child = parent->GetChild(i);
        if (!E::Object::op_Equality(child, own))
            sibling = child;
    }
}
