/*
 * Starts and stops the physics SDK and its cooking half, routes error reports, checks descriptions
 * and owns what the SDK creates. Startup stores an error sink in shared state guarded by one
 * mutex, and the SDK and cooking reporters each fall back to the other's sink. Descriptions are
 * validated before objects are built from them, so a refused one leaves nothing behind. KitSDK
 * keeps scenes, meshes, height fields and skeletons in lists of unique pointers, hands out raw
 * pointers, and releases shared resources only once their reference count is zero. Material
 * changes bump a process-wide revision counter.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include "Platform/PhysicsKit/KitFaultControls.h"
#include "Platform/PhysicsKit/KitInternal.h"
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

namespace
{
// Guards the two sink pointers below, but not the calls made through them.
std::mutex g_SinkMutex;
PhysicsKitErrorSink* g_SDKSink = nullptr;
PhysicsKitErrorSink* g_CookingSink = nullptr;
std::atomic<bool> g_CookingStarted{false};
// One-shot switch: the next creation that tests it also clears it, so only one start fails.
std::atomic<bool> g_FailNextSDK{false};
std::atomic<bool> g_FailNextCooking{false};
// Unlike the two start switches, this one stays in force until it is set back to false.
std::atomic<bool> g_RefuseMaterials{false};
}

void KitSetErrorSink(PhysicsKitErrorSink* sink)
{
    std::lock_guard<std::mutex> lock(g_SinkMutex);
    g_SDKSink = sink;
}

void KitSetCookingSink(PhysicsKitErrorSink* sink)
{
    std::lock_guard<std::mutex> lock(g_SinkMutex);
    g_CookingSink = sink;
}

// Prefers the SDK sink and falls back to the cooking sink, so errors still arrive when only
// cooking is started. With neither set the report is dropped.
void KitReportError(int code, const char* message, const char* file, int line)
{
    PhysicsKitErrorSink* sink;
    {
        // The lock covers only the pointer copy. std::mutex is not recursive, so calling the sink
        // under it would deadlock as soon as the sink reported an error or changed a sink itself.
        // In exchange, a sink has to stay alive until calls already under way have returned.
        std::lock_guard<std::mutex> lock(g_SinkMutex);
        sink = g_SDKSink != nullptr ? g_SDKSink : g_CookingSink;
    }
    if (sink != nullptr)
        sink->ReportError(code, message, file, line);
}

// Mirror of KitReportError with the preference reversed. It takes no code: cooking errors go out
// as invalid parameter.
void KitReportCookingError(const char* message, const char* file, int line)
{
    PhysicsKitErrorSink* sink;
    {
        std::lock_guard<std::mutex> lock(g_SinkMutex);
        sink = g_CookingSink != nullptr ? g_CookingSink : g_SDKSink;
    }
    if (sink != nullptr)
        sink->ReportError(kKitErrorInvalidParameter, message, file, line);
}

void SetPhysicsKitStartFailures(bool sdkFails, bool cookingFails)
{
    g_FailNextSDK = sdkFails;
    g_FailNextCooking = cookingFails;
}

void SetPhysicsKitMaterialRefusal(bool refuse)
{
    g_RefuseMaterials = refuse;
}

bool PhysicsKitRefusesMaterials()
{
    return g_RefuseMaterials;
}

PhysicsKitSDK* CreatePhysicsKitSDK(PhysicsKitErrorSink* errorSink)
{
    // The null test comes first and short-circuits, so a call without a sink fails without using
    // up a pending forced failure.
    if (errorSink == nullptr || g_FailNextSDK.exchange(false))
        return nullptr;
    KitInstallAllocator();
    // A resting body sleeps after this long (Bullet keeps it process-wide).
    gDeactivationTime = kKitDefaultWakeCounter;
    // Set before the SDK is constructed, so anything reported during construction already reaches
    // the caller's sink.
    KitSetErrorSink(errorSink);
    return new KitSDK(*errorSink);
}

void ReleasePhysicsKitSDK(PhysicsKitSDK* sdk)
{
    // Deleted before the sink is cleared, so errors raised while scenes and meshes are torn down
    // are still delivered to it.
    delete sdk;
    KitSetErrorSink(nullptr);
}

bool InitPhysicsKitCooking(PhysicsKitErrorSink* errorSink)
{
    // A forced failure returns before anything is changed, so an earlier successful start keeps
    // its sink and its started flag.
    if (g_FailNextCooking.exchange(false))
        return false;
    // SDK creation makes the same call, so either half can be started first or alone.
    KitInstallAllocator();
    // A null sink is accepted here, unlike in SDK creation; cooking errors then go to the SDK sink
    // if there is one.
    KitSetCookingSink(errorSink);
    // Raised after the sink is stored, so a thread that sees cooking started also finds the sink
    // in place. Closing undoes the two in reverse order.
    g_CookingStarted = true;
    return true;
}

bool KitCookingStarted() { return g_CookingStarted; }

void ClosePhysicsKitCooking()
{
    g_CookingStarted = false;
    KitSetCookingSink(nullptr);
}

// ---- descriptions ----

bool PhysicsKitSceneDesc::IsValid() const
{
    return IsFinite(gravity) && IsFinite(maxTimestep) && maxTimestep > 0.0F && maxIterations > 0 &&
           (timeStepMethod == kKitTimeStepFixed || timeStepMethod == kKitTimeStepVariable);
}

bool PhysicsKitMaterialDesc::IsValid() const
{
    // Range test that relies on the combine modes being consecutive values from average to max.
    auto mode = [](int32_t m) { return m >= kKitCombineAverage && m <= kKitCombineMax; };
    // Finiteness has to be tested apart from the ranges: comparisons with NaN are false, so a NaN
    // friction would slip past the "less than zero" tests below.
    if (!IsFinite(dynamicFriction) || !IsFinite(staticFriction) || !IsFinite(restitution) ||
        !IsFinite(dynamicFrictionV) || !IsFinite(staticFrictionV) || !IsFinite(directionOfAnisotropy))
        return false;
    if (dynamicFriction < 0.0F || staticFriction < 0.0F || dynamicFrictionV < 0.0F || staticFrictionV < 0.0F)
        return false;
    if (restitution < 0.0F || restitution > 1.0F)
        return false;
    return mode(frictionCombineMode) && mode(restitutionCombineMode);
}

bool PhysicsKitBodyDesc::IsValid() const
{
    if (!IsValidPose(massLocalPose) || !IsFinite(massSpaceInertia) || !IsFinite(mass) || !IsFinite(linearVelocity) ||
        !IsFinite(angularVelocity) || !IsFinite(wakeUpCounter) || !IsFinite(linearDamping) || !IsFinite(angularDamping) ||
        !IsFinite(maxAngularVelocity) || !IsFinite(sleepLinearVelocity) || !IsFinite(sleepAngularVelocity))
        return false;
    if (mass < 0.0F || massSpaceInertia.x < 0.0F || massSpaceInertia.y < 0.0F || massSpaceInertia.z < 0.0F)
        return false;
    if (linearDamping < 0.0F || angularDamping < 0.0F || wakeUpCounter < 0.0F || solverIterationCount < 1)
        return false;
    // A body needs its mass and inertia together, or neither (then they come from the shapes).
    bool hasInertia = massSpaceInertia.x > 0.0F || massSpaceInertia.y > 0.0F || massSpaceInertia.z > 0.0F;
    // Refuses inertia without mass: inertia (1, 0, 0) with mass 0 fails, while mass 5 with zero
    // inertia passes. Mass 0 with zero inertia also passes here, and the actor check then asks for
    // a density.
    if (hasInertia && mass <= 0.0F)
        return false;
    return true;
}

bool PhysicsKitShapeDesc::IsValid() const
{
    // These two rules hold for every shape type; the switch adds only what the given type uses.
    // Group numbers run up to 31.
    if (!IsValidPose(localPose) || group >= 32)
        return false;
    switch (type)
    {
        case kKitShapeBox:
            return IsFinite(dimensions);
        case kKitShapeSphere:
            return IsFinite(radius) && radius >= 0.0F;
        case kKitShapeWheel:
            // Motor torque and steer angle may have either sign, but brake torque may not. The
            // inverse wheel mass must be above zero, while radius, travel, spring and damper may
            // be zero.
            return IsFinite(radius) && radius >= 0.0F && IsFinite(suspensionTravel) && suspensionTravel >= 0.0F &&
                   IsFinite(suspension.spring) && suspension.spring >= 0.0F && IsFinite(suspension.damper) &&
                   suspension.damper >= 0.0F && IsFinite(suspension.targetValue) && IsFinite(inverseWheelMass) &&
                   inverseWheelMass > 0.0F && longitudalTireForceFunction.IsValid() && lateralTireForceFunction.IsValid() &&
                   IsFinite(motorTorque) && IsFinite(brakeTorque) && brakeTorque >= 0.0F && IsFinite(steerAngle);
        case kKitShapeCapsule:
            return IsFinite(radius) && radius >= 0.0F && IsFinite(height) && height >= 0.0F;
        case kKitShapeConvex:
            return convexMesh != nullptr;
        case kKitShapeTriangleMesh:
            return triangleMesh != nullptr;
        case kKitShapeHeightField:
            return heightField != nullptr && IsFinite(heightScale) && IsFinite(rowScale) && IsFinite(columnScale) &&
                   heightScale > 0.0F && rowScale > 0.0F && columnScale > 0.0F;
        default:
            return false;
    }
}

bool PhysicsKitActorDesc::IsValid() const
{
    if (!IsValidPose(globalPose) || !IsFinite(density) || density < 0.0F)
        return false;
    if (body != nullptr)
    {
        if (!body->IsValid())
            return false;
        // Mass from the shapes needs a density and solid shapes.
        if (body->mass <= 0.0F && density <= 0.0F)
            return false;
    }
    else if (shapes.empty())
        return false;
    for (const PhysicsKitShapeDesc& s : shapes)
        if (!s.IsValid())
            return false;
    return true;
}

bool PhysicsKitHeightFieldDesc::IsValid() const
{
    // Widening to 64 bits keeps the product from wrapping: 65536 by 65536 would become 0 in 32
    // bits and pass. The limit is 67,108,864 samples, so 8192 by 8192 is just accepted and 8192 by
    // 8193 is not.
    return rows >= 2 && columns >= 2 && samples != nullptr && IsFinite(thickness) && (uint64_t)rows * columns <= (1U << 26);
}

// ---- SDK ----

KitSDK::KitSDK(PhysicsKitErrorSink& sink) : m_Sink(sink) {}

KitSDK::~KitSDK()
{
    // Scenes go first because shapes in them hold references to the meshes, height fields and
    // skeletons freed below. Clearing those earlier would leave live shapes pointing at freed
    // memory.
    m_Scenes.clear();
    m_Skeletons.clear();
    m_TriangleMeshes.clear();
    m_ConvexMeshes.clear();
    m_HeightFields.clear();
    m_ClothMeshes.clear();
}

// Returns true only if the value was stored. Non-finite values and unknown parameters are reported
// as errors, whereas a value out of range for skin width or angular velocity just returns false.
// Skin width may be zero; maximum angular velocity may not.
bool KitSDK::SetParameter(int32_t parameter, float value)
{
    if (!IsFinite(value))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "SDK parameter value is not finite");
        return false;
    }
    switch (parameter)
    {
        case kKitParameterSkinWidth:
            if (value < 0.0F)
                return false;
            m_SkinWidth = value;
            return true;
        case kKitParameterDefaultSleepLinearVelocitySquared:
            m_SleepLinearSquared = value;
            return true;
        case kKitParameterDefaultSleepAngularVelocitySquared:
            m_SleepAngularSquared = value;
            return true;
        case kKitParameterBounceThreshold:
            m_BounceThreshold = value;
            return true;
        case kKitParameterMaxAngularVelocity:
            if (value <= 0.0F)
                return false;
            m_MaxAngularVelocity = value;
            return true;
        case kKitParameterContinuousCollision:
            m_ContinuousCollision = value;
            return true;
        case kKitParameterContinuousCollisionEpsilon:
            m_ContinuousEpsilon = value;
            return true;
        case kKitParameterStartupOption:
            m_StartupOption = value;
            return true;
        default:
            KIT_ERROR(kKitErrorInvalidParameter, "unknown SDK parameter");
            return false;
    }
}

float KitSDK::GetParameter(int32_t parameter) const
{
    switch (parameter)
    {
        case kKitParameterSkinWidth: return m_SkinWidth;
        case kKitParameterDefaultSleepLinearVelocitySquared: return m_SleepLinearSquared;
        case kKitParameterDefaultSleepAngularVelocitySquared: return m_SleepAngularSquared;
        case kKitParameterBounceThreshold: return m_BounceThreshold;
        case kKitParameterMaxAngularVelocity: return m_MaxAngularVelocity;
        case kKitParameterContinuousCollision: return m_ContinuousCollision;
        case kKitParameterContinuousCollisionEpsilon: return m_ContinuousEpsilon;
        case kKitParameterStartupOption: return m_StartupOption;
        // An unknown parameter reads as zero without a report, so callers can't tell it from a
        // stored zero.
        default: return 0.0F;
    }
}

PhysicsKitScene* KitSDK::CreateScene(const PhysicsKitSceneDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid scene description");
        return nullptr;
    }
    // The list holds pointers, not scenes, so its growth never moves a scene and the returned raw
    // pointer stays good until the scene is released or the SDK is destroyed.
    m_Scenes.push_back(std::make_unique<KitScene>(*this, desc));
    return m_Scenes.back().get();
}

template<class T, class Base>
static bool EraseOwned(std::vector<std::unique_ptr<T>>& list, Base& object)
{
    // Ownership is decided by address, not by content. Erasing the entry destroys the object, so
    // the caller's reference dangles after a true result.
    auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<T>& p) { return p.get() == &object; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void KitSDK::ReleaseScene(PhysicsKitScene& scene)
{
    if (!EraseOwned(m_Scenes, scene))
        KIT_ERROR(kKitErrorInvalidOperation, "scene does not belong to this SDK");
}

PhysicsKitTriangleMesh* KitSDK::CreateTriangleMesh(PhysicsKitStream& stream)
{
    std::unique_ptr<KitTriangleMesh> mesh = KitReadTriangleMesh(stream);
    // A failed read stores nothing and returns null; no extra error is raised here.
    if (!mesh)
        return nullptr;
    m_TriangleMeshes.push_back(std::move(mesh));
    return m_TriangleMeshes.back().get();
}

PhysicsKitConvexMesh* KitSDK::CreateConvexMesh(PhysicsKitStream& stream)
{
    std::unique_ptr<KitConvexMesh> mesh = KitReadConvexMesh(stream);
    if (!mesh)
        return nullptr;
    m_ConvexMeshes.push_back(std::move(mesh));
    return m_ConvexMeshes.back().get();
}

PhysicsKitHeightField* KitSDK::CreateHeightField(const PhysicsKitHeightFieldDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid height field description");
        return nullptr;
    }
    m_HeightFields.push_back(std::make_unique<KitHeightField>(desc));
    return m_HeightFields.back().get();
}

template<class T, class Base>
static bool ReleaseUnreferenced(std::vector<std::unique_ptr<T>>& list, Base& object, const char* what)
{
    // The count is checked before ownership, so an object from elsewhere that is still in use gets
    // the "still used" message. It is read from the object itself, which must therefore still be
    // alive.
    if (object.GetReferenceCount() != 0)
    {
        KIT_ERROR(kKitErrorInvalidOperation, what);
        return false;
    }
    if (!EraseOwned(list, object))
    {
        KIT_ERROR(kKitErrorInvalidOperation, "object does not belong to this SDK");
        return false;
    }
    return true;
}

bool KitSDK::ReleaseTriangleMesh(PhysicsKitTriangleMesh& mesh) { return ReleaseUnreferenced(m_TriangleMeshes, mesh, "triangle mesh is still used by shapes"); }
bool KitSDK::ReleaseConvexMesh(PhysicsKitConvexMesh& mesh) { return ReleaseUnreferenced(m_ConvexMeshes, mesh, "convex mesh is still used by shapes"); }
bool KitSDK::ReleaseHeightField(PhysicsKitHeightField& field) { return ReleaseUnreferenced(m_HeightFields, field, "height field is still used by shapes"); }
bool KitSDK::ReleaseClothMesh(PhysicsKitClothMesh& mesh) { return ReleaseUnreferenced(m_ClothMeshes, mesh, "cloth mesh is still used by cloths"); }

PhysicsKitClothMesh* KitSDK::CreateClothMesh(PhysicsKitStream& stream)
{
    std::unique_ptr<KitClothMesh> mesh = KitReadClothMesh(stream);
    if (!mesh)
        return nullptr;
    m_ClothMeshes.push_back(std::move(mesh));
    return m_ClothMeshes.back().get();
}

PhysicsKitCCDSkeleton* KitSDK::CreateCCDSkeleton(const PhysicsKitSimpleTriangleMesh& mesh)
{
    // Each loop also tests this flag, so null arrays are never read and checking stops at the
    // first bad point or index. Passing also guarantees at least one vertex, which the bounds
    // below need for their starting value.
    bool valid = mesh.vertexCount > 0 && mesh.points != nullptr && mesh.triangleCount > 0 && mesh.triangles != nullptr;
    for (uint32_t i = 0; valid && i < mesh.vertexCount; ++i)
        valid = IsFinite(mesh.points[i]);
    for (uint32_t i = 0; valid && i < mesh.triangleCount * 3; ++i)
        valid = mesh.triangles[i] < mesh.vertexCount;
    if (!valid)
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid continuous-collision skeleton");
        return nullptr;
    }
    Vector3f mn = mesh.points[0], mx = mesh.points[0];
    for (uint32_t i = 1; i < mesh.vertexCount; ++i)
    {
        mn = Min(mn, mesh.points[i]);
        mx = Max(mx, mesh.points[i]);
    }
    Vector3f half = (mx - mn) * 0.5F;
    // Only the smallest half extent of the bounding box is passed on; the triangles are checked
    // but not used further. Points spanning (0, 0, 0) to (4, 2, 1) give halves 2, 1 and 0.5, so
    // the skeleton gets 0.5. A flat mesh gives 0.
    m_Skeletons.push_back(std::make_unique<KitCCDSkeleton>(std::min(half.x, std::min(half.y, half.z))));
    return m_Skeletons.back().get();
}

bool KitSDK::ReleaseCCDSkeleton(PhysicsKitCCDSkeleton& skeleton) { return ReleaseUnreferenced(m_Skeletons, skeleton, "skeleton is still used by shapes"); }

// ---- materials ----

namespace
{
std::atomic<uint32_t> s_MaterialRevision{0};
}

// Relaxed order makes the counter itself atomic but does not publish the changed material to other
// threads; that needs separate synchronisation.
uint32_t KitMaterialRevision() { return s_MaterialRevision.load(std::memory_order_relaxed); }

void KitNoteMaterialChange() { s_MaterialRevision.fetch_add(1, std::memory_order_relaxed); }

bool KitMaterial::LoadFromDesc(const PhysicsKitMaterialDesc& desc)
{
    // A refused description leaves both the stored values and the revision as they were. An
    // accepted one raises the revision even if it equals the current values.
    if (!desc.IsValid())
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid material description");
        return false;
    }
    KitNoteMaterialChange();
    m_Desc = desc;
    return true;
}

// Checks only that the vector is finite: it is stored as given, without normalising, and a zero
// vector is accepted. A refusal returns false without an error report, unlike LoadFromDesc.
bool KitMaterial::SetDirectionOfAnisotropy(const Vector3f& direction)
{
    if (!IsFinite(direction))
        return false;
    KitNoteMaterialChange();
    m_Desc.directionOfAnisotropy = direction;
    return true;
}
