/*
 * Fills the engine's script image with its classes and hands that work to the start-up of the
 * script runtime. RegisterEngineScriptImage runs the group functions one after another on the same
 * image, and each group calls the registration functions of its classes. The order matters, since
 * groups use classes registered by earlier ones. Compile-time checks hold the value types and the
 * Object twin to the engine's memory layout. A start-up object installs the registration callback
 * at engine start and clears it at shutdown.
 */
#include "ScriptAPI/EngineScriptImage.h"
#include <cstddef>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/AttributeHelperEngine.h"
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/AudioSource.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GameCenterPlatform.h"
#include "ScriptAPI/ScriptFieldOffset.h"
#include "ScriptAPI/SocialRecords.h"
#include "ScriptAPI/StackTraceUtility.h"
#include "ScriptAPI/Animation.h"
#include "ScriptAPI/AnimationCurve.h"
#include "ScriptAPI/AnimationEvent.h"
#include "ScriptAPI/Animator.h"
#include "ScriptAPI/Gradient.h"
#include "ScriptAPI/Graphics.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/UnhandledExceptionHandler.h"
#include "ScriptAPI/YieldDirective.h"
#include "ScriptAPI/Coroutine.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/Terrain.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/NameAndFlags.h"
#include "ScriptAPI/NetworkTypes.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/OrvelException.h"
#include "ScriptAPI/Physics2D.h"
#include "ScriptAPI/PlaneEquation.h"
#include "ScriptAPI/TextAsset.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/SetupCoroutine.h"
#include "ScriptAPI/AsyncOperation.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Input.h"
#include "ScriptAPI/Display.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GuiWindowCallback.h"
#include "ScriptAPI/TrackedHandle.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/ResourceRequest.h"
#include "ScriptAPI/AssetBundle.h"
#include "ScriptAPI/AssetBundleRequest.h"
#include "ScriptAPI/AssetBundleCreateRequest.h"
#include "ScriptAPI/CacheIndex.h"
#include "ScriptAPI/ObjectStack.h"
#include "ScriptAPI/ScriptAttributes.h"
#include "ScriptAPI/ScriptFieldAttributes.h"
#include "ScriptAPI/ScriptEvent.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "ScriptAPI/WWW.h"
#include "ScriptAPI/WebForm.h"
#include "ScriptAPI/WebTextEscaper.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/CharacterInfo.h"
#include "ScriptAPI/TextGenerator.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/GUILayer.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/LayoutCell.h"
#include "ScriptAPI/GUISkin.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/SendMouseEvents.h"
#include "ScriptAPI/Sprite.h"
#include "ScriptAPI/UserAuthorizationDialog.h"

// The value types cross to the engine by address: their layouts are the engine's.
static_assert(sizeof(OrvelEngine::Vector2) == 8 && sizeof(OrvelEngine::Vector2) == sizeof(Vector2f));
// Twelve bytes are three packed floats; padding or an added member in either type stops the build
// here.
static_assert(sizeof(OrvelEngine::Vector3) == 12 && sizeof(OrvelEngine::Vector3) == sizeof(Vector3f));
static_assert(sizeof(OrvelEngine::Vector4) == 16 && sizeof(OrvelEngine::Vector4) == sizeof(Vector4f));
static_assert(sizeof(OrvelEngine::Quaternion) == 16 && sizeof(OrvelEngine::Quaternion) == sizeof(Quaternionf));
// Sixteen floats of four bytes. Size alone says nothing about their order, so offsets are checked
// below as well: e01 is element 0 + 4 * 1 = 4, which is byte 16.
static_assert(sizeof(OrvelEngine::Matrix4x4) == 64 && sizeof(OrvelEngine::Matrix4x4) == sizeof(Matrix4x4f));
static_assert(sizeof(OrvelEngine::Color) == 16 && sizeof(OrvelEngine::Color) == sizeof(ColorRGBA));
// One byte for each channel here, against a four-byte float for each in Color, so the two are not
// interchangeable by address.
static_assert(sizeof(OrvelEngine::Color32) == 4 && sizeof(OrvelEngine::Color32) == sizeof(PackedColorRGBA));
static_assert(sizeof(OrvelEngine::Rect) == 16 && sizeof(OrvelEngine::Rect) == sizeof(Rectf));
// Two three-float vectors, 2 * 12 = 24 bytes, the same total as Ray; the offset checks further
// down fix the second member's place.
static_assert(sizeof(OrvelEngine::Bounds) == 24 && sizeof(OrvelEngine::Bounds) == sizeof(AABB));
// Outside the namespace plain Ray means the engine's type, while OrvelEngine::Ray is the script's.
static_assert(sizeof(OrvelEngine::Ray) == 24 && sizeof(OrvelEngine::Ray) == sizeof(Ray));
static_assert(sizeof(OrvelEngine::PlaneEquation) == 16 && sizeof(OrvelEngine::PlaneEquation) == sizeof(Plane));
// Matrices column by column: element (row, column) at row + 4 * column.
static_assert(offsetof(OrvelEngine::Matrix4x4, e10) == 4 && offsetof(OrvelEngine::Matrix4x4, e01) == 16 &&
              offsetof(OrvelEngine::Matrix4x4, e33) == 60);
