#pragma once
// World positions of nine reference points of the screen as the UI camera
// sees them, snapped down to the sprites' 1/16-unit grid. The camera is the
// first object tagged "UICamera", looked up on every call so a camera made
// or moved later is seen as it is now. Without one, a call raises the
// null-reference exception.
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/MathValues.h"

struct ScreenAnchors
{
    static OrvelEngine::Vector3 Center();
    static OrvelEngine::Vector3 BottomCenter();
    static OrvelEngine::Vector3 TopCenter();
    static OrvelEngine::Vector3 LeftCenter();
    static OrvelEngine::Vector3 RightCenter();
    static OrvelEngine::Vector3 BottomLeft();
    static OrvelEngine::Vector3 BottomRight();
    static OrvelEngine::Vector3 TopLeft();
    static OrvelEngine::Vector3 TopRight();

    static Durnex::Ref<OrvelEngine::Camera> FindCamera();
    // The depth of the z = 0 plane in front of a camera at negative z.
    static float CameraDistance();
    // x and y moved down to the next multiple of 1/16; z unchanged.
    static OrvelEngine::Vector3 SnapToSixteenth(OrvelEngine::Vector3 v);
};
