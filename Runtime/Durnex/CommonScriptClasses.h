#pragma once
#include <cstdint>
#include "Runtime/Durnex/ScriptingRuntime.h"

// The script classes and methods that engine code needs by name, resolved
// once at start-up. Every slot is null until ResolveCommonScriptClasses
// fills it; one that is missing stays null for the life of the process.
struct CommonScriptClasses
{
    // Engine classes, required.
    ScriptClass durnexBehaviour = nullptr;
    ScriptClass component = nullptr;
    ScriptClass scriptableObject = nullptr;
    ScriptClass vector2 = nullptr;
    ScriptClass vector3 = nullptr;
    ScriptClass vector4 = nullptr;
    ScriptClass rect = nullptr;
    ScriptClass rectOffset = nullptr;
    ScriptClass quaternion = nullptr;
    ScriptClass matrix4x4 = nullptr;
    ScriptClass bounds = nullptr;
    ScriptClass resolution = nullptr;
    ScriptClass particle = nullptr;
    ScriptClass color = nullptr;
    ScriptClass color32 = nullptr;
    ScriptClass camera = nullptr;
    ScriptClass renderTexture = nullptr;
    ScriptClass layerMask = nullptr;
    ScriptClass serializeField = nullptr;
    ScriptClass waitForSeconds = nullptr;
    ScriptClass waitForFixedUpdate = nullptr;
    ScriptClass waitForEndOfFrame = nullptr;
    ScriptClass characterInfo = nullptr;
    ScriptClass assetBundleCreateRequest = nullptr;
    ScriptClass coroutine = nullptr;
    ScriptClass event = nullptr;
    ScriptClass engineObject = nullptr;
    ScriptClass iSerializationCallbackReceiver = nullptr;
    ScriptClass guiStyle = nullptr;
    ScriptClass textGenerator = nullptr;
    ScriptClass animationCurve = nullptr;
    ScriptClass keyframe = nullptr;
    ScriptClass boneWeight = nullptr;
    ScriptClass animationEvent = nullptr;
    ScriptClass assetBundleRequest = nullptr;
    ScriptClass asyncOperation = nullptr;
    ScriptClass cacheIndex = nullptr;
    // The event class once more: the GUI code reads this slot.
    ScriptClass guiEvent = nullptr;
    ScriptClass gradient = nullptr;
    ScriptClass gradientColorKey = nullptr;
    ScriptClass gradientAlphaKey = nullptr;
    ScriptClass animatorStateInfo = nullptr;
    ScriptClass animatorTransitionInfo = nullptr;
    ScriptClass skeletonBone = nullptr;
    ScriptClass humanBone = nullptr;
    ScriptClass uiVertex = nullptr;
    ScriptClass uiCharInfo = nullptr;
    ScriptClass uiLineInfo = nullptr;
    ScriptClass display = nullptr;

    // Game Center result records, required.
    ScriptClass gameCenterPlatform = nullptr;
    ScriptClass gcScoreData = nullptr;
    ScriptClass gcAchievementData = nullptr;
    ScriptClass gcAchievementDescriptionData = nullptr;
    ScriptClass gcUserProfileData = nullptr;

    // Core library classes, required.
    ScriptClass systemEnum = nullptr;
    ScriptClass iEnumerator = nullptr;
    ScriptClass systemObject = nullptr;
    ScriptClass intPtr = nullptr;
    ScriptClass uint16 = nullptr;
    ScriptClass uint32 = nullptr;
    ScriptClass int16 = nullptr;
    ScriptClass boolean = nullptr;
    ScriptClass multicastDelegate = nullptr;
    ScriptClass byte = nullptr;
    ScriptClass int32 = nullptr;
    ScriptClass int64 = nullptr;
    ScriptClass string = nullptr;
    ScriptClass single = nullptr;
    ScriptClass doubleClass = nullptr;

