#pragma once
#include <cstdint>
#include <list>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

// Leaves a fading ribbon behind a moving game object: each frame in which the
// Transform moved far enough from the newest point, its world position is
// recorded with the game time; points older than m_Time seconds are dropped.
// Drawn newest first (the newest replaced by the current position) as a
// camera-facing strip through the five trail colours. With m_Autodestruct the
// game object destroys itself once its trail has been shown and shrunk away.
class TrailRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(TrailRenderer, Renderer, 96)
    ORVEL_OBJECT_TRANSFERS()
public:
    static constexpr uint8_t kTrailRendererType = 6;
    static constexpr int kColorCount = 5;

    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void RegisterMessages();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Widths read that are not finite numbers are reported and drawn at 1.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void RefreshTransformAndBounds() override;
    // The per-frame trail update (ageing, recording, auto-destruction).
    void RefreshSceneMembership() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void OnTransformChanged();

    float GetTime() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    float GetStartWidth() const { return m_StartWidth; }
    float GetEndWidth() const { return m_EndWidth; }
    // Widths that are not finite numbers are refused (logged; the old ones kept).
    void SetWidths(float start, float end);
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on; }
    PackedColorRGBA GetColor(int index) const { return m_Colors[index]; }
    void SetColor(int index, PackedColorRGBA color) { m_Colors[index] = color; }

    // Recorded points and their times, newest first.
    const std::list<Vector3f>& GetPoints() const { return m_Points; }
    const std::list<float>& GetTimes() const { return m_Times; }
    const MinMaxBox& GetTrailBounds() const { return m_TrailBounds; }
    bool WasShown() const { return m_Shown; }

private:
    bool m_Moved = false;
    bool m_Shown = false;
    std::list<Vector3f> m_Points;
    std::list<float> m_Times;
    MinMaxBox m_TrailBounds = MinMaxBox(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    PackedColorRGBA m_Colors[kColorCount];
    float m_StartWidth = 1.0F;
    float m_EndWidth = 1.0F;
    float m_Time = 0.0F;
    float m_MinVertexDistance = 0.0F;
    bool m_Autodestruct = false;
};
