#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Text/GUIElement.h"

class Material;
class Texture;
namespace Teolin
{
class PropertySheet;
}

// A texture stretched over a screen rectangle with fixed-size borders: the
// transform's position (viewport units) and scale give the rectangle, the
// pixel inset is added to it. Drawn with the built-in GUI texture shader
// through the element's own property sheet, nine cells of 16 vertices.
class GUITexture : public GUIElement
{
    ORVEL_OBJECT_CLASS(GUITexture, GUIElement, 131)
    ORVEL_OBJECT_TRANSFERS()
public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    ~GUITexture() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    // Forgets the GUI texture material and its shader.
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void ResetToDefaults() override;

    void AwakeAfterLoad(AwakeMode mode) override;
    void DrawElement(const Rectf& cameraRect) override;
    // Rebuilds the property sheet that binds the texture for the shared
    // GUI texture material.
    void SetupSheet();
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
    void DrawWithBorders(const Rectf& rect);

    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBA m_Color{0.5F, 0.5F, 0.5F, 0.5F};
    Rectf m_PixelInset = Rectf(0, 0, 0, 0);
    Teolin::PropertySheet* m_Sheet = nullptr;
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipLimit = -1;
};

// The material every GUI texture and plain DrawGUITexture call draws with,
// made once from "Internal-GUITexture.shader"; null when that shader is not
// among the built-in resources.
Material* GetGUITextureMaterial();

// A textured rectangle in GUI pixels (y growing downwards) with the source
// rectangle `source` of the texture and fixed-size borders, in the packed
// colour, through `material` or the GUI texture material. Without borders 4
// vertices and 6 indices, with any 16 and 54. A null texture logs
// "DrawGUITexture: texture is null" and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& source, int left, int right, int top, int bottom,
                    PackedColorRGBA color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, PackedColorRGBA color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom, PackedColorRGBA color,
                    Material* material);
// Binds the texture as "_MainTex" of the sheet; a non-power-of-two texture
// the device holds enlarged is bound unscaled with its coordinates scaled to
// the part the data fills.
void BindGUITexture(Teolin::PropertySheet& sheet, Texture& texture);
