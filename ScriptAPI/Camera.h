#pragma once
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Texture.h"

namespace OrvelEngine
{
// OrvelEngine.Camera: the members through which scripts find the cameras
// and what each of them sees. Every instance member is a script call on
// the engine camera; a null or destroyed receiver raises the null-reference
// exception.
class Camera : public Behaviour
{
public:
    float get_nearClipPlane();
    float get_farClipPlane();
    // Half the height of the view of an orthographic camera, in world units.
    float get_orthographicSize();
    void set_orthographicSize(float size);
    // Cameras render in ascending depth.
    float get_depth();
    // Width over height of the view.
    float get_aspect();
    // Layer masks: bit n for layer n.
    int32_t get_cullingMask();
    int32_t get_eventMask();
    // 1 skybox, 2 solid colour, 3 depth only, 4 nothing.
    int32_t get_clearFlags();
    // Null for a camera that draws to the screen.
    Ref<RenderTexture> get_targetTexture();
    // The camera's rectangle on the screen, in pixels.
    Rect get_pixelRect();
    float get_pixelWidth();
    float get_pixelHeight();
    // Screen points: x and y in pixels, z the distance from the camera.
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    // Pixels to the 0..1 range of the camera's rectangle; z is kept.
    Vector3 ScreenToViewportPoint(Vector3 position);
    // The ray through the pixel (x, y) of the point; z plays no part.
    Ray ScreenPointToRay(Vector3 position);

    // The first enabled camera of the game objects tagged "MainCamera", or null.
    static Ref<Camera> get_main();
    static int32_t get_allCamerasCount();
    // Fills `cameras` (on-screen cameras by depth, then off-screen ones) and
    // answers the count; a shorter array raises System.ArgumentException.
    static int32_t GetAllCameras(Ref<Durnex::Array<Ref<Camera>>> cameras);
};

// Camera (after the texture classes).
void RegisterCameraClasses(Durnex::Image* image);
} // namespace OrvelEngine
