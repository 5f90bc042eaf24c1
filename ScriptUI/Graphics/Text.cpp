/*
 * Lays out a string with a font and turns the result into canvas vertices, and measures the same
 * string for the layout system. Setters store a value and set dirty marks; FillVertices later
 * collects the settings through GenerationSettingsFor, runs the generator and copies its vertices,
 * recoloured, scaled and shifted as needed. Drawing and measuring use separate generators, so
 * neither disturbs the other's last result. While enabled, a text is tracked with its font, and
 * OnFontTextureRebuilt makes it lay out again when the font's texture changes.
 */
#include "ScriptUI/Graphics/Text.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/SetIfChanged.h"

namespace ScriptUI
{
namespace
{
// A colour as the generator writes it into its vertices: each channel
// clamped to 0..1, scaled to 255 and rounded half up.
E::Color32 GeneratedColour(E::Color colour)
{
    // Examples: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255. Without the clamp a
    // channel of 2 would give 510.5, which does not fit the byte.
    const auto channel = [](float value) {
        const float clamped = value < 0.0F ? 0.0F : (value > 1.0F ? 1.0F : value);
        return static_cast<uint8_t>(clamped * 255.0F + 0.5F);
    };
    return E::Color32{channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a)};
}

// What the canvas renderer says of a mesh it refuses.
void WarnTooManyVertices(Ref<E::Object> context)
{
    E::Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString("Mesh can not have more than 65535 vertices").Get()),
                                      context);
}

// Comparing bytes means that differences too small to show do not count: 0.5 and 0.501 both become
// 128.
bool SameColour32(E::Color32 a, E::Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
} // namespace

// Shared by all texts and fetched by DefaultTextMaterial on first need, or again if it has been
// destroyed.
Ref<E::Material> Text::s_DefaultText;

void Text::ctor()
{
    fontSettings = UIFontSettings::DefaultFontSettings();
    text = Durnex::NewString("");
    UIMaskableGraphic::ctor();
}

