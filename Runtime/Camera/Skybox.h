#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Camera;
class Material;

// A camera's own sky material, used instead of the scene's. Cameras find it
// on their game object when they clear to the sky; it registers nowhere.
class Skybox : public Behaviour
{
    ORVEL_OBJECT_CLASS(Skybox, Behaviour, 45)
    ORVEL_OBJECT_TRANSFERS()
public:
    Skybox(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void JoinUpdateLists() override {}
    void LeaveUpdateLists() override {}

    // Null when unset or when the reference no longer resolves.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    // Draws the material as a cube around the camera at ten times its far
    // distance, with a projection whose far plane lies at infinity; the
    // device's world, view and projection matrices are kept.
    static void RenderSkybox(Material* material, const Camera& camera);

private:
    PPtr<Material> m_CustomSkybox;
};

// Six faces of four corners (x, y, z, u, v), in drawing order.
struct SkyboxFaceVertex
{
    float x, y, z, u, v;
};
extern const SkyboxFaceVertex kSkyboxFaces[6][4];

// The sky projection: the camera's (perspective, for the given near
// distance) or the identity (orthographic) with its depth rows replaced so
// that the far plane lies at infinity.
void MakeSkyboxProjection(const Camera& camera, float nearDistance, Matrix4x4f& out);
