#include "Runtime/Misc/PlayerModules.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Camera/CameraScriptCalls.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ImmediateDrawingScriptCalls.h"
#include "Runtime/DurnexBindings/EngineBindings.h"
#include "Runtime/Graphics/Mesh/MeshScriptCalls.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererScriptCalls.h"
#include "Runtime/Graphics/SpriteScriptCalls.h"
#include "Runtime/Graphics/TextureScriptCalls.h"
#include "Runtime/IMGUI/GUIEventScriptCalls.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/ScriptPropertyNames.h"
#include "Runtime/Misc/DisplayInternalCalls.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/NotificationStore.h"
#include "Runtime/Misc/PlayerStandIns.h"
#include "Runtime/Misc/PrimitiveCreation.h"
#include "Runtime/Misc/ScreenInternalCalls.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/TouchScreenKeyboardInternalCalls.h"
#include "Runtime/Misc/ApplicationInternalCalls.h"
#include "Runtime/Misc/WWWAudioDownload.h"
#include "Runtime/Misc/WWWInternalCalls.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Particles/ParticleSystemScriptCalls.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Shaders/ShaderScriptCalls.h"
#include "Runtime/Social/GameCenterInternalCalls.h"
#include "Runtime/Streaming/AssetBundleScriptCalls.h"
#include "Runtime/Streaming/BuiltinResourceScriptCalls.h"
#include "Runtime/Streaming/ResourceScriptCalls.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Text/TextScriptCalls.h"
#include "Runtime/UI/CanvasModule.h"
#include "Runtime/UI/CanvasScriptCalls.h"

void RegisterAllModules()
{
    RegisterNavigationModule();
    RegisterAnimationModule();
    RegisterPhysicsModule();
    RegisterTerrainModule();
    RegisterPhysics2DModule();
    RegisterAudioModule();
    // This is a hook rather than a module of its own; it follows directly on the audio module's
    // registration.
    InstallAudioPlayerSettingsReader();
    RegisterCanvasModule();
    InstallPlayerStandIns();
}

void RegisterPlayerInternalCalls()
{
    // The script calls that reach the level's keep list and the primitive
    // builder find them through these hooks.
    SetKeepAcrossSceneLoadsFunction(&RegisterDontDestroyOnLoad);
    SetBuildPrimitiveFunction(&CreatePrimitive);
    RegisterEngineBindings();
    RegisterTimeInternalCalls();
    RegisterInputInternalCalls();
    RegisterApplicationInternalCalls();
    RegisterTouchScreenKeyboardInternalCalls();
    RegisterDisplayInternalCalls();
    RegisterNotificationInternalCalls();
    RegisterWWWInternalCalls();
    RegisterGameCenterInternalCalls();
    RegisterBuiltinResourceInternalCalls();
    RegisterResourceInternalCalls();
    RegisterAssetBundleInternalCalls();
    RegisterShaderInternalCalls();
    RegisterSpriteInternalCalls();
    RegisterCanvasInternalCalls();
    RegisterSkinnedMeshRendererInternalCalls();
    RegisterMeshInternalCalls();
    RegisterTextureInternalCalls();
    RegisterScreenInternalCalls();
    // Like the two hooks at the top, this hands over a function instead of binding script calls.
    SetScriptPassQualityCheck(&IsPassAllowedAtQuality);
    RegisterCameraScriptCalls();
    RegisterImmediateDrawingScriptCalls();
    RegisterParticleSystemScriptCalls();
    RegisterScriptPropertyNameCalls();
    RegisterTextInternalCalls();
    RegisterIMGUIInternalCalls();
    RegisterGUIEventInternalCalls();
}

void InstallPlayerModuleSteps()
{
    // Only the addresses are passed, modules first and script calls second. Both functions have
    // the same type, so swapping the arguments would still compile and the registry would run each
    // one in the other's place.
    ModuleRegistry::InstallPlayerSteps(&RegisterAllModules, &RegisterPlayerInternalCalls);
}
