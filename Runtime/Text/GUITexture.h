#pragma once
#include <cstdint>
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Text/GUIElement.h"

class Texture;

// A texture stretched over a screen rectangle with fixed-size borders: the
// transform's position (viewport units) and scale give the rectangle, the
// pixel inset is added to it. Its drawing comes with the GUI texture shader;
// until then it is placed, saved and hit but draws nothing.
class GUITexture : public GUIElement
{
    ORVEL_OBJECT_CLASS(GUITexture, GUIElement, 131)
    ORVEL_OBJECT_TRANSFERS()
public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void ResetToDefaults() override;

    void DrawElement(const Rectf& cameraRect) override;
    // Negative sizes are left as they are.
    Rectf ComputeScreenRect(const Rectf& cameraRect) override;

    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        m_LeftBorder = left;
        m_RightBorder = right;
        m_TopBorder = top;
        m_BottomBorder = bottom;
    }
    int32_t GetLeftBorder() const { return m_LeftBorder; }
    int32_t GetRightBorder() const { return m_RightBorder; }
    int32_t GetTopBorder() const { return m_TopBorder; }
    int32_t GetBottomBorder() const { return m_BottomBorder; }

private:
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBA m_Color{0.5F, 0.5F, 0.5F, 0.5F};
    Rectf m_PixelInset = Rectf(0, 0, 0, 0);
};
