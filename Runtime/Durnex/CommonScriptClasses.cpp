/*
 * Resolves the script classes and methods that engine code refers to by name, driven by one
 * constant table. A row holds a kind, the names to look up and pointers to members of
 * CommonScriptClasses that say where the result goes. ResolveCommonScriptClasses walks the rows
 * from top to bottom, picks a lookup by kind and stores what it returns in the caller's record;
 * the two accessors expose the same table read-only. Row order matters: optional-method rows read
 * a class slot that an earlier row must already have filled. A new slot therefore needs a member
 * in the record and a row here.
 */
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
// Assembly name for rows whose type lives in the engine's own script library. It is handed to the
// lookups as written, extension included, so it has to match the form they expect. Attribute rows
// and optional-method rows carry it too, but their cases in the switch below never read it; there
// it only keeps the rows uniform.
constexpr const char* kEngineAssembly = "OrvelEngine.dll";
// Assembly of the .NET base types, such as System.Int32 and System.Collections.IEnumerator. Rows
// that use it also take a System namespace: System.Object and OrvelEngine.Object share the class
// name Object, and only assembly and namespace keep systemObject and engineObject apart.
constexpr const char* kCoreAssembly = "mscorlib.dll";

// clang-format off
const CommonScriptEntry kEntries[] = {
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "DurnexBehaviour", nullptr, false, &CommonScriptClasses::durnexBehaviour, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Component", nullptr, false, &CommonScriptClasses::component, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "ScriptableObject", nullptr, false, &CommonScriptClasses::scriptableObject, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Vector2", nullptr, false, &CommonScriptClasses::vector2, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Vector3", nullptr, false, &CommonScriptClasses::vector3, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Vector4", nullptr, false, &CommonScriptClasses::vector4, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Rect", nullptr, false, &CommonScriptClasses::rect, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "RectOffset", nullptr, false, &CommonScriptClasses::rectOffset, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Quaternion", nullptr, false, &CommonScriptClasses::quaternion, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Matrix4x4", nullptr, false, &CommonScriptClasses::matrix4x4, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Bounds", nullptr, false, &CommonScriptClasses::bounds, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Resolution", nullptr, false, &CommonScriptClasses::resolution, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Particle", nullptr, false, &CommonScriptClasses::particle, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Color", nullptr, false, &CommonScriptClasses::color, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Color32", nullptr, false, &CommonScriptClasses::color32, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Camera", nullptr, false, &CommonScriptClasses::camera, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "RenderTexture", nullptr, false, &CommonScriptClasses::renderTexture, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "LayerMask", nullptr, false, &CommonScriptClasses::layerMask, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "SerializeField", nullptr, false, &CommonScriptClasses::serializeField, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "WaitForSeconds", nullptr, false, &CommonScriptClasses::waitForSeconds, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "WaitForFixedUpdate", nullptr, false, &CommonScriptClasses::waitForFixedUpdate, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "WaitForEndOfFrame", nullptr, false, &CommonScriptClasses::waitForEndOfFrame, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "CharacterInfo", nullptr, false, &CommonScriptClasses::characterInfo, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "AssetBundleCreateRequest", nullptr, false, &CommonScriptClasses::assetBundleCreateRequest, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Coroutine", nullptr, false, &CommonScriptClasses::coroutine, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Event", nullptr, false, &CommonScriptClasses::event, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Object", nullptr, false, &CommonScriptClasses::engineObject, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "ISerializationCallbackReceiver", nullptr, false, &CommonScriptClasses::iSerializationCallbackReceiver, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "GUIStyle", nullptr, false, &CommonScriptClasses::guiStyle, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "TextGenerator", nullptr, false, &CommonScriptClasses::textGenerator, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "AnimationCurve", nullptr, false, &CommonScriptClasses::animationCurve, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Keyframe", nullptr, false, &CommonScriptClasses::keyframe, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "BoneWeight", nullptr, false, &CommonScriptClasses::boneWeight, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "AnimationEvent", nullptr, false, &CommonScriptClasses::animationEvent, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "AssetBundleRequest", nullptr, false, &CommonScriptClasses::assetBundleRequest, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "AsyncOperation", nullptr, false, &CommonScriptClasses::asyncOperation, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "CacheIndex", nullptr, false, &CommonScriptClasses::cacheIndex, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Event", nullptr, false, &CommonScriptClasses::guiEvent, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Gradient", nullptr, false, &CommonScriptClasses::gradient, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "GradientColorKey", nullptr, false, &CommonScriptClasses::gradientColorKey, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "GradientAlphaKey", nullptr, false, &CommonScriptClasses::gradientAlphaKey, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "AnimatorStateInfo", nullptr, false, &CommonScriptClasses::animatorStateInfo, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "AnimatorTransitionInfo", nullptr, false, &CommonScriptClasses::animatorTransitionInfo, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "SkeletonBone", nullptr, false, &CommonScriptClasses::skeletonBone, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "HumanBone", nullptr, false, &CommonScriptClasses::humanBone, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "UIVertex", nullptr, false, &CommonScriptClasses::uiVertex, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "UICharInfo", nullptr, false, &CommonScriptClasses::uiCharInfo, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "UILineInfo", nullptr, false, &CommonScriptClasses::uiLineInfo, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine", "Display", nullptr, false, &CommonScriptClasses::display, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr, false, &CommonScriptClasses::gameCenterPlatform, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr, false, &CommonScriptClasses::gcScoreData, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr, false, &CommonScriptClasses::gcAchievementData, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr, false, &CommonScriptClasses::gcAchievementDescriptionData, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kEngineAssembly, "OrvelEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr, false, &CommonScriptClasses::gcUserProfileData, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Enum", nullptr, false, &CommonScriptClasses::systemEnum, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System.Collections", "IEnumerator", nullptr, false, &CommonScriptClasses::iEnumerator, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Object", nullptr, false, &CommonScriptClasses::systemObject, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "IntPtr", nullptr, false, &CommonScriptClasses::intPtr, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "UInt16", nullptr, false, &CommonScriptClasses::uint16, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "UInt32", nullptr, false, &CommonScriptClasses::uint32, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Int16", nullptr, false, &CommonScriptClasses::int16, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Boolean", nullptr, false, &CommonScriptClasses::boolean, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "MulticastDelegate", nullptr, false, &CommonScriptClasses::multicastDelegate, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Byte", nullptr, false, &CommonScriptClasses::byte, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Int32", nullptr, false, &CommonScriptClasses::int32, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Int64", nullptr, false, &CommonScriptClasses::int64, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "String", nullptr, false, &CommonScriptClasses::string, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Single", nullptr, false, &CommonScriptClasses::single, nullptr, nullptr},
    {CommonEntryKind::RequiredClass, kCoreAssembly, "System", "Double", nullptr, false, &CommonScriptClasses::doubleClass, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "RaycastHit", nullptr, false, &CommonScriptClasses::raycastHit, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "RaycastHit2D", nullptr, false, &CommonScriptClasses::raycastHit2D, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "AnimationState", nullptr, false, &CommonScriptClasses::animationState, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "Collider", nullptr, false, &CommonScriptClasses::collider, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "WWW", nullptr, false, &CommonScriptClasses::www, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "Mesh", nullptr, false, &CommonScriptClasses::mesh, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "Collision", nullptr, false, &CommonScriptClasses::collision, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ContactPoint", nullptr, false, &CommonScriptClasses::contactPoint, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ControllerColliderHit", nullptr, false, &CommonScriptClasses::controllerColliderHit, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "Collision2D", nullptr, false, &CommonScriptClasses::collision2D, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ContactPoint2D", nullptr, false, &CommonScriptClasses::contactPoint2D, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "RPC", nullptr, false, &CommonScriptClasses::rpc, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "HostData", nullptr, false, &CommonScriptClasses::hostData, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "BitStream", nullptr, false, &CommonScriptClasses::bitStream, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "NetworkPlayer", nullptr, false, &CommonScriptClasses::networkPlayer, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "NetworkViewID", nullptr, false, &CommonScriptClasses::networkViewID, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "NetworkMessageInfo", nullptr, false, &CommonScriptClasses::networkMessageInfo, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "Terrain", nullptr, false, &CommonScriptClasses::terrain, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "DetailPrototype", nullptr, false, &CommonScriptClasses::detailPrototype, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "TreePrototype", nullptr, false, &CommonScriptClasses::treePrototype, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "TreeInstance", nullptr, false, &CommonScriptClasses::treeInstance, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "SplatPrototype", nullptr, false, &CommonScriptClasses::splatPrototype, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ResourceRequest", nullptr, false, &CommonScriptClasses::resourceRequest, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "CachedFile", nullptr, false, &CommonScriptClasses::cachedFile, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ImageEffectOpaque", nullptr, false, &CommonScriptClasses::imageEffectOpaque, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ImageEffectTransformsToLDR", nullptr, false, &CommonScriptClasses::imageEffectTransformsToLDR, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ProceduralPropertyDescription", nullptr, false, &CommonScriptClasses::proceduralPropertyDescription, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "AnimationInfo", nullptr, false, &CommonScriptClasses::animationInfo, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "WebCamDevice", nullptr, false, &CommonScriptClasses::webCamDevice, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ADBannerView", nullptr, false, &CommonScriptClasses::adBannerView, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "ADInterstitialAd", nullptr, false, &CommonScriptClasses::adInterstitialAd, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "LocalNotification", nullptr, false, &CommonScriptClasses::localNotification, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "RemoteNotification", nullptr, false, &CommonScriptClasses::remoteNotification, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "Canvas", nullptr, false, &CommonScriptClasses::canvas, nullptr, nullptr},
    {CommonEntryKind::OptionalClass, kEngineAssembly, "OrvelEngine", "RectTransform", nullptr, false, &CommonScriptClasses::rectTransform, nullptr, nullptr},
    {CommonEntryKind::AttributeClass, kEngineAssembly, "OrvelEngine", "SerializePrivateVariables", nullptr, false, &CommonScriptClasses::serializePrivateVariables, nullptr, nullptr},
    {CommonEntryKind::AttributeClass, kEngineAssembly, "OrvelEngine", "HideInInspector", nullptr, false, &CommonScriptClasses::hideInInspector, nullptr, nullptr},
    {CommonEntryKind::AttributeClass, kEngineAssembly, "OrvelEngine.Serialization", "FormerlySerializedAsAttribute", nullptr, true, &CommonScriptClasses::formerlySerializedAsAttribute, nullptr, nullptr},
    {CommonEntryKind::FloatArrayClass, kCoreAssembly, "System", "Single", nullptr, false, &CommonScriptClasses::floatArray, nullptr, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "Font", "InvokeTextureRebuilt_Internal", false, nullptr, &CommonScriptClasses::fontInvokeTextureRebuilt, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", false, nullptr, &CommonScriptClasses::onBeforeSerialize, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", false, nullptr, &CommonScriptClasses::onAfterDeserialize, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "SetupCoroutine", "InvokeMember", false, nullptr, &CommonScriptClasses::setupCoroutineInvokeMember, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "SetupCoroutine", "InvokeStatic", false, nullptr, &CommonScriptClasses::setupCoroutineInvokeStatic, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "AttributeHelperEngine", "CheckIsEditorScript", false, nullptr, &CommonScriptClasses::checkIsEditorScript, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "AttributeHelperEngine", "GetRequiredComponents", false, nullptr, &CommonScriptClasses::getRequiredComponents, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", false, nullptr, &CommonScriptClasses::getParentTypeDisallowingMultipleInclusion, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "StackTraceUtility", "ExtractStackTrace", false, nullptr, &CommonScriptClasses::extractStackTrace, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", false, nullptr, &CommonScriptClasses::extractStringFromExceptionInternal, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "StackTraceUtility", "PostprocessStacktrace", false, nullptr, &CommonScriptClasses::postprocessStacktrace, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "StackTraceUtility", "SetProjectFolder", false, nullptr, &CommonScriptClasses::setProjectFolder, nullptr},
    {CommonEntryKind::RequiredMethod, kCoreAssembly, "System.Collections", "IEnumerator", "MoveNext", false, nullptr, &CommonScriptClasses::enumeratorMoveNext, nullptr},
    {CommonEntryKind::RequiredMethod, kCoreAssembly, "System.Collections", "IEnumerator", "get_Current", false, nullptr, &CommonScriptClasses::enumeratorGetCurrent, nullptr},
    {CommonEntryKind::RequiredMethod, kCoreAssembly, "System", "IDisposable", "Dispose", false, nullptr, &CommonScriptClasses::disposableDispose, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "Application", "CallLogCallback", false, nullptr, &CommonScriptClasses::callLogCallback, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "GUIUtility", "BeginGUI", false, nullptr, &CommonScriptClasses::beginGUI, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "GUIUtility", "EndGUI", false, nullptr, &CommonScriptClasses::endGUI, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "GUI", "CallWindowDelegate", false, nullptr, &CommonScriptClasses::callWindowDelegate, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "Event", "Internal_MakeMasterEventCurrent", false, nullptr, &CommonScriptClasses::makeMasterEventCurrent, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "SendMouseEvents", "DoSendMouseEvents", false, nullptr, &CommonScriptClasses::doSendMouseEvents, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "Display", "RecreateDisplayList", false, nullptr, &CommonScriptClasses::recreateDisplayList, nullptr},
    {CommonEntryKind::RequiredMethod, kEngineAssembly, "OrvelEngine", "Display", "FireDisplaysUpdated", false, nullptr, &CommonScriptClasses::fireDisplaysUpdated, nullptr},
    {CommonEntryKind::OptionalMethod, kEngineAssembly, "OrvelEngine", "ADBannerView", "FireBannerWasClicked", false, nullptr, &CommonScriptClasses::fireBannerWasClicked, &CommonScriptClasses::adBannerView},
    {CommonEntryKind::OptionalMethod, kEngineAssembly, "OrvelEngine", "ADBannerView", "FireBannerWasLoaded", false, nullptr, &CommonScriptClasses::fireBannerWasLoaded, &CommonScriptClasses::adBannerView},
    {CommonEntryKind::OptionalMethod, kEngineAssembly, "OrvelEngine", "ADInterstitialAd", "FireInterstitialWasLoaded", false, nullptr, &CommonScriptClasses::fireInterstitialWasLoaded, &CommonScriptClasses::adInterstitialAd},
    {CommonEntryKind::OptionalMethod, kEngineAssembly, "OrvelEngine", "Canvas", "SendWillRenderCanvases", false, nullptr, &CommonScriptClasses::canvasSendWillRenderCanvases, &CommonScriptClasses::canvas},
    {CommonEntryKind::OptionalMethod, kEngineAssembly, "OrvelEngine", "RectTransform", "SendReapplyDrivenProperties", false, nullptr, &CommonScriptClasses::rectTransformSendReapplyDrivenProperties, &CommonScriptClasses::rectTransform},
};
// clang-format on
} // namespace

