#pragma once
// The one replaceable object through which the tile runtime reports to the
// editing tools: progress, created objects, list order changes, and the
// rule for destroying empty chunks. The player keeps the default object,
// which does nothing, so progress is never shown.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

namespace OrvelEngine
{
class GameObject;
class Object;
}
class TileSystem;

class EditorHooks : public System::Object
{
public:
    // 0: destroy empty chunks when not playing, else as 2; 1: never;
    // 2: follow the tile system's DestroyEmptyChunks.
    int32_t DestroyMode;

    void ctor() { DestroyMode = 2; }

    virtual void OnObjectCreated(Durnex::Ref<OrvelEngine::GameObject>) {}
    virtual bool IsIgnored(Durnex::Ref<TileSystem>) { return false; }
    virtual void OnListOrderChanged(Durnex::Ref<TileSystem>) {}
    virtual void HideProgress() {}
    virtual void ShowProgress(Durnex::Ref<System::String>, Durnex::Ref<System::String>, float) {}
    virtual bool ShowCancelableProgress(Durnex::Ref<System::String>, Durnex::Ref<System::String>, float) { return false; }

    static inline bool RegisterTileSystems = false;
    static inline bool ProgressEnabled = true;
    static Durnex::Ref<EditorHooks> get_Current();
    static void set_Current(Durnex::Ref<EditorHooks> hooks);

    static void DestroyObject(Durnex::Ref<OrvelEngine::Object> object);
    static void DestroyObjectForEditor(Durnex::Ref<OrvelEngine::Object> object);
    static void NotifyObjectCreated(Durnex::Ref<OrvelEngine::GameObject> gameObject);
    static bool ShouldDestroyEmptyChunks(Durnex::Ref<TileSystem> system);
    static void ReportProgress(Durnex::Ref<System::String> title, Durnex::Ref<System::String> message, float fraction);
    static bool ReportCancelableProgress(Durnex::Ref<System::String> title, Durnex::Ref<System::String> message, float fraction);
    static void ClearProgress();

    // Back to the player's state (tests).
    static void ResetStatics();
};