    // Engine classes of optional modules.
    ScriptClass raycastHit = nullptr;
    ScriptClass raycastHit2D = nullptr;
    ScriptClass animationState = nullptr;
    ScriptClass collider = nullptr;
    ScriptClass www = nullptr;
    ScriptClass mesh = nullptr;
    ScriptClass collision = nullptr;
    ScriptClass contactPoint = nullptr;
    ScriptClass controllerColliderHit = nullptr;
    ScriptClass collision2D = nullptr;
    ScriptClass contactPoint2D = nullptr;
    ScriptClass rpc = nullptr;
    ScriptClass hostData = nullptr;
    ScriptClass bitStream = nullptr;
    ScriptClass networkPlayer = nullptr;
    ScriptClass networkViewID = nullptr;
    ScriptClass networkMessageInfo = nullptr;
    ScriptClass terrain = nullptr;
    ScriptClass detailPrototype = nullptr;
    ScriptClass treePrototype = nullptr;
    ScriptClass treeInstance = nullptr;
    ScriptClass splatPrototype = nullptr;
    ScriptClass resourceRequest = nullptr;
    ScriptClass cachedFile = nullptr;
    ScriptClass imageEffectOpaque = nullptr;
    ScriptClass imageEffectTransformsToLDR = nullptr;
    ScriptClass proceduralPropertyDescription = nullptr;
    ScriptClass animationInfo = nullptr;
    ScriptClass webCamDevice = nullptr;
    ScriptClass adBannerView = nullptr;
    ScriptClass adInterstitialAd = nullptr;
    ScriptClass localNotification = nullptr;
    ScriptClass remoteNotification = nullptr;
    // The canvas module's script classes, absent from images without the
    // script canvas UI.
    ScriptClass canvas = nullptr;
    ScriptClass rectTransform = nullptr;

    // Attribute classes.
    ScriptClass serializePrivateVariables = nullptr;
    ScriptClass hideInInspector = nullptr;
    ScriptClass formerlySerializedAsAttribute = nullptr;

    // One-dimensional array of System.Single.
    ScriptClass floatArray = nullptr;

    // Methods, required.
    ScriptMethodRef fontInvokeTextureRebuilt;
    ScriptMethodRef onBeforeSerialize;
    ScriptMethodRef onAfterDeserialize;
    ScriptMethodRef setupCoroutineInvokeMember;
    ScriptMethodRef setupCoroutineInvokeStatic;
    ScriptMethodRef checkIsEditorScript;
    ScriptMethodRef getRequiredComponents;
    ScriptMethodRef getParentTypeDisallowingMultipleInclusion;
    ScriptMethodRef extractStackTrace;
    ScriptMethodRef extractStringFromExceptionInternal;
    ScriptMethodRef postprocessStacktrace;
    ScriptMethodRef setProjectFolder;
    ScriptMethodRef enumeratorMoveNext;
    ScriptMethodRef enumeratorGetCurrent;
    ScriptMethodRef disposableDispose;
    ScriptMethodRef callLogCallback;
    ScriptMethodRef beginGUI;
    ScriptMethodRef endGUI;
    ScriptMethodRef callWindowDelegate;
    ScriptMethodRef makeMasterEventCurrent;
    ScriptMethodRef doSendMouseEvents;
    ScriptMethodRef recreateDisplayList;
    ScriptMethodRef fireDisplaysUpdated;

    // Methods of optional classes.
    ScriptMethodRef fireBannerWasClicked;
    ScriptMethodRef fireBannerWasLoaded;
    ScriptMethodRef fireInterstitialWasLoaded;
    ScriptMethodRef canvasSendWillRenderCanvases;
    ScriptMethodRef rectTransformSendReapplyDrivenProperties;
};

// How one slot is found.
enum class CommonEntryKind : uint8_t
{
    RequiredClass,   // logged when missing
    OptionalClass,   // silent
    AttributeClass,  // looked up in the engine image only, logged unless optional
    RequiredMethod,  // logged when missing
    OptionalMethod,  // looked up on an optional class's slot, silent
    FloatArrayClass, // array class of System.Single, rank 1
};

struct CommonScriptEntry
{
    CommonEntryKind kind;
    const char* assemblyName;
    const char* nameSpace;
    const char* className;
    const char* methodName; // methods only
    bool optional;          // attribute classes only
    ScriptClass CommonScriptClasses::*classSlot;
    ScriptMethodRef CommonScriptClasses::*methodSlot;
    // Optional methods: the slot of the class they are looked up on.
    ScriptClass CommonScriptClasses::*ownerSlot;
};

// Every entry in the order it is resolved.
const CommonScriptEntry* CommonScriptEntries();
int32_t CommonScriptEntryCount();

// Fills the record, entry by entry; missing required entries are logged.
void ResolveCommonScriptClasses(CommonScriptClasses& classes);
