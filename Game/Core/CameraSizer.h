#pragma once
// Orthographic sizes set once at start from the screen. CameraSizer gives
// every screen of aspect 1.5 or more the size 5 and narrower ones a size
// that keeps 16 units of zoom across; AspectFitter keeps the visible width a
// 1136 x 640 screen shows at the authored size.
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"

class CameraSizer : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::Camera> viewCamera;
    float pixelsPerUnit = 16.0F;
    float snapTolerance = 0.5F;

    void Start();

    static float ScreenWidth();
    static float ScreenHeight();
    float HalfHeightInUnits() const;
    float WidthInUnits() const;
    float ComputeSize();
    // A search for a size whose pixels per unit land on a common tile grid;
    // kept for tools, the game itself sizes by ComputeSize.
    float FindPixelPerfectSize(bool roundUp);
};

class AspectFitter : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::Camera> viewCamera;

    static constexpr float kReferenceAspect = 1.775F;
    void Start();
};

// Finds the last child of its parent that is not itself; nothing more.
class SiblingFinder : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::Transform> sibling;
    void Start();
};
