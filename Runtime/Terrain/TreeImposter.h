#pragma once
#include <vector>
#include "Runtime/Core/Math.h"

class Camera;
class RenderTexture;
class TreeDatabase;
struct TreePrototypeData;

// The pictures of a terrain's distant trees: an atlas in a render texture
// with one horizontal strip per tree prototype, into which a hidden
// orthographic camera renders each prototype as the current camera sees it.
// While the camera turns the atlas is redrawn every frame into a texture
// without mip maps; once the view has held still for 16 frames it is drawn
// once into a texture with mip maps and sampled from there.
class TreeImposter
{
public:
    static constexpr int kAtlasHeight = 256;
    static constexpr int kMaximumAtlasWidth = 2048;
    // Updates with the orientation held before the still texture takes over.
    static constexpr int kStableFramesForStill = 16;

    explicit TreeImposter(const TreeDatabase& database);
    ~TreeImposter();
    TreeImposter(const TreeImposter&) = delete;
    TreeImposter& operator=(const TreeImposter&) = delete;

    // Brings the atlas up to date for the camera's orientation; true when the
    // texture to sample changed to the other one.
    bool UpdateForCamera(Camera& camera);
    // The offset factor and squash amount of the last rendered pitch.
    void GetBillboardParams(float& offsetFactor, float& squashAmount) const;

    // Render textures were supported when the imposter was built; without
    // that there is no camera, no texture and no area.
    bool IsValid() const { return m_Valid; }
    RenderTexture* GetTexture() const { return m_UsingStillTexture ? m_StillTexture : m_MovingTexture; }
    RenderTexture* GetStillTexture() const { return m_StillTexture; }
    RenderTexture* GetMovingTexture() const { return m_MovingTexture; }
    bool IsUsingStillTexture() const { return m_UsingStillTexture; }
    Camera* GetCamera() const { return m_Camera; }
    const std::vector<Rectf>& GetAreas() const { return m_Areas; }
    // The imposter camera's camera-to-world matrix at the last rendering.
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }
    int GetAtlasWidth() const { return m_AtlasWidth; }
    float GetAreaSum() const { return m_AreaSum; }
    int GetStableFrames() const { return m_StableFrames; }
    // How often the atlas was drawn.
    int GetRenderCount() const { return m_RenderCount; }
    float GetLastPitch() const { return m_LastPitch; }
    float GetLastYaw() const { return m_LastYaw; }

    static RenderTexture* CreateTexture(int width, int height, bool mipMaps);

private:
    void Render(float pitch, float yaw);
    void RenderPrototype(const Rectf& area, const TreePrototypeData& prototype);
    void UseTexture(bool still);

    const TreeDatabase& m_Database;
    std::vector<Rectf> m_Areas;
    Camera* m_Camera = nullptr;
    RenderTexture* m_MovingTexture = nullptr;
    RenderTexture* m_StillTexture = nullptr;
    bool m_Valid = false;
    float m_LastPitch;
    float m_LastYaw;
    bool m_UsingStillTexture = true;
    int m_StableFrames = 0;
    int m_AtlasWidth = 0;
    float m_AreaSum = 0.0F;
    int m_RenderCount = 0;
    Matrix4x4f m_CameraMatrix = Matrix4x4f::Identity();
};