// Common path of the plain setting properties. An equal value leaves the text alone; a changed one
// can alter both the glyph quads and the preferred size, hence both marks.
template<class T>
void Text::SetSetting(T& stored, T value)
{
    if (!SetIfChanged(stored, value))
        return;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void Text::set_font(Ref<E::Font> value)
{
    if (E::Object::op_Equality(Ref<E::Object>(fontSettings.font.Get()), Ref<E::Object>(value.Get())))
        return;
    // The order matters: the text is untracked while it still holds the old font and tracked again
    // once it holds the new one. Assigning first would make the tracker see the new font in both
    // calls.
    FontRebuildTracker::UntrackText(Ref<ScriptUI::Text>(this));
    fontSettings.font = value;
    FontRebuildTracker::TrackText(Ref<ScriptUI::Text>(this));
    // A font brings its own texture as well as its glyph shapes, so the material is affected along
    // with vertices and layout.
    MarkAllDirty();
}
void Text::set_fontSize(int32_t value) { SetSetting(fontSettings.fontSize, value); }
void Text::set_fontStyle(int32_t value) { SetSetting(fontSettings.fontStyle, value); }
void Text::set_autoSize(bool value) { SetSetting(fontSettings.autoSize, value); }
void Text::set_autoSizeMin(int32_t value) { SetSetting(fontSettings.autoSizeMin, value); }
void Text::set_autoSizeMax(int32_t value) { SetSetting(fontSettings.autoSizeMax, value); }
void Text::set_alignment(int32_t value) { SetSetting(fontSettings.alignment, value); }
void Text::set_richText(bool value) { SetSetting(fontSettings.richText, value); }
void Text::set_horizontalOverflowMode(int32_t value) { SetSetting(fontSettings.horizontalOverflowMode, value); }
void Text::set_verticalOverflowMode(int32_t value) { SetSetting(fontSettings.verticalOverflowMode, value); }
void Text::set_lineSpacingFactor(float value) { SetSetting(fontSettings.lineSpacingFactor, value); }

void Text::set_text(Ref<System::String> value)
{
    // None and the empty string count as the same text, so going from one to the other marks
    // nothing.
    if (System::String::IsNullOrEmpty(value.Get()))
    {
        if (System::String::IsNullOrEmpty(text.Get()))
            return;
        text = Durnex::NewString("");
        MarkVerticesDirty();
        return;
    }
    // The characters are compared, not the references, so assigning an equal string built anew
    // each frame causes no rebuild.
    if (System::String::Equals(text.Get(), value.Get()))
        return;
    text = value;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

Ref<System::String> Text::ShownText()
{
    // A missing string is replaced for good, so callers can use the result without testing it.
    if (text.Get() == nullptr)
        text = Durnex::NewString("");
    return text;
}

Ref<E::TextGenerator> Text::GetGenerator()
{
    if (m_TextCache.Get() == nullptr)
    {
        // The length only sizes the new generator's buffers. The same generator stays in use when
        // the text grows or shrinks later.
        const int32_t length = text.Get() != nullptr ? text->get_Length() : 0;
        m_TextCache = length > 0 ? Durnex::New<E::TextGenerator>(length) : Durnex::New<E::TextGenerator>();
    }
    return m_TextCache;
}

Ref<E::TextGenerator> Text::GetLayoutGenerator()
{
    // Kept apart from the drawing generator: measuring uses other extents, and sharing one would
    // overwrite the last settings that FillVertices compares with, forcing a new layout.
    if (m_LayoutCache.Get() == nullptr)
        m_LayoutCache = Durnex::New<E::TextGenerator>();
    return m_LayoutCache;
}

// Generator pixels per canvas unit. FillVertices and the preferred sizes divide by it to get back
// to canvas units.
float Text::PixelsPerUnit()
{
    Ref<E::Canvas> canvas = GetCanvas();
    if (!canvas)
        return 1.0F;
    Ref<E::Font> font = fontSettings.font;
    // A font that is not dynamic has glyphs of one size, so the ratio of sizes stands in for the
    // canvas scale: glyphs of size 32 shown at font size 16 give 2, and the vertices are then
    // halved.
    if (font && !font->get_dynamic())
    {
        const int32_t ownSize = font->get_fontSize();
        // Sizes below 1 would lead to a division by zero or to a scale of zero or less.
        if (fontSettings.fontSize < 1 || ownSize < 1)
            return 1.0F;
        return static_cast<float>(ownSize) / static_cast<float>(fontSettings.fontSize);
    }
    return canvas->get_scaleFactor();
}

E::TextSettingsRecord Text::GenerationSettingsFor(E::Vector2 extents)
{
    E::TextSettingsRecord settings{};
    Ref<E::Font> font = fontSettings.font;
    const bool dynamic = font && font->get_dynamic();
    settings.font = font;
    settings.color = color;
    // Without a dynamic font the three sizes stay 0 from the initializer; the scale from
    // PixelsPerUnit carries the requested size instead.
    if (dynamic)
    {
        settings.fontSize = fontSettings.fontSize;
        settings.bestFitMinSize = fontSettings.autoSizeMin;
        settings.bestFitMaxSize = fontSettings.autoSizeMax;
    }
    settings.lineSpacing = fontSettings.lineSpacingFactor;
    settings.richText = fontSettings.richText;
    settings.scaleFactor = PixelsPerUnit();
    settings.fontStyle = fontSettings.fontStyle;
    settings.textAnchor = fontSettings.alignment;
    settings.bestFit = fontSettings.autoSize;
    settings.verticalOverflow = fontSettings.verticalOverflowMode;
    settings.horizontalOverflow = fontSettings.horizontalOverflowMode;
    settings.generationExtents = extents;
    settings.pivot = GetRectTransform()->get_pivot();
    return settings;
}

E::Vector2 Text::AnchorPivot(int32_t alignment)
{
    // Values outside the nine anchors give the lower-left corner and keep the table lookups in
    // range.
    if (alignment < 0 || alignment > 8)
        return E::Vector2{0.0F, 0.0F};
    const float across[3] = {0.0F, 0.5F, 1.0F};
    const float up[3] = {1.0F, 0.5F, 0.0F};
    // Anchors run row by row from the upper left. Alignment 5 has 5 % 3 = 2 and 5 / 3 = 1, giving
    // (1, 0.5), the middle of the right edge; 0 gives (0, 1).
    return E::Vector2{across[alignment % 3], up[alignment / 3]};
}

Ref<E::Texture> Text::GetMainTexture()
{
    // The font's texture comes first, since the generated texture coordinates refer to it. The
    // graphic's own material and then the base class are asked only if the font yields none.
    Ref<E::Font> font = fontSettings.font;
    if (font)
    {
        Ref<E::Material> fontMaterial = font->get_material();
        if (fontMaterial)
        {
            Ref<E::Texture> texture = fontMaterial->get_primaryTexture();
            if (texture)
                return texture;
        }
    }
    if (material)
        return material->get_primaryTexture();
    return UIMaskableGraphic::GetMainTexture();
}

Ref<E::Material> Text::DefaultTextMaterial()
{
    if (!s_DefaultText)
        s_DefaultText = E::Canvas::GetDefaultCanvasTextMaterial();
    return s_DefaultText;
}

Ref<E::Material> Text::GetDefaultMaterial() { return DefaultTextMaterial(); }

void Text::RegenerateVertices()
{
    // Without a live font the base pass is not run at all.
    if (!fontSettings.font)
        return;
    UIMaskableGraphic::RegenerateVertices();
}

void Text::FillVertices(Ref<VertexList> vertices)
{
    if (!fontSettings.font)
        return;
    // Generating may itself cause the font's texture to be rebuilt, and the notice would reach
    // this text in the middle of its own layout. From here on every way out must reset the flag,
    // or later rebuilds would be ignored.
    suppressFontRebuild = true;
    Ref<E::RectTransform> rectTransform = GetRectTransform();
    const E::Rect r = rectTransform->get_rect();
    E::TextSettingsRecord settings = GenerationSettingsFor(E::Vector2{r.width, r.height});
    Ref<E::TextGenerator> generator = GetGenerator();
    // Text without markup takes one colour throughout: a new colour is
    // written into the vertices below rather than laid out again.
    Ref<System::String> shown = ShownText();
    // With rich text off, a '<' is an ordinary character and cannot start a colour tag.
    const bool oneColour = !settings.richText || shown->IndexOf(u'<') < 0;
    E::Color32 laidOutColour = GeneratedColour(settings.color);
    // The last colour is put back into the settings so that a colour change alone does not look
    // like new settings. For a text going from red to blue, the generator still sees red and keeps
    // its layout, laidOutColour is red, and recolour below becomes true. Before the first
    // generation there are no last settings to borrow from.
    if (oneColour && generator->m_HasGenerated)
    {
        settings.color = generator->m_LastSettings.color;
        laidOutColour = GeneratedColour(settings.color);
    }
    generator->GenerateIfChanged(shown, settings);
    // The generator cuts a text longer than a canvas mesh can hold (its
    // quads and the closing one over 65535 vertices); such a text is drawn
    // empty rather than cut off.
    if (shown->get_Length() >= kLongestDrawnText && generator->get_characterCount() <= shown->get_Length())
    {
        WarnTooManyVertices(Ref<E::Object>(GetCanvasRenderer().Get()));
        suppressFontRebuild = false;
        return;
    }
    const E::Color32 shownColour = GeneratedColour(color);
    const bool recolour = oneColour && !SameColour32(laidOutColour, shownColour);

    const E::Vector2 pivot = AnchorPivot(fontSettings.alignment);
    // The reference is an edge point of the rect: the right edge only for right alignment, the
    // bottom only for lower alignment, otherwise left and top. Centred text in a rect from (-50,
    // -20) to (50, 20) uses (-50, 20).
    const E::Vector2 reference{pivot.x == 1.0F ? r.x + r.width : r.x, pivot.y == 0.0F ? r.y : r.y + r.height};
    const E::Vector2 snapped = SnapPointToPixels(reference);
    // One offset moves the whole text: a reference at 10.3 snapped to 10 shifts every vertex by
    // -0.3, so the spacing between glyphs is kept.
    const E::Vector2 offset{snapped.x - reference.x, snapped.y - reference.y};
    const bool shifted = offset != E::Vector2{0.0F, 0.0F};
    const float unitsPerPixel = 1.0F / PixelsPerUnit();
    Ref<E::TextGenerator::VertexList> generated = generator->get_verts();
    // Written straight into the list's items: nothing runs between the
    // vertices that could change either list.
    const int32_t count = generated->get_Count();
    // The vertices are appended after those already in the list; nothing is cleared here.
    const int32_t start = vertices->get_Count();
    // Growing the list can replace its item array, so this has to come before the pointer into
    // that array is taken.
    if (vertices->get_Capacity() < start + count)
        vertices->set_Capacity(start + count);
    E::UIVertex* to = count > 0 ? vertices->_items->Data() + start : nullptr;
    const E::UIVertex* from = count > 0 ? generated->_items->Data() : nullptr;
    // A new colour is written as the vertices are copied: the laid-out
    // vertices are read once, and the copy is not gone over again.
    if (recolour)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // The laid-out vertices are far from the cache (one text's
            // generator after another's): asked for a few ahead.
            if (i + 24 < count)
                __builtin_prefetch(from + i + 24);
            E::UIVertex vertex = from[i];
            // Only vertices in the laid-out colour are changed; those with another colour keep it.
            if (SameColour32(vertex.color, laidOutColour))
                vertex.color = shownColour;
            to[i] = vertex;
        }
    }
    else if (count > 0)
        std::memcpy(static_cast<void*>(to), from, sizeof(E::UIVertex) * static_cast<size_t>(count));
    // One pass a change, each over the text's own vertices (they stay in
    // the cache between passes); a canvas of scale 1 needs no scaling.
    if (unitsPerPixel != 1.0F)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            E::Vector3& p = to[i].position;
            // At a scale of 2 a vertex at x = 30 moves to 15.
            p = E::Vector3{p.x * unitsPerPixel, p.y * unitsPerPixel, p.z * unitsPerPixel};
        }
    }
    if (shifted)
    {
        // The shift comes after the scaling because the offset is already in canvas units: 30 *
        // 0.5 - 0.3 = 14.7, while shifting first would give 14.85 and miss the pixel edge.
        for (int32_t i = 0; i < count; ++i)
        {
            to[i].position.x += offset.x;
            to[i].position.y += offset.y;
        }
    }
    // Writing past the list's own Add leaves its bookkeeping to this method: the size makes the
    // new items visible, and the version tells running enumerators that the list changed.
    vertices->_size = start + count;
    ++vertices->_version;
    suppressFontRebuild = false;
}

