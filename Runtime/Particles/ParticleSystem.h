#pragma once
#include <memory>
#include "Runtime/BaseObject/Component.h"
#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystemSettings.h"

class SizeModule;
class RotationModule;
class ColorModule;
class UVModule;
class VelocityModule;
class ForceModule;
class ExternalForcesModule;
class ClampVelocityModule;
class SizeBySpeedModule;
class RotationBySpeedModule;
class ColorBySpeedModule;
class CollisionModule;
class SubModule;

// The component that emits, simulates and holds the particles of one
// effect: its settings, two particle stores, the three built-in modules and
// thirteen optional ones, written in that fixed order.
class ParticleSystem : public Component
{
    ORVEL_OBJECT_CLASS(ParticleSystem, Component, 198)
    ORVEL_OBJECT_TRANSFERS()
public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // The handlers of the shape mesh's change and delete messages.
    static void InitializeClass();

    // Component's wake-up, then the start generators are seeded and the
    // shape's mesh resolved.
    void AwakeAfterLoad(AwakeMode mode) override;

    // "m_GameObject", the settings at the object's level, then the sixteen
    // modules, each validated after its transfer.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // A shape mesh was deleted or changed.
    void OnShapeMeshDeleted() { m_ShapeModule.OnMeshDeleted(); }
    void OnShapeMeshChanged() { m_ShapeModule.BuildMeshTables(); }

    ParticleSystemSettings& GetSettings() { return m_Settings; }
    ParticleSystemPlayState& GetPlayState() { return m_PlayState; }
    ParticleArrays& GetParticles() { return m_Particles; }
    size_t GetParticleCount() const { return m_Particles.GetCount(); }
    bool GetSupportsProcedural() const { return m_SupportsProcedural; }

    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }

private:
    // True while every enabled module can be evaluated in closed form.
    bool ComputeSupportsProcedural() const;

    ParticleArrays m_Particles;
    ParticleArrays m_StagedParticles;
    ParticleSystemSettings m_Settings;
    ParticleSystemPlayState m_PlayState;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    std::unique_ptr<SizeModule> m_SizeModule;
    std::unique_ptr<RotationModule> m_RotationModule;
    std::unique_ptr<ColorModule> m_ColorModule;
    std::unique_ptr<UVModule> m_UVModule;
    std::unique_ptr<VelocityModule> m_VelocityModule;
    std::unique_ptr<ForceModule> m_ForceModule;
    std::unique_ptr<ExternalForcesModule> m_ExternalForcesModule;
    std::unique_ptr<ClampVelocityModule> m_ClampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> m_SizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> m_RotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> m_ColorBySpeedModule;
    std::unique_ptr<CollisionModule> m_CollisionModule;
    std::unique_ptr<SubModule> m_SubModule;
    bool m_SupportsProcedural = true;
    bool m_ProceduralInvalidated = false;
};
