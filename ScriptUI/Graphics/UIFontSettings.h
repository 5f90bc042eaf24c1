#pragma once
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptUI/Shared/UIScriptClasses.h"

// OrvelEngine.UI.UIFontSettings: everything a text lays its characters out
// with, stored with the text. OrvelEngine.UI.FontRebuildTracker keeps the
// texts of every dynamic font, so that a rebuilt glyph texture reaches each
// text drawn with it; it listens to the engine's rebuild event only while it
// tracks a text.
namespace ScriptUI
{
using Durnex::Ref;
class Text;

struct UIFontSettings
{
    Ref<OrvelEngine::Font> font;
    int32_t fontSize;
    int32_t fontStyle;
    bool autoSize;
    int32_t autoSizeMin;
    int32_t autoSizeMax;
    int32_t alignment;
    bool richText;
    int32_t horizontalOverflowMode;
    int32_t verticalOverflowMode;
    float lineSpacingFactor;

    // No font, size 14, plain, upper left, rich text, sizes 10 to 40 when
    // fitting, overflow modes 0, line spacing 1.
    static UIFontSettings DefaultFontSettings();

    void OnBeforeSerialize() {}
    // Sizes read from data come back into 0..300.
    void OnAfterDeserialize();

    static constexpr int32_t kLargestSize = 300;
};

using TrackedTexts = System::Collections::Generic::List<Ref<ScriptUI::Text>>;
using TrackedFonts = System::Collections::Generic::Dictionary<Ref<OrvelEngine::Font>, Ref<TrackedTexts>>;

class FontRebuildTracker
{
public:
    // A text without a live font is not tracked; a text is listed once.
    static void TrackText(Ref<ScriptUI::Text> text);
    static void UntrackText(Ref<ScriptUI::Text> text);
    // The engine's handler: every text of the font, in the order tracked.
    static void RebuildForFont(Ref<OrvelEngine::Font> font);
    // The texts of every tracked font (made on first use).
    static Ref<TrackedFonts> Tracked();

    static Ref<TrackedFonts> s_Tracked;
};

// The record (before the text, which holds one); the tracker (after the
// text, whose lists it keeps).
void RegisterFontSettingsClasses(Durnex::Image* image);
void RegisterFontRebuildTrackerClass(Durnex::Image* image);
} // namespace ScriptUI
