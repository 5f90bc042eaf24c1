#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/ScriptableObject.h"

namespace OrvelEngine
{
// OrvelEngine.GUISettings: how a skin's text fields edit.
class GUISettings : public System::Object
{
public:
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    // Word and line selection on, a white cursor flashing at the system's
    // speed (-1), a light blue selection.
    void ctor();
};

// OrvelEngine.GUISkin: a font, twenty named styles, any number of custom
// styles and the text-editing settings. Styles are found by name, in any
// letter case, through a cache that every setter rebuilds. One skin is
// current at a time; its font is the GUI default font.
class GUISkin : public ScriptableObject
{
public:
    static constexpr int32_t kSlotCount = 20;
    // The slots' names in slot order. The sliders and scrollbars find their
    // thumbs and buttons by their own style's name and these suffixes.
    static const char* const kSlotNames[kSlotCount];
    static constexpr const char* kThumbSuffix = "thumb";
    static constexpr const char* kLeftButtonSuffix = "leftbutton";
    static constexpr const char* kRightButtonSuffix = "rightbutton";
    static constexpr const char* kUpButtonSuffix = "upbutton";
    static constexpr const char* kDownButtonSuffix = "downbutton";

    using StyleTable = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<GUIStyle>>;
    using StyleArray = Durnex::Array<Ref<GUIStyle>>;
    using SkinChangedHandler = Durnex::Delegate<void()>;

    Ref<Font> m_Font;
    // The slots, in slot order.
    Ref<GUIStyle> m_box, m_button, m_toggle, m_label, m_textField, m_textArea, m_window, m_horizontalSlider,
        m_horizontalSliderThumb, m_verticalSlider, m_verticalSliderThumb, m_horizontalScrollbar, m_horizontalScrollbarThumb,
        m_horizontalScrollbarLeftButton, m_horizontalScrollbarRightButton, m_verticalScrollbar, m_verticalScrollbarThumb,
        m_verticalScrollbarUpButton, m_verticalScrollbarDownButton, m_ScrollView;
    Ref<StyleArray> m_CustomStyles;
    Ref<GUISettings> m_Settings;
    // Name to style; null until first built.
    Ref<StyleTable> m_Styles;

    void ctor();
    // Called by the engine when the skin is enabled: the cache, then every
    // style's font and backgrounds.
    void OnEnable();

    Ref<Font> get_font() { return m_Font; }
    // On the current skin the GUI default font changes at once.
    void set_font(Ref<Font> value);
    Ref<GUIStyle> get_box() { return m_box; }
    void set_box(Ref<GUIStyle> value) { SetSlot(m_box, value); }
    Ref<GUIStyle> get_button() { return m_button; }
    void set_button(Ref<GUIStyle> value) { SetSlot(m_button, value); }
    Ref<GUIStyle> get_toggle() { return m_toggle; }
    void set_toggle(Ref<GUIStyle> value) { SetSlot(m_toggle, value); }
    Ref<GUIStyle> get_label() { return m_label; }
    void set_label(Ref<GUIStyle> value) { SetSlot(m_label, value); }
    Ref<GUIStyle> get_textField() { return m_textField; }
    void set_textField(Ref<GUIStyle> value) { SetSlot(m_textField, value); }
    Ref<GUIStyle> get_window() { return m_window; }
    void set_window(Ref<GUIStyle> value) { SetSlot(m_window, value); }
    Ref<GUIStyle> get_horizontalSlider() { return m_horizontalSlider; }
    void set_horizontalSlider(Ref<GUIStyle> value) { SetSlot(m_horizontalSlider, value); }
    Ref<GUIStyle> get_horizontalSliderThumb() { return m_horizontalSliderThumb; }
    void set_horizontalSliderThumb(Ref<GUIStyle> value) { SetSlot(m_horizontalSliderThumb, value); }
    Ref<GUIStyle> get_horizontalScrollbar() { return m_horizontalScrollbar; }
    void set_horizontalScrollbar(Ref<GUIStyle> value) { SetSlot(m_horizontalScrollbar, value); }
    Ref<GUIStyle> get_verticalScrollbar() { return m_verticalScrollbar; }
    void set_verticalScrollbar(Ref<GUIStyle> value) { SetSlot(m_verticalScrollbar, value); }
    Ref<GUIStyle> get_scrollView() { return m_ScrollView; }
    void set_scrollView(Ref<GUIStyle> value) { SetSlot(m_ScrollView, value); }
    Ref<StyleArray> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(Ref<StyleArray> value);
    Ref<GUISettings> get_settings() { return m_Settings; }

    // The slot of that number (1 to 20); null outside.
    Ref<GUIStyle>* SlotAt(int32_t slot);

    // Rebuilds the cache (a null custom style array is logged first).
    void Apply();
    void BuildStyleCache();
    // Null when the skin is destroyed (after a logged error) or the name is
    // not in it.
    Ref<GUIStyle> FindStyle(Ref<System::String> name);
    // The style, or the error style after a warning.
    Ref<GUIStyle> GetStyle(Ref<System::String> name);
    // Makes this skin current, its font the default, and tells the handlers.
    void MakeCurrent();
    // The cache's styles (built first when missing).
    Ref<System::Collections::Generic::List<Ref<GUIStyle>>> GetStyles();
    // What makes a skin enumerable: the styles of GetStyles one by one.
    Durnex::Enumerator GetEnumerator();

    // Red text stretching in height: what a failed lookup gives.
    static Ref<GUIStyle> get_error();
    static void add_skinChanged(Ref<SkinChangedHandler> handler);
    static void remove_skinChanged(Ref<SkinChangedHandler> handler);

    static Ref<GUIStyle> ms_Error;
    static Ref<SkinChangedHandler> m_SkinChanged;
    static Ref<GUISkin> s_Current;

private:
    void SetSlot(Ref<GUIStyle>& slot, Ref<GUIStyle> value)
    {
        slot = value;
        Apply();
    }
};

void RegisterGUISkinClasses(Durnex::Image* image);
} // namespace OrvelEngine