// Types of equal size can still hold their members in another order, so the place of the second
// member is compared too.
static_assert(offsetof(OrvelEngine::Bounds, m_Extent) == offsetof(AABB, m_Extent));
static_assert(offsetof(OrvelEngine::Ray, m_Direction) == offsetof(Ray, m_Direction));
static_assert(offsetof(OrvelEngine::PlaneEquation, m_Distance) == offsetof(Plane, m_Distance));
// Width has to lie where the engine's rectangle has it, and alpha has to be the last of the four
// colour bytes, offset 3.
static_assert(offsetof(OrvelEngine::Rect, width) == offsetof(Rectf, width) && offsetof(OrvelEngine::Color32, a) == 3);

// At file scope the using directive would make plain Ray ambiguous, as the name exists both
// globally and in OrvelEngine; inside the function it reaches only these calls.
void RegisterEngineMathClasses(Durnex::Image* image)
{
    using namespace OrvelEngine;
    RegisterMathfClass(image);
    RegisterVector3Class(image);
    RegisterVector2Class(image);
    RegisterVector4Class(image);
    RegisterQuaternionClass(image);
    RegisterMatrix4x4Class(image);
    RegisterColorClass(image);
    RegisterColor32Class(image);
    RegisterRectClass(image);
    RegisterRayClass(image);
    RegisterBoundsClass(image);
    RegisterPlaneEquationClass(image);
}

// Script twins keep the engine object's instance id and native pointer
// right after the header, where the binding reads and writes them.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(OrvelEngine::Object, m_InstanceID) == 16 &&
              ORVEL_SCRIPT_FIELD_OFFSET(OrvelEngine::Object, m_CachedPtr) == 24);

