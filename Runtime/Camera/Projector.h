#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Math.h"

class Material;
class Shader;

// The matrices of one projector draw and what it draws with.
struct ProjectorMatrices
{
    Matrix4x4f projector;
    Matrix4x4f distance;
    Matrix4x4f clip;
    Matrix4x4f viewProjection;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShaderIndex = 0;
    int passCount = 0;
};

// Throws its material onto every visible renderer inside its frustum: drawn
// when a camera's loop reaches the render queue of its material.
class Projector : public Behaviour, public Renderable
{
    ORVEL_OBJECT_CLASS(Projector, Behaviour, 119)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Where a projector without material, or one at the geometry queue,
    // draws: after the opaque objects.
    enum : int
    {
        kAfterOpaqueQueue = 2501,
    };

    Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~Projector() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void DrawAtQueue(int queue, Camera& camera, const CameraCullOutput* cullOutput) override;

    Matrix4x4f BuildProjection() const;
    void ComputeMatrices(Material* material, ProjectorMatrices& out) const;
    // The queue it registers at for its material (2501 for none or queue 2000).
    int RegistrationQueue() const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool on) { m_Orthographic = on; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers = layers; }
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

private:
    float m_NearClipPlane = 0.1F;
    float m_FarClipPlane = 100.0F;
    float m_FieldOfView = 60.0F;
    float m_AspectRatio = 1.0F;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0F;
    uint32_t m_IgnoreLayers = 0;
    PPtr<Material> m_Material;
    bool m_Registered = false;
};
