#pragma once
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/RaycastHit2D.h"

namespace OrvelEngine
{
// OrvelEngine.MouseHitRecord: what the mouse is over in one channel, and the
// camera through which it was found. Both null: the empty record.
struct MouseHitRecord
{
    Ref<GameObject> target;
    Ref<Camera> camera;

    // Same target through the same camera, by engine object equality (so a
    // destroyed object equals null).
    static bool SameHit(MouseHitRecord a, MouseHitRecord b);
    // Both target and camera are live engine objects.
    static bool op_Implicit(MouseHitRecord hit);
    explicit operator bool() const { return op_Implicit(*this); }
    // The message to every script on the target that has a method of that
    // name; no receiver is no error.
    void SendMessage(Ref<System::String> name) const;
};

// The names of the seven mouse messages, the script methods that receive them.
namespace MouseMessages
{
inline constexpr const char kPress[] = "OnCursorPress";
inline constexpr const char kDrag[] = "OnCursorDrag";
inline constexpr const char kClick[] = "OnCursorClick";
inline constexpr const char kRelease[] = "OnCursorRelease";
inline constexpr const char kEnter[] = "OnCursorEnter";
inline constexpr const char kOver[] = "OnCursorOver";
inline constexpr const char kExit[] = "OnCursorExit";
} // namespace MouseMessages

// OrvelEngine.SendMouseEvents: once per frame, finds what the mouse is over
// through every camera in three independent channels (0 the screen-space GUI
// elements, 1 3D colliders, 2 2D colliders) and sends the mouse messages
// from the change against the last frame and the pending press.
class SendMouseEvents : public System::Object
{
public:
    enum
    {
        kChannelCount = 3,
    };

    // The engine's per-frame entry. A nonzero mouseUsed (the immediate-mode
    // GUI took the mouse) empties every channel; a nonzero skipRTCameras
    // skips the cameras that draw into a texture.
    static void DoSendMouseEvents(int32_t mouseUsed, int32_t skipRTCameras);
    // The messages of one channel for this frame's record.
    static void SendMouseMessages(int32_t channel, MouseHitRecord hit);

    static void cctor();

    // Per channel: last frame's record, the record pressed on (empty when no
    // press is pending) and this frame's record.
    static Ref<Durnex::Array<MouseHitRecord>> m_LastHit;
    static Ref<Durnex::Array<MouseHitRecord>> m_MouseDownHit;
    static Ref<Durnex::Array<MouseHitRecord>> m_CurrentHit;
    // Reused every frame: one 2D intersection, and the cameras (replaced when
    // the camera count changes).
    static Ref<Durnex::Array<RaycastHit2D>> m_Hit2D;
    static Ref<Durnex::Array<Ref<Camera>>> m_Cameras;
    // The message names, made once.
    static Ref<Durnex::Array<Ref<System::String>>> m_MessageNames;
};

// MouseHitRecord and SendMouseEvents (after the camera, GUI layer and
// physics classes).
void RegisterSendMouseEventsClasses(Durnex::Image* image);
} // namespace OrvelEngine
