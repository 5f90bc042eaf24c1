#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Texture.h"
#include "ScriptAPI/Vector2.h"

struct GUIStyleDrawArguments;

namespace OrvelEngine
{
using Durnex::Ref;
class GUIStyle;

// OrvelEngine.GUIContent: what a control shows: a text, an image and a
// tooltip. The shared temporaries let controls pass a text or an image
// without making a content each time; one is valid until the next call of
// its kind.
class GUIContent : public System::Object
{
public:
    Ref<System::String> m_Text;
    Ref<Texture> m_Image;
    Ref<System::String> m_Tooltip;

    // Empty text and tooltip, no image.
    void ctor();
    void ctor(Ref<System::String> text);
    void ctor(Ref<System::String> text, Ref<System::String> tooltip);

    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> text) { m_Text = text; }
    Ref<Texture> get_image() { return m_Image; }
    void set_image(Ref<Texture> image) { m_Image = image; }
    Ref<System::String> get_tooltip() { return m_Tooltip; }
    void set_tooltip(Ref<System::String> tooltip) { m_Tooltip = tooltip; }

    // The empty content: stands for no content.
    static Ref<GUIContent> get_none();
    static Ref<GUIContent> ScratchText(Ref<System::String> text);
    static Ref<GUIContent> ScratchImage(Ref<Texture> image);
    // Drops what the temporaries hold, so nothing stays alive through them.
    static void ForgetTemporaries();

    static Ref<GUIContent> s_None;
    static Ref<GUIContent> s_Text;
    static Ref<GUIContent> s_Image;
    static Ref<GUIContent> s_TextImage;

private:
    static void MakeShared();
};

// OrvelEngine.GUIStyleState: the background and text colour of one state of
// a style. Taken from a style it points into the style's record and keeps
// the style alive; made by a script it owns a record of its own.
class GUIStyleState : public System::Object
{
public:
    void* m_Ptr;
    Ref<GUIStyle> m_SourceStyle;
    Ref<Texture2D> m_Background;

    void ctor();
    void ctor(Ref<GUIStyle> owner, void* address);
    void Finalize() override;

    Ref<Texture2D> get_background();
    void set_background(Ref<Texture2D> value);
    void set_textColor(Color value);

    // The script calls behind the members.
    void Init();
    void Cleanup();
    Ref<Texture2D> GetBackgroundInternal();
    void SetBackgroundInternal(Ref<Texture2D> value);
};

// OrvelEngine.RectOffset: four insets (left, right, top, bottom). Taken from
// a style it points into the style's record and keeps the style alive; made
// by a script it owns a record of its own.
class RectOffset : public System::Object
{
public:
    void* m_Ptr;
    Ref<GUIStyle> m_SourceStyle;

    void ctor();
    void ctor(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void ctor(Ref<GUIStyle> owner, void* address);
    void Finalize() override;

    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    // The rect shrunk by the insets.
    Rect Remove(Rect rect);
    Ref<System::String> ToString() override;

    void Init();
    void Cleanup();
};

// OrvelEngine.GUIStyle: how a control looks: eight states, offsets, font,
// alignment, sizes. Owns its record; the state and offset objects it hands
// out are made once and point into it.
class GUIStyle : public System::Object
{
public:
    // The states in record order: normal, hover, active, focused, then the
    // four "on" ones.
    static constexpr int32_t kStateCount = 8;
    // Record offset indices of the border, margin and padding.
    static constexpr int32_t kBorderIndex = 0;
    static constexpr int32_t kMarginIndex = 1;
    static constexpr int32_t kPaddingIndex = 2;

    void* m_Ptr;
    Ref<GUIStyleState> m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    Ref<RectOffset> m_Border, m_Padding, m_Margin;
    Ref<Font> m_FontInternal;

    void ctor();
    void Finalize() override;

    // The empty style.
    static Ref<GUIStyle> get_none();
    static Ref<GUIStyle> s_None;

    Ref<GUIStyleState> get_normal() { return StateAt(0); }
    Ref<GUIStyleState> get_hover() { return StateAt(1); }
    Ref<GUIStyleState> get_active() { return StateAt(2); }
    Ref<GUIStyleState> get_focused() { return StateAt(3); }
    Ref<GUIStyleState> get_onNormal() { return StateAt(4); }
    Ref<GUIStyleState> get_onHover() { return StateAt(5); }
    Ref<GUIStyleState> get_onActive() { return StateAt(6); }
    Ref<GUIStyleState> get_onFocused() { return StateAt(7); }
    Ref<RectOffset> get_border() { return OffsetAt(kBorderIndex); }
    Ref<RectOffset> get_padding() { return OffsetAt(kPaddingIndex); }
    Ref<RectOffset> get_margin() { return OffsetAt(kMarginIndex); }
    // Copies the values; the given object is not kept.
    void set_margin(Ref<RectOffset> value);