// Gives the first row of the table. There is no terminating row, so a caller has to pair this with
// CommonScriptEntryCount and stay below that index. The rows are constant and have static storage:
// the pointer stays valid for the whole run, nobody frees it, and each call returns the same
// address. When walking the rows, check kind before following a member pointer, because the slots
// that a kind doesn't use are null.
const CommonScriptEntry* CommonScriptEntries()
{
    return kEntries;
}

// Number of rows, taken from the table itself, so adding or removing a row needs no second edit.
// It counts rows and not distinct script classes: OrvelEngine.Event has two rows, one for event
// and one for guiEvent, and System.Single is named by both the single row and the floatArray row.
int32_t CommonScriptEntryCount()
{
    // The array's size in bytes divided by the size of one row; a table of three rows would give 3
    // * rowSize / rowSize = 3. This works only where the array type itself is visible. Applied to
    // the pointer from CommonScriptEntries, sizeof would measure the pointer instead, which is why
    // the count is a function in this file. The cast turns the unsigned size_t result into the
    // signed type of the interface.
    return static_cast<int32_t>(sizeof(kEntries) / sizeof(kEntries[0]));
}

// Runs one lookup per row and writes the result straight into the caller's record, which the
// caller owns. Nothing is returned, and a lookup that finds nothing doesn't stop the walk, so code
// that uses a slot has to allow for null; BeginReachability, for one, tests engineObject before it
// starts a pass. The script images must be loaded before this runs, since the rows are looked up
// by name at this point. A second call would look up and overwrite the same slots again.
void ResolveCommonScriptClasses(CommonScriptClasses& classes)
{
    // Table order is the resolve order, and one dependency hangs on it: the ADBannerView,
    // ADInterstitialAd, Canvas and RectTransform class rows must stay above the optional-method
    // rows that use their slots. Moved below, the method lookup would read a slot that is still
    // null, and the method would come out as missing even though its class exists. The other kinds
    // look up by the names in their own row and could be reordered freely.
    for (const CommonScriptEntry& entry : kEntries)
    {
        // The kind decides which lookup runs and also which fields of the row are meaningful.
        // Class, attribute and array kinds write through classSlot, method kinds through
        // methodSlot, and the unused one is null in the table. A row with the wrong kind would
        // thus write through a null member pointer, which is undefined behaviour. There is no
        // default case: a kind added to the enum without a case here would leave its slots
        // unfilled.
        switch (entry.kind)
        {
        case CommonEntryKind::RequiredClass:
            // The member access binds tighter than the .* operator, so this reads as
            // classes.*(entry.classSlot): take the member pointer from the row, then apply it to
            // the record. For the Vector3 row classSlot is &CommonScriptClasses::vector3, so the
            // class found for OrvelEngine.Vector3 ends up in classes.vector3. The other cases
            // store their results the same way.
            classes.*entry.classSlot = FindRequiredScriptClass(entry.assemblyName, entry.nameSpace, entry.className);
            break;
        // For classes that an image may lack, such as those of physics, networking or the canvas
        // UI. It is the kind that makes such a row optional, not the optional field: that field is
        // false in these rows and isn't read here. Code that uses one of these slots must treat
        // null as an ordinary outcome.
        case CommonEntryKind::OptionalClass:
            // Takes the same three names in the same order as the required lookup, so making a
            // class optional or required is a matter of changing the row's kind alone.
            classes.*entry.classSlot = FindScriptClass(entry.assemblyName, entry.nameSpace, entry.className);
            break;
        case CommonEntryKind::AttributeClass:
            // The argument order differs from the other class lookups: class name first, then
            // namespace. Both are plain strings, so the compiler wouldn't notice a swap. No
            // assembly is passed, which means the assembly in the row has no effect. This is the
            // one place that reads entry.optional; it is true for FormerlySerializedAsAttribute
            // and false for SerializePrivateVariables and HideInInspector.
            classes.*entry.classSlot = GetEngineClass(entry.className, entry.nameSpace, entry.optional);
            break;
        case CommonEntryKind::FloatArrayClass:
            // Finds the element type first, then asks for its array class; the 1 is the rank,
            // giving float[] and not float[,]. The element is looked up again from the row's names
            // instead of being read from classes.single, so this row doesn't depend on where the
            // single row stands. The plain lookup is enough here, as the required row for
            // System.Single already reports that class when it is missing.
            classes.*entry.classSlot = ScriptArrayClass(FindScriptClass(entry.assemblyName, entry.nameSpace, entry.className), 1);
            break;
        // These rows name the class in full and don't go through a class slot. That lets the table
        // reach methods of classes that have no slot in the record, such as SetupCoroutine,
        // StackTraceUtility or GUIUtility, and frees the rows from any order relative to the class
        // rows.
        case CommonEntryKind::RequiredMethod:
            // The method is identified by name alone, with no parameter list, so renaming it on
            // the script side breaks the match at run time and not at build time. A property
            // getter goes by its metadata name: IEnumerator.Current is listed as get_Current. For
            // interface rows such as MoveNext and Dispose, the method found is the one the
            // interface declares.
            classes.*entry.methodSlot = FindRequiredScriptMethod(entry.assemblyName, entry.nameSpace, entry.className, entry.methodName);
            break;
        case CommonEntryKind::OptionalMethod:
            // Starts from a class resolved earlier in this same walk. For the
            // SendWillRenderCanvases row, ownerSlot is &CommonScriptClasses::canvas, so
            // classes.canvas is read and the result goes to classes.canvasSendWillRenderCanvases.
            // The assembly, namespace and class name in the row aren't used, so pointing a row at
            // another class means changing ownerSlot. The owner is passed on unchecked and is null
            // when its optional class wasn't found. Both ADBannerView methods share one owner
            // slot.
            classes.*entry.methodSlot = FindScriptMethodInHierarchy(classes.*entry.ownerSlot, entry.methodName, 0);
            break;
        }
    }
}
