#pragma once
#include "ScriptAPI/SceneClasses.h"

// OrvelEngine.UI.UIDestroyUtility: destroys engine objects the UI made for
// itself (material variants and copies), the same way whether the
// application plays or not.
namespace ScriptUI
{
struct UIDestroyUtility
{
    // Playing: at the end of the frame (a game object leaves its parent at
    // once); not playing: at once. None or destroyed: nothing.
    static void Destroy(Durnex::Ref<OrvelEngine::Object> object);
    // In the editor at once; in a player at the end of the frame, so the
    // object stays usable until then. None or destroyed: nothing.
    static void DestroyNow(Durnex::Ref<OrvelEngine::Object> object);
};

void RegisterUIDestroyUtilityClass(Durnex::Image* image);
} // namespace ScriptUI
