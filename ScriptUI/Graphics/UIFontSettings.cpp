/*
 * Supplies the default font settings, limits the sizes read from data, and passes a rebuilt glyph
 * texture on to the texts that use the font. The tracker's shared dictionary maps a font to the
 * list of its texts: TrackText and UntrackText keep it up to date, and RebuildForFont walks one
 * list when the engine raises its event. An emptied list is dropped from the dictionary, so a
 * count of 0 means that no text is tracked and the engine's event is not needed.
 */
#include "ScriptUI/Graphics/UIFontSettings.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace E = OrvelEngine;

namespace
{
bool IsLiveFont(const Ref<E::Font>& font) { return E::Object::op_Implicit(Ref<E::Object>(font.Get())); }

// Makes a new delegate on each call. The one removed is therefore not the object that was added,
// and the pair matches because both name the same static method.
Ref<E::Font::TextureRebuiltHandler> RebuildHandler()
{
    return E::Font::TextureRebuiltHandler::Create<&FontRebuildTracker::RebuildForFont>();
}
} // namespace

UIFontSettings UIFontSettings::DefaultFontSettings()
{
    // Value-initialised, which leaves the font null until the text is given one.
    UIFontSettings settings{};
    settings.fontSize = 14;
    settings.fontStyle = 0;
    settings.autoSize = false;
    settings.autoSizeMin = 10;
    settings.autoSizeMax = 40;
    settings.alignment = 0;
    settings.richText = true;
    settings.horizontalOverflowMode = 0;
    settings.verticalOverflowMode = 0;
    settings.lineSpacingFactor = 1.0F;
    return settings;
}

void UIFontSettings::OnAfterDeserialize()
{
    // Each size is clamped by itself: -5 becomes 0, 450 becomes 300 and 14 stays 14.
    fontSize = E::Mathf::ClampInt(fontSize, 0, kLargestSize);
    autoSizeMin = E::Mathf::ClampInt(autoSizeMin, 0, kLargestSize);
    autoSizeMax = E::Mathf::ClampInt(autoSizeMax, 0, kLargestSize);
}

Ref<TrackedFonts> FontRebuildTracker::s_Tracked;

Ref<TrackedFonts> FontRebuildTracker::Tracked()
{
    if (s_Tracked.Get() == nullptr)
        s_Tracked = Durnex::New<TrackedFonts>();
    return s_Tracked;
}

void FontRebuildTracker::TrackText(Ref<ScriptUI::Text> text)
{
    // The list is chosen by the font the text holds at this moment. When a text changes its font,
    // UntrackText has to run while the old font is still stored and TrackText after the new one
    // is, or the text is looked up under the wrong font.
    Ref<E::Font> font = text->fontSettings.font;
    if (!IsLiveFont(font))
        return;
    Ref<TrackedFonts> tracked = Tracked();
    Ref<TrackedTexts> texts;
    if (!tracked->TryGetValue(font, texts))
    {
        // Only the first font subscribes. A second subscription would run RebuildForFont twice for
        // one rebuild, and each text would be told twice.
        if (tracked->get_Count() == 0)
            E::Font::add_textureRebuilt(RebuildHandler());
        texts = Durnex::New<TrackedTexts>();
        tracked->Add(font, texts);
    }
    if (!texts->Contains(text))
        texts->Add(text);
}

void FontRebuildTracker::UntrackText(Ref<ScriptUI::Text> text)
{
    Ref<E::Font> font = text->fontSettings.font;
    if (!IsLiveFont(font))
        return;
    Ref<TrackedFonts> tracked = Tracked();
    Ref<TrackedTexts> texts;
    if (!tracked->TryGetValue(font, texts))
        return;
    texts->Remove(text);
    if (texts->get_Count() != 0)
        return;
    // Dropping the empty list keeps the count test true to its meaning: once the last font goes,
    // the handler goes with it, and the next TrackText subscribes again.
    tracked->Remove(font);
    if (tracked->get_Count() == 0)
        E::Font::remove_textureRebuilt(RebuildHandler());
}

