#include "Runtime/BaseObject/Messages/BuiltinMessages.h"

// Declaration order matters: it is the order of the global message list.

namespace
{
// Class ids of the engine objects some messages carry.
constexpr int32_t kGameObjectArgument = 1;
constexpr int32_t kComponentArgument = 2;
constexpr int32_t kMeshArgument = 43;
constexpr int32_t kRigidbody2DArgument = 50;
constexpr int32_t kCollider2DArgument = 53;
constexpr int32_t kColliderArgument = 56;

constexpr int32_t kNone = MessageIdentifier::kNoParameter;
constexpr int32_t kInt = MessageIdentifier::kIntParameter;
constexpr int32_t kBool = MessageIdentifier::kBoolParameter;
constexpr int32_t kFloat = MessageIdentifier::kFloatParameter;
constexpr int32_t kScriptObject = MessageIdentifier::kScriptObjectParameter;
constexpr int32_t kCollision = MessageIdentifier::kCollisionParameter;
constexpr int32_t kVelocity = MessageIdentifier::kVelocityParameter;
constexpr int32_t kAnimatorMove = MessageIdentifier::kAnimatorMoveParameter;
constexpr int32_t kCollision2D = MessageIdentifier::kCollision2DParameter;

// Options.
constexpr int32_t kEngineOnly = 0;
constexpr int32_t kScripts = MessageIdentifier::kSendToScripts;
constexpr int32_t kUnnumbered = MessageIdentifier::kDontNumber;
constexpr int32_t kEnabledScripts = MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabledScripts;
constexpr int32_t kEnabledOnly = MessageIdentifier::kDontSendToDisabledScripts;
} // namespace

MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kScripts, kColliderArgument);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kScripts, kColliderArgument);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kScripts, kColliderArgument);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kScripts, kCollision);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kScripts, kCollision);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kScripts, kCollision);
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", kScripts, kCollision2D);
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", kScripts, kCollision2D);
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", kScripts, kCollision2D);
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", kScripts, kCollider2DArgument);
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", kScripts, kCollider2DArgument);
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", kScripts, kCollider2DArgument);
MessageIdentifier kOnJointBreak("OnJointBreak", kScripts, kFloat);
MessageIdentifier kOnTransformChanged("OnTransformChanged", kEngineOnly, kInt);
MessageIdentifier kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", kScripts, kNone);
MessageIdentifier kOnTransformParentChanged("OnTransformParentChanged", kScripts, kNone);
MessageIdentifier kOnTransformChildrenChanged("OnTransformChildrenChanged", kScripts, kNone);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kScripts, kGameObjectArgument);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", kEngineOnly, kNone);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", kEngineOnly, kMeshArgument);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kEngineOnly, kNone);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", kEngineOnly, kNone);
MessageIdentifier kOnLayersChanged("OnLayersChanged", kEngineOnly, kNone);
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", kUnnumbered, kNone);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", kEngineOnly, kComponentArgument);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kScripts, kNone);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kScripts, kNone);
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kEnabledScripts, kNone);
MessageIdentifier kOnPreCull("OnPreCull", kEnabledScripts, kNone);
MessageIdentifier kOnPostRender("OnPostRender", kEnabledScripts, kNone);
MessageIdentifier kOnPreRender("OnPreRender", kEnabledScripts, kNone);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kScripts, kScriptObject);
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", kEnabledScripts, kNone);
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kEngineOnly, kAnimatorMove);
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", kEnabledScripts, kInt);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kEngineOnly, kNone);
MessageIdentifier kRecreateRigidBodyDependencies2D("RecreateRigidBodyDependencies2D", kEngineOnly, kRigidbody2DArgument);
MessageIdentifier kOnServerInitialized("OnServerInitialized", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kScripts, kNone);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", kScripts, kInt, "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kScripts, kInt, "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kScripts, kInt, "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kScripts, kInt, "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kScripts, kInt, "MasterServerEvent");
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kScripts, kInt);
MessageIdentifier kOnApplicationPause("OnApplicationPause", kScripts, kBool);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kScripts, kBool);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kScripts, kNone);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kScripts, kInt, "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", kScripts, kInt);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", kScripts, kInt);
MessageIdentifier kOnDidModifyAnimatorController("OnDidModifyAnimatorController", kEngineOnly, kNone);
MessageIdentifier kOnDidModifyMotion("OnDidModifyMotion", kEngineOnly, kNone);
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", kEnabledOnly, kVelocity);
MessageIdentifier kOnDidModifyAvatar("OnDidModifyAvatar", kEngineOnly, kNone);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", kScripts, kNone);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", kScripts, kNone);
MessageIdentifier kOnCanvasGroupChanged("OnCanvasGroupChanged", kScripts, kNone);
MessageIdentifier kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", kScripts, kNone);