float Text::GetPreferredWidth()
{
    const E::TextSettingsRecord settings = GenerationSettingsFor(E::Vector2{0.0F, 0.0F});
    // The generator measures in its own pixels, so a width of 120 at a scale of 2 is reported as
    // 60 units.
    return GetLayoutGenerator()->MeasureWidth(ShownText(), settings) / PixelsPerUnit();
}

float Text::GetPreferredHeight()
{
    // The height depends on the current width, since wrapped text needs more lines in a narrower
    // rect. The rect's width therefore has to be settled before this is asked.
    const E::TextSettingsRecord settings = GenerationSettingsFor(E::Vector2{GetRectTransform()->get_rect().width, 0.0F});
    return GetLayoutGenerator()->MeasureHeight(ShownText(), settings) / PixelsPerUnit();
}

void Text::OnFontTextureRebuilt()
{
    // A text that is gone but still tracked takes itself off the list at the next notice.
    if (IsGone())
    {
        FontRebuildTracker::UntrackText(Ref<ScriptUI::Text>(this));
        return;
    }
    if (suppressFontRebuild)
        return;
    // The old layout points at places in the previous font texture. It is marked stale even when
    // the text is not live, so that the next draw cannot reuse it.
    GetGenerator()->MarkStale();
    if (!IsLive())
        return;
    // During a running canvas rebuild the vertices are made at once; otherwise the text is marked
    // and waits for the next rebuild.
    if (CanvasRebuildRegistry::IsRebuildingGraphics() || CanvasRebuildRegistry::IsRebuildingLayout())
        RegenerateVertices();
    else
        MarkAllDirty();
}