    Ref<System::String> get_name();
    // Every rename counts up s_NameChanges: what was found by a name may be stale.
    void set_name(Ref<System::String> value);
    static int32_t s_NameChanges;
    int32_t get_imagePosition();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    void set_contentOffset(Vector2 value);
    float get_fixedWidth();
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    void set_fontSize(int32_t value);
    void set_fontStyle(int32_t value);
    // The font's line height rounded to the nearest whole pixel, halves to
    // the even neighbour.
    float get_lineHeight();
    // Whether a height measure needs the width: no fixed height, word wrap,
    // and an image position that lets text show.
    bool get_isHeightDependantOnWidth();

    // Caches the style's own font and the eight states' backgrounds.
    void CreateObjectReferences();
    // After the record was read from data: what the objects cached is read again.
    void InternalOnAfterDeserialize();

    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, Ref<GUIContent> content, int32_t controlId);
    // A null content logs an error and draws nothing.
    void Draw(Rect position, Ref<GUIContent> content, int32_t controlId, bool on);
    Vector2 GetCursorPixelPosition(Rect position, Ref<GUIContent> content, int32_t cursorStringIndex);
    Vector2 CalcSize(Ref<GUIContent> content);
    float CalcHeight(Ref<GUIContent> content, float width);
    void CalcMinMaxWidth(Ref<GUIContent> content, float& minWidth, float& maxWidth);

    static void SetDefaultFont(Ref<Font> font);
    // The current skin's style of that name (its error style and a warning
    // when missing); without a current skin an error and the error style.
    static Ref<GUIStyle> FromStyleName(Ref<System::String> name);
    Ref<System::String> ToString() override;

    void Init();
    void Cleanup();

private:
    Ref<GUIStyleState>& StateSlot(int32_t index);
    Ref<GUIStyleState> StateAt(int32_t index);
    Ref<RectOffset> OffsetAt(int32_t index);
    // The first request of an offset object makes it.
    [[gnu::noinline]] void MakeOffset(Ref<RectOffset>& slot, int32_t index);
    Ref<RectOffset>& OffsetSlot(int32_t index)
    {
        return index == kBorderIndex ? m_Border : index == kMarginIndex ? m_Margin : m_Padding;
    }
    [[gnu::noinline]] static void WriteNullContentError();
};

void RegisterGUIStyleClasses(Durnex::Image* image);

// The engine calls behind the small reads every control's layout and repaint
// make; defined with the others in GUIStyle.cpp, declared here so that the
// reads are inlined where the controls are.
namespace GUIStyleCalls
{
typedef System::Object* ObjectPtr;
extern ScriptCall<int32_t(ObjectPtr)> s_GetLeft;
extern ScriptCall<int32_t(ObjectPtr)> s_GetRight;
extern ScriptCall<int32_t(ObjectPtr)> s_GetTop;
extern ScriptCall<int32_t(ObjectPtr)> s_GetBottom;
extern ScriptCall<int32_t(ObjectPtr)> s_GetHorizontal;
extern ScriptCall<int32_t(ObjectPtr)> s_GetVertical;
extern ScriptCall<float(ObjectPtr)> s_GetFixedWidth;
extern ScriptCall<float(ObjectPtr)> s_GetFixedHeight;
extern ScriptCall<void(void*, Rect*, ObjectPtr, int32_t, bool)> s_Draw2;
} // namespace GUIStyleCalls

inline int32_t RectOffset::get_left() { return GUIStyleCalls::s_GetLeft(this); }
inline int32_t RectOffset::get_right() { return GUIStyleCalls::s_GetRight(this); }
inline int32_t RectOffset::get_top() { return GUIStyleCalls::s_GetTop(this); }
inline int32_t RectOffset::get_bottom() { return GUIStyleCalls::s_GetBottom(this); }
inline int32_t RectOffset::get_horizontal() { return GUIStyleCalls::s_GetHorizontal(this); }
inline int32_t RectOffset::get_vertical() { return GUIStyleCalls::s_GetVertical(this); }
inline float GUIStyle::get_fixedWidth() { return GUIStyleCalls::s_GetFixedWidth(this); }
inline float GUIStyle::get_fixedHeight() { return GUIStyleCalls::s_GetFixedHeight(this); }

inline Ref<RectOffset> GUIStyle::OffsetAt(int32_t index)
{
    Ref<RectOffset>& slot = OffsetSlot(index);
    if (slot.Get() == nullptr) [[unlikely]]
        MakeOffset(slot, index);
    return slot;
}

inline void GUIStyle::Draw(Rect position, Ref<GUIContent> content, int32_t controlId, bool on)
{
    if (content.Get() == nullptr) [[unlikely]]
    {
        WriteNullContentError();
        return;
    }
    GUIStyleCalls::s_Draw2(m_Ptr, &position, content.Get(), controlId, on);
}

inline void GUIStyle::Draw(Rect position, Ref<GUIContent> content, int32_t controlId)
{
    Draw(position, content, controlId, false);
}
} // namespace OrvelEngine
