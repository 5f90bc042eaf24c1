#pragma once
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptUI/Graphics/UIFontSettings.h"
#include "ScriptUI/Graphics/UIMaskableGraphic.h"
#include "ScriptUI/Layout/ILayoutSizeSource.h"

// OrvelEngine.UI.Text ("UI/Text"): a string drawn with a font. The engine's
// text generator lays the glyphs out in pixels of the canvas's scale; the
// text scales them to canvas units and moves the block so that its aligned
// corner sits on a pixel. A second generator measures the text for the
// layout, so measuring leaves the drawn layout cached. The text is tracked
// under its font while enabled, so a rebuilt glyph texture redraws it.
namespace ScriptUI
{
class Text : public UIMaskableGraphic, public ILayoutSizeSource
{
public:
    UIFontSettings fontSettings;
    Ref<System::String> text;
    Ref<E::TextGenerator> m_TextCache;
    Ref<E::TextGenerator> m_LayoutCache;
    bool suppressFontRebuild;

    // Default font settings, the empty string, no generators.
    void ctor();

    Ref<E::Font> get_font() { return fontSettings.font; }
    // Untracked under the old font, tracked under the new one.
    void set_font(Ref<E::Font> value);
    int32_t get_fontSize() { return fontSettings.fontSize; }
    void set_fontSize(int32_t value);
    int32_t get_fontStyle() { return fontSettings.fontStyle; }
    void set_fontStyle(int32_t value);
    bool get_autoSize() { return fontSettings.autoSize; }
    void set_autoSize(bool value);
    int32_t get_autoSizeMin() { return fontSettings.autoSizeMin; }
    void set_autoSizeMin(int32_t value);
    int32_t get_autoSizeMax() { return fontSettings.autoSizeMax; }
    void set_autoSizeMax(int32_t value);
    int32_t get_alignment() { return fontSettings.alignment; }
    void set_alignment(int32_t value);
    bool get_richText() { return fontSettings.richText; }
    void set_richText(bool value);
    int32_t get_horizontalOverflowMode() { return fontSettings.horizontalOverflowMode; }
    void set_horizontalOverflowMode(int32_t value);
    int32_t get_verticalOverflowMode() { return fontSettings.verticalOverflowMode; }
    void set_verticalOverflowMode(int32_t value);
    float get_lineSpacingFactor() { return fontSettings.lineSpacingFactor; }
    void set_lineSpacingFactor(float value);
    Ref<System::String> get_text() { return text; }
    // None stores the empty string; emptying a text leaves its layout alone.
    void set_text(Ref<System::String> value);

    // Made on first use, with room for the text of that moment.
    Ref<E::TextGenerator> GetGenerator();
    Ref<E::TextGenerator> GetLayoutGenerator();
    // Pixels of the generator per canvas unit: a fixed-size font's own size
    // over the text's, else the canvas's scale factor (1 without a canvas).
    float PixelsPerUnit();
    E::TextSettingsRecord GenerationSettingsFor(E::Vector2 extents);
    // Where an alignment puts its reference point, as a pivot.
    static E::Vector2 AnchorPivot(int32_t alignment);

    Ref<E::Texture> GetMainTexture() override;
    Ref<E::Material> GetDefaultMaterial() override;
    // Without a live font the renderer keeps what it last received.
    void RegenerateVertices() override;
    void FillVertices(Ref<VertexList> vertices) override;

    void ComputeHorizontalInput() override {}
    void ComputeVerticalInput() override {}
    float GetMinWidth() override { return 0.0F; }
    // The text's width on one unwrapped line, in canvas units.
    float GetPreferredWidth() override;
    float GetFlexibleWidth() override { return -1.0F; }
    float GetMinHeight() override { return 0.0F; }
    // The text's height wrapped to the rect's width, in canvas units.
    float GetPreferredHeight() override;
    float GetFlexibleHeight() override { return -1.0F; }
    int32_t GetLayoutPriority() override { return 0; }

    // The tracker's call: the glyphs moved in the font's texture.
    void OnFontTextureRebuilt();

    void OnEnable() override;
    void OnDisable() override;

    // The canvas text material, fetched again when the cached one is gone.
    static Ref<E::Material> DefaultTextMaterial();
    static Ref<E::Material> s_DefaultText;

    // 16,383 characters or more need more vertices than a canvas mesh holds.
    static constexpr int32_t kLongestDrawnText = 16383;

private:
    // The string, the empty one for data that stored none.
    Ref<System::String> ShownText();
    // Stores a changed setting, then marks the vertices and the layout.
    template<class T>
    void SetSetting(T& stored, T value);
};

Durnex::Class* RegisterTextClass(Durnex::Image* image, Durnex::Class* maskable);
} // namespace ScriptUI