// Works in passes over the five scene classes: begin, set parents, describe members, build. Taking
// one class through all of them before starting the next would leave its members naming classes
// that do not exist yet.
void RegisterEngineObjectClasses(Durnex::Image* image)
{
    using namespace OrvelEngine;
    using Durnex::ClassBuilder;
    RegisterObjectTypes(image);
    RegisterComponentTypes(image);
    RegisterGameObjectTypes(image);
    RegisterTransformTypes(image);
    // The scene classes refer to one another: all are begun before any
    // member is described, and each is built after its parent.
    ClassBuilder<Object> object(image, "OrvelEngine", "Object");
    ClassBuilder<Component> component(image, "OrvelEngine", "Component");
    ClassBuilder<Behaviour> behaviour(image, "OrvelEngine", "Behaviour");
    ClassBuilder<Transform> transform(image, "OrvelEngine", "Transform");
    ClassBuilder<GameObject> gameObject(image, "OrvelEngine", "GameObject");
    // The chain is Object, Component, then Behaviour and Transform side by side; GameObject hangs
    // directly from Object.
    component.Parent<Object>();
    behaviour.Parent<Component>();
    transform.Parent<Component>();
    gameObject.Parent<Object>();
    DescribeObjectClass(object);
    DescribeComponentClass(component);
    DescribeBehaviourClass(behaviour);
    DescribeTransformClass(transform);
    DescribeGameObjectClass(gameObject);
    // Object is first because the others descend from it, and Component comes before Behaviour and
    // Transform.
    object.Build();
    // Installed as soon as Object is built and before its derived classes are.
    InstallEngineObjectDestroyedTest();
    component.Build();
    behaviour.Build();
    transform.Build();
    gameObject.Build();
    // The coroutine handle before the behaviour whose calls answer it.
    RegisterYieldDirectiveClasses(image);
    RegisterCoroutineClass(image);
    // Relies on Behaviour having been built above, so it cannot move ahead of the builder block.
    RegisterDurnexBehaviourClass(image);
    RegisterTextAssetClass(image);
    RegisterRectTransformClass(image);
    RegisterTransformChildEnumeratorClass(image);
    RegisterOrvelExceptionClass(image);
    RegisterStackTraceUtilityClass(image);
    RegisterComponentAttributeClasses(image);
    RegisterAttributeHelperEngineClass(image);
    RegisterSetupCoroutineClass(image);
    RegisterScriptAttributeClasses(image);
    RegisterScriptFieldAttributeClasses(image);
    RegisterObjectStackClass(image);
    RegisterAsyncOperationClass(image);
    RegisterScriptEventClasses(image);
}

namespace
{
// Script warnings of the transform classes go to the debug log with their context.
void WriteTransformWarning(Durnex::Ref<System::String> message, Durnex::Ref<OrvelEngine::Object> context)
{
    // The debug call takes its message as a plain object, so the string reference is wrapped anew
    // as an Object reference; the context passes unchanged.
    OrvelEngine::Debug::WriteWarningWithContext(Durnex::Ref<System::Object>(message.Get()), context);
}
} // namespace

void RegisterEngineServiceClasses(Durnex::Image* image)
{
    using namespace OrvelEngine;
    // Passes the function without calling it, so the Debug classes can be registered further down.
    // RegisterEngineObjectClasses itself sets no writer, which matters for an image assembled
    // without this group.
    Transform::SetWarningWriter(&WriteTransformWarning);
    RegisterTimeClass(image);
    RegisterRandomClass(image);
    RegisterPlayerPrefsClasses(image);
    RegisterLayerMaskClass(image);
    RegisterSystemInfoClass(image);
    RegisterScriptableObjectClasses(image);
    RegisterDebugClasses(image);
    RegisterUnhandledExceptionHandlerClass(image);
    RegisterWebTextEscaperClass(image);
    RegisterWebFormClass(image);
    RegisterWWWClass(image);
    RegisterApplicationClass(image);
    RegisterInputClasses(image);
    RegisterEventClasses(image);
    RegisterGuiWindowCallbackClass(image);
    RegisterDisplayClasses(image);
    RegisterTouchScreenKeyboardClasses(image);
    RegisterResourcesClass(image);
    RegisterResourceRequestClass(image);
    RegisterAssetBundleClass(image);
    RegisterAssetBundleRequestClass(image);
    RegisterAssetBundleCreateRequestClass(image);
    RegisterCacheIndexClass(image);
    RegisterNetworkClasses(image);
}

void RegisterEnginePhysics2DClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterPhysics2DScriptClasses(image);
}

void RegisterEngineAudioClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterAudioClipClass(image);
    OrvelEngine::RegisterAudioSourceClass(image);
    OrvelEngine::RegisterNameAndFlagsClass(image);
}

void RegisterEngineRenderingClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterTextureClasses(image);
    OrvelEngine::RegisterMeshClasses(image);
    OrvelEngine::RegisterGraphicsClasses(image);
    OrvelEngine::RegisterGradientClasses(image);
    OrvelEngine::RegisterAnimationCurveClasses(image);
    OrvelEngine::RegisterScreenClasses(image);
}

void RegisterEnginePhysicsClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterPhysicsScriptClasses(image);
}

// Covers far more than mouse events: cameras, materials, renderers, sprites, canvases, particles
// and the GUI layer are registered here as well. Terrain and text need Material, so they must
// follow this group.
void RegisterEngineMouseEventClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterCameraClasses(image);
    OrvelEngine::RegisterMaterialClasses(image);
    OrvelEngine::RegisterRendererClasses(image);
    OrvelEngine::RegisterSpriteClasses(image);
    OrvelEngine::RegisterCanvasClasses(image);
    OrvelEngine::RegisterParticleSystemClass(image);
    OrvelEngine::RegisterGUILayerClasses(image);
    OrvelEngine::RegisterSendMouseEventsClasses(image);
}

void RegisterEngineTextClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterFontClass(image);
    OrvelEngine::RegisterCharacterInfoClass(image);
    OrvelEngine::RegisterTextGeneratorClasses(image);
    // The animation classes need TrackedHandle, which ties the text group ahead of the animation
    // group.
    OrvelEngine::RegisterTrackedHandleClass(image);
}

void RegisterEngineAnimationClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterAnimationClass(image);
    OrvelEngine::RegisterAnimationEventClass(image);
    OrvelEngine::RegisterAnimatorClasses(image);
}

// Styles are registered ahead of skins, and the layout classes ahead of the controls in
// RegisterGUIClasses. The font classes of the text group have to be in the image by then.
void RegisterEngineGUIClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterGUIStyleClasses(image);
    OrvelEngine::RegisterGUISkinClasses(image);
    OrvelEngine::RegisterLayoutRuleClasses(image);
    OrvelEngine::RegisterLayoutCellClasses(image);
    OrvelEngine::RegisterLayoutUtilityClass(image);
    OrvelEngine::RegisterGUIClasses(image);
    OrvelEngine::RegisterUserAuthorizationDialogClass(image);
}

void RegisterEngineTerrainClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterTerrainClasses(image);
}

void RegisterEngineSocialClasses(Durnex::Image* image)
{
    OrvelEngine::RegisterSocialRecordClasses(image);
    OrvelEngine::RegisterGameCenterPlatformClasses(image);
}

// Follows the needs of the groups, not the order of the declarations. Math is first, since the
// object classes use its value types. Physics comes after rendering because it takes meshes and
// textures; mouse events after both; terrain and text after the materials of the mouse-event
// group; animation after the handle class of the text group; the GUI after text.
void RegisterEngineScriptImage(Durnex::Image* image)
{
    RegisterEngineMathClasses(image);
    RegisterEngineObjectClasses(image);
    RegisterEngineServiceClasses(image);
    RegisterEnginePhysics2DClasses(image);
    RegisterEngineAudioClasses(image);
    RegisterEngineRenderingClasses(image);
    RegisterEnginePhysicsClasses(image);
    RegisterEngineMouseEventClasses(image);
    RegisterEngineTerrainClasses(image);
    RegisterEngineTextClasses(image);
    RegisterEngineAnimationClasses(image);
    RegisterEngineGUIClasses(image);
    RegisterEngineSocialClasses(image);
}

namespace
{
// Hands over only the function's address; classes are registered later, when it is called with an
// image.
void InstallEngineScriptImage()
{
    SetEngineScriptImageRegistration(&RegisterEngineScriptImage);
}

// Clearing the callback at shutdown leaves nothing installed until the next start puts it back.
void RemoveEngineScriptImage()
{
    SetEngineScriptImageRegistration(nullptr);
}

// Every start of the engine hands the launch the image before it starts the
// script runtime.
RegisterStartupShutdown s_EngineScriptImage(&InstallEngineScriptImage, &RemoveEngineScriptImage, 0);
} // namespace
