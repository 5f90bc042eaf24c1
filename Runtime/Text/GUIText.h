#pragma once
#include <cstdint>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Text/GUIElement.h"

class Font;
class Material;

// A text over a camera's picture, placed by its transform's position in
// viewport units (in whole pixels when pixel-correct). It is saved, measured
// and hit; its drawing comes with the GUI's drawing.
class GUIText : public GUIElement
{
    ORVEL_OBJECT_CLASS(GUIText, GUIElement, 132)
    ORVEL_OBJECT_TRANSFERS()
public:
    GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // The text through the font's material over the camera's pixels:
    // nothing for an empty text, without font or material, or with no mesh.
    void DrawElement(const Rectf& cameraRect) override;
    // (0, 0, 0, 0) for an empty text or without a font; otherwise the text
    // block in screen pixels over the camera registry's window.
    Rectf ComputeScreenRect(const Rectf& cameraRect) override;
    // The font and material to use: the element's own, the font's material,
    // else the built-in "Arial.ttf" and its material. Both null (with
    // "Couldn't load default font!" or "Couldn't load default font
    // material!" logged) when the default is wanted and missing.
    void GetFontAndMaterial(Font*& font, Material*& material);

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    int16_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }
    int16_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int16_t anchor) { m_Anchor = anchor; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    PackedColorRGBA GetColor() const { return m_Color; }
    void SetColor(PackedColorRGBA color) { m_Color = color; }
    PPtr<Font> GetFont() const { return m_Font; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    PPtr<Material> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Material> material) { m_Material = material; }

private:
    // The cached layout of the text with its size (w, h) and the origin
    // inside it; null for no text or no font.
    class TextLayout* Layout(Font& font, float& w, float& h, Vector2f& origin);
    // The text scale when not pixel-correct.
    Vector2f UnitScale(const Font& font) const;

    std::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0F;
    float m_TabSize = 4.0F;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    PackedColorRGBA m_Color = PackedColorRGBA(255, 255, 255, 255);
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
};
