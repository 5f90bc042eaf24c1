/*
 * Keeps the current hooks object and passes notices and progress on to it. get_Current creates a
 * default object when none is set, so giving set_Current a null brings the default back at the
 * next call. The destroy helpers go by the engine's mode and do not ask the hooks.
 */
#include "TileMap/EditorHooks.h"
#include "TileMap/TileMapEngine.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/TileSystem.h"

namespace
{
Durnex::Ref<EditorHooks> s_Current;
}

Durnex::Ref<EditorHooks> EditorHooks::get_Current()
{
    if (s_Current.Get() == nullptr)
        s_Current = Durnex::New<EditorHooks>();
    return s_Current;
}

void EditorHooks::set_Current(Durnex::Ref<EditorHooks> hooks)
{
    s_Current = hooks;
}

void EditorHooks::ResetStatics()
{
    s_Current = nullptr;
    RegisterTileSystems = false;
    ProgressEnabled = true;
}

void EditorHooks::DestroyObject(Durnex::Ref<OrvelEngine::Object> object)
{
    if (!object)
        return;
    if (TileMapEngine::Get().IsPlaying())
        OrvelEngine::Object::Destroy(object);
    else
        OrvelEngine::Object::DestroyImmediate(object);
}

// Goes by IsEditor rather than IsPlaying: when both are true, the object is destroyed at once here
// but deferred in DestroyObject.
void EditorHooks::DestroyObjectForEditor(Durnex::Ref<OrvelEngine::Object> object)
{
    if (!object)
        return;
    if (TileMapEngine::Get().IsEditor())
        OrvelEngine::Object::DestroyImmediate(object);
    else
        OrvelEngine::Object::Destroy(object);
}

void EditorHooks::NotifyObjectCreated(Durnex::Ref<OrvelEngine::GameObject> gameObject)
{
    get_Current()->OnObjectCreated(gameObject);
}

bool EditorHooks::ShouldDestroyEmptyChunks(Durnex::Ref<TileSystem> system)
{
    switch (get_Current()->DestroyMode)
    {
        case 1:
            return false;
        case 2:
            return system->DestroyEmptyChunks;
        // Also takes values other than 0. With DestroyEmptyChunks off, empty chunks still go while
        // not playing.
        default:
            return !TileMapEngine::Get().IsPlaying() || system->DestroyEmptyChunks;
    }
}

void EditorHooks::ReportProgress(Durnex::Ref<System::String> title, Durnex::Ref<System::String> message, float fraction)
{
    if (ProgressEnabled)
        get_Current()->ShowProgress(title, message, fraction);
}

bool EditorHooks::ReportCancelableProgress(Durnex::Ref<System::String> title, Durnex::Ref<System::String> message, float fraction)
{
    return ProgressEnabled ? get_Current()->ShowCancelableProgress(title, message, fraction) : false;
}

void EditorHooks::ClearProgress()
{
    // Does not depend on ProgressEnabled, so progress shown before the flag was turned off can
    // still be hidden.
    get_Current()->HideProgress();
}
