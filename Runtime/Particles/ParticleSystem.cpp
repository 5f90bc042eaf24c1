#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Serialize/SerializeTraits.h"

void ParticleSystem::RegisterClass()
{
    RegisterObjectClass<ParticleSystem>(&ProduceObject<ParticleSystem>, false);
}

void ParticleSystem::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void ParticleSystem::InitializeClass()
{
    // A shape mesh tells its users when it changes or goes.
    RegisterMessageHandler(kClassID, kOnDidModifyMesh, [](Object* receiver, int, MessageData&) {
        static_cast<ParticleSystem*>(receiver)->OnShapeMeshChanged();
    }, 0);
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, [](Object* receiver, int, MessageData& data) {
        auto* system = static_cast<ParticleSystem*>(receiver);
        if (data.GetPointer<Mesh>() == system->m_ShapeModule.GetResolvedMesh())
            system->OnShapeMeshDeleted();
    }, Mesh::kClassID);
}

namespace
{
// Calls the module's validation when it has one.
template<class Module>
void CheckModule(Module& module)
{
    if constexpr (requires { module.CheckConsistency(); })
        module.CheckConsistency();
}

// A module's node, then its validation.
template<class TransferFunction, class Module>
void TransferModule(TransferFunction& transfer, Module& module)
{
    transfer.Transfer(module, Module::TypeName());
    CheckModule(module);
}
} // namespace

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_SizeModule(new SizeModule()), m_RotationModule(new RotationModule()), m_ColorModule(new ColorModule()),
      m_UVModule(new UVModule()), m_VelocityModule(new VelocityModule()), m_ForceModule(new ForceModule()),
      m_ExternalForcesModule(new ExternalForcesModule()), m_ClampVelocityModule(new ClampVelocityModule()),
      m_SizeBySpeedModule(new SizeBySpeedModule()), m_RotationBySpeedModule(new RotationBySpeedModule()),
      m_ColorBySpeedModule(new ColorBySpeedModule()), m_CollisionModule(new CollisionModule()), m_SubModule(new SubModule())
{
}

ParticleSystem::~ParticleSystem() = default;

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The settings sit at the object's own level, unaligned between them.
    transfer.Transfer(m_Settings.lengthInSec, "lengthInSec");
    transfer.Transfer(m_Settings.startDelay, "startDelay");
    transfer.Transfer(m_Settings.speed, "speed");
    transfer.Transfer(m_Settings.randomSeed, "randomSeed");
    transfer.Transfer(m_Settings.looping, "looping");
    transfer.Transfer(m_Settings.prewarm, "prewarm");
    transfer.Transfer(m_Settings.playOnAwake, "playOnAwake");
    transfer.Transfer(m_Settings.moveWithTransform, "moveWithTransform");
    m_Settings.Validate();

    TransferModule(transfer, m_InitialModule);
    TransferModule(transfer, m_ShapeModule);
    TransferModule(transfer, m_EmissionModule);
    TransferModule(transfer, *m_SizeModule);
    TransferModule(transfer, *m_RotationModule);
    TransferModule(transfer, *m_ColorModule);
    TransferModule(transfer, *m_UVModule);
    TransferModule(transfer, *m_VelocityModule);
    TransferModule(transfer, *m_ForceModule);
    TransferModule(transfer, *m_ExternalForcesModule);
    TransferModule(transfer, *m_ClampVelocityModule);
    TransferModule(transfer, *m_SizeBySpeedModule);
    TransferModule(transfer, *m_RotationBySpeedModule);
    TransferModule(transfer, *m_ColorBySpeedModule);
    TransferModule(transfer, *m_CollisionModule);
    TransferModule(transfer, *m_SubModule);

    if constexpr (TransferFunction::kIsReading)
    {
        m_SupportsProcedural = ComputeSupportsProcedural();
        m_ProceduralInvalidated = true;
    }
}
ORVEL_INSTANTIATE_TRANSFER(ParticleSystem);

void ParticleSystem::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_InitialModule.Reseed(m_Settings);
    m_ShapeModule.AwakeFromLoad(m_Settings);
    m_ProceduralInvalidated = false;
}

bool ParticleSystem::ComputeSupportsProcedural() const
{
    if (!m_Settings.moveWithTransform || m_InitialModule.startLifetime.minMaxState > MinMaxCurve::kCurve ||
        m_EmissionModule.type != EmissionModule::kTime)
        return false;
    // Modules that change particles step by step keep a system on the ordinary path.
    if (m_ExternalForcesModule->GetEnabled() || m_ClampVelocityModule->GetEnabled() || m_RotationBySpeedModule->GetEnabled() ||
        m_CollisionModule->GetEnabled() || m_SubModule->GetEnabled())
        return false;
    if (m_RotationModule->GetEnabled() && !m_RotationModule->curve.FitsPiecewiseCubic())
        return false;
    const auto vectorFits = [](const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z) {
        return x.FitsPiecewiseCubic() && y.FitsPiecewiseCubic() && z.FitsPiecewiseCubic();
    };
    if (m_VelocityModule->GetEnabled() && !vectorFits(m_VelocityModule->x, m_VelocityModule->y, m_VelocityModule->z))
        return false;
    if (m_ForceModule->GetEnabled() && (m_ForceModule->randomizePerFrame || !vectorFits(m_ForceModule->x, m_ForceModule->y, m_ForceModule->z)))
        return false;
    return true;
}
