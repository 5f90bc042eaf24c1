#pragma once
#include <vector>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

// The width and colour ends of a line.
struct LineParameters
{
    float startWidth = 1.0F;
    float endWidth = 1.0F;
    PackedColorRGBA startColor;
    PackedColorRGBA endColor;
};

// Draws a polyline through its points as a flat strip facing the camera,
// with width and colour running linearly from the first point to the last.
// The points are world positions or positions in the Transform's space; the
// strip is rebuilt into the device's streaming buffer at every draw.
class LineRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(LineRenderer, Renderer, 120)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr uint8_t kLineRendererType = 7;

    LineRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // Data that stores the space flag under its old name reads into the new one.
    static void RegisterRenamedFields();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Widths read that are not finite numbers are reported and drawn at 1.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void ResetToDefaults() override;
    void RefreshTransformAndBounds() override;
    void RefreshSceneMembership() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    // Positions holding a coordinate that is not finite are refused (logged; the old ones kept).
    void SetPositions(const std::vector<Vector3f>& positions);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world);
    const LineParameters& GetParameters() const { return m_Parameters; }
    // Widths that are not finite numbers are refused (logged; the old ones kept).
    void SetWidths(float start, float end);
    void SetColors(PackedColorRGBA start, PackedColorRGBA end);

private:
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};