void FontRebuildTracker::RebuildForFont(Ref<E::Font> font)
{
    Ref<TrackedTexts> texts;
    if (!Tracked()->TryGetValue(font, texts))
        return;
    // A destroyed text takes itself out of the list as it is visited: the
    // walk stays on its index then, so the text after it is visited once.
    for (int32_t i = 0; i < texts->get_Count();)
    {
        // This reference and the one to the list keep both alive through the call, even if the
        // text untracks itself and its list leaves the dictionary.
        Ref<ScriptUI::Text> text = texts->get_Item(i);
        text->OnFontTextureRebuilt();
        // With A, B and C listed and B leaving during its visit at index 1, C moves to index 1 and
        // i stays there. The count is tested first, since the last text leaving puts i past the
        // end.
        if (i < texts->get_Count() && texts->get_Item(i).Get() == text.Get())
            ++i;
    }
}

void RegisterFontSettingsClasses(Durnex::Image* image)
{
    using namespace Durnex;
    Durnex::Image* engine = FindOpenImage("OrvelEngine.dll");
    const auto formerly = [](const char* name) { return Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString(name)); };
    ClassBuilder<UIFontSettings> settings(image, kScriptUINamespace, "UIFontSettings");
    settings.Serializable();
    // Looked up by name in the engine's image; if it is not found, the record is still registered,
    // without the interface.
    if (Class* receiver = FindClass(engine, "OrvelEngine", "ISerializationCallbackReceiver"))
        settings.Implements(receiver);
    settings.Field("font", &UIFontSettings::font, {.flags = kFieldPublic, .attributes = {formerly("font")}})
        .Field("fontSize", &UIFontSettings::fontSize, {.flags = kFieldPublic, .attributes = {formerly("fontSize")}})
        .Field("fontStyle", &UIFontSettings::fontStyle, {.flags = kFieldPublic, .attributes = {formerly("fontStyle")}})
        .Field("autoSize", &UIFontSettings::autoSize, {.flags = kFieldPublic})
        .Field("autoSizeMin", &UIFontSettings::autoSizeMin, {.flags = kFieldPublic})
        .Field("autoSizeMax", &UIFontSettings::autoSizeMax, {.flags = kFieldPublic})
        .Field("alignment", &UIFontSettings::alignment, {.flags = kFieldPublic, .attributes = {formerly("alignment")}})
        .Field("richText", &UIFontSettings::richText, {.flags = kFieldPublic, .attributes = {formerly("richText")}})
        .Field("horizontalOverflowMode", &UIFontSettings::horizontalOverflowMode, {.flags = kFieldPublic})
        .Field("verticalOverflowMode", &UIFontSettings::verticalOverflowMode, {.flags = kFieldPublic})
        .Field("lineSpacingFactor", &UIFontSettings::lineSpacingFactor, {.flags = kFieldPublic})
        .Method<&UIFontSettings::DefaultFontSettings>("DefaultFontSettings")
        .Method<&UIFontSettings::OnBeforeSerialize>("OnBeforeSerialize", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&UIFontSettings::OnAfterDeserialize>("OnAfterDeserialize", {.flags = kMethodPublic | kMethodVirtual})
        .Build();
}

void RegisterFontRebuildTrackerClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<StaticClass>(image, kScriptUINamespace, "FontRebuildTracker")
        .StaticField("s_Tracked", &FontRebuildTracker::s_Tracked, {.flags = kFieldPrivate})
        .Method<&FontRebuildTracker::TrackText>("TrackText")
        .Method<&FontRebuildTracker::UntrackText>("UntrackText")
        .Method<&FontRebuildTracker::RebuildForFont>("RebuildForFont")
        .Method<&FontRebuildTracker::Tracked>("Tracked", {.flags = kMethodPrivate})
        .Build();
}
} // namespace ScriptUI