void Text::OnEnable()
{
    UIMaskableGraphic::OnEnable();
    // A disabled text is not tracked and may have missed a rebuild of the font's texture, so its
    // old layout is not trusted.
    GetGenerator()->MarkStale();
    FontRebuildTracker::TrackText(Ref<ScriptUI::Text>(this));
}

void Text::OnDisable()
{
    // Mirrors OnEnable in reverse: tracking ends before the base class shuts down.
    FontRebuildTracker::UntrackText(Ref<ScriptUI::Text>(this));
    UIMaskableGraphic::OnDisable();
}

Durnex::Class* RegisterTextClass(Durnex::Image* image, Durnex::Class* maskable)
{
    using namespace Durnex;
    // The generators and the suppress flag are working state and are not serialized; GetGenerator
    // and GetLayoutGenerator make new ones when needed.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    // Font settings and the string are private to scripts, yet serialized through the attribute.
    const MemberOptions stored{.flags = kFieldPrivate, .attributes = {Attr(serializeField)}};
    ClassBuilder<ScriptUI::Text> builder(image, kScriptUINamespace, "Text");
    builder.Parent(maskable).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Text")));
    // Registers the layout interface with the script class, so that the preferred sizes can be
    // asked for through it.
    builder.Implements(UIClass(UIClassKind::LayoutSizeSource));
    return builder.StaticField("s_DefaultText", &Text::s_DefaultText, {.flags = kFieldPrivate})
        .Field("fontSettings", &Text::fontSettings, stored)
        .Field("text", &Text::text, stored)
        .Field("m_TextCache", &Text::m_TextCache, {.flags = kRunTime})
        .Field("m_LayoutCache", &Text::m_LayoutCache, {.flags = kRunTime})
        .Field("suppressFontRebuild", &Text::suppressFontRebuild, {.flags = kRunTime})
        .Constructor<&Text::ctor>()
        .Method<&Text::get_font>("get_font")
        .Method<&Text::set_font>("set_font")
        .Method<&Text::get_fontSize>("get_fontSize")
        .Method<&Text::set_fontSize>("set_fontSize")
        .Method<&Text::get_fontStyle>("get_fontStyle")
        .Method<&Text::set_fontStyle>("set_fontStyle")
        .Method<&Text::get_autoSize>("get_autoSize")
        .Method<&Text::set_autoSize>("set_autoSize")
        .Method<&Text::get_autoSizeMin>("get_autoSizeMin")
        .Method<&Text::set_autoSizeMin>("set_autoSizeMin")
        .Method<&Text::get_autoSizeMax>("get_autoSizeMax")
        .Method<&Text::set_autoSizeMax>("set_autoSizeMax")
        .Method<&Text::get_alignment>("get_alignment")
        .Method<&Text::set_alignment>("set_alignment")
        .Method<&Text::get_richText>("get_richText")
        .Method<&Text::set_richText>("set_richText")
        .Method<&Text::get_horizontalOverflowMode>("get_horizontalOverflowMode")
        .Method<&Text::set_horizontalOverflowMode>("set_horizontalOverflowMode")
        .Method<&Text::get_verticalOverflowMode>("get_verticalOverflowMode")
        .Method<&Text::set_verticalOverflowMode>("set_verticalOverflowMode")
        .Method<&Text::get_lineSpacingFactor>("get_lineSpacingFactor")
        .Method<&Text::set_lineSpacingFactor>("set_lineSpacingFactor")
        .Method<&Text::get_text>("get_text")
        .Method<&Text::set_text>("set_text")
        .Method<&Text::GetGenerator>("GetGenerator")
        .Method<&Text::GetLayoutGenerator>("GetLayoutGenerator")
        .Method<&Text::PixelsPerUnit>("PixelsPerUnit")
        .Method<&Text::GenerationSettingsFor>("GenerationSettingsFor")
        .Method<&Text::AnchorPivot>("AnchorPivot")
        .Method<&Text::GetMainTexture>("GetMainTexture", overridable)
        .Method<&Text::GetDefaultMaterial>("GetDefaultMaterial", overridable)
        .Method<&Text::RegenerateVertices>("RegenerateVertices", overridable)
        .Method<&Text::FillVertices>("FillVertices", overridable)
        .Method<&Text::ComputeHorizontalInput>("ComputeHorizontalInput", overridable)
        .Method<&Text::ComputeVerticalInput>("ComputeVerticalInput", overridable)
        .Method<&Text::GetMinWidth>("GetMinWidth", overridable)
        .Method<&Text::GetPreferredWidth>("GetPreferredWidth", overridable)
        .Method<&Text::GetFlexibleWidth>("GetFlexibleWidth", overridable)
        .Method<&Text::GetMinHeight>("GetMinHeight", overridable)
        .Method<&Text::GetPreferredHeight>("GetPreferredHeight", overridable)
        .Method<&Text::GetFlexibleHeight>("GetFlexibleHeight", overridable)
        .Method<&Text::GetLayoutPriority>("GetLayoutPriority", overridable)
        .Method<&Text::OnFontTextureRebuilt>("OnFontTextureRebuilt")
        .Method<&Text::DefaultTextMaterial>("DefaultTextMaterial")
        .Build();
}
} // namespace ScriptUI
