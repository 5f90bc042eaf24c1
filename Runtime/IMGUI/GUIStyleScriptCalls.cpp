// The native side of the script calls of OrvelEngine.GUIStyleState,
// OrvelEngine.RectOffset and OrvelEngine.GUIStyle that read and write the
// records: each script object carries its record's address after the
// object header. A null object or address raises the null-reference
// exception "GetRef".
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/RectOffset.h"
#include "Runtime/Text/Font.h"

namespace
{
// Answers a reference to the pointer inside the script object, so that callers can both read and
// replace it. The offset counts bytes, hence the step through uint8_t. Nothing is checked here:
// self must not be null.
template<class Record>
Record*& RecordSlot(ScriptingObjectPtr self)
{
    return *reinterpret_cast<Record**>(reinterpret_cast<uint8_t*>(self) + kScriptNativeRecordPtrOffset);
}

// The checked way in for calls that get a script object. The null test on self has to come first,
// as RecordSlot reads through it; callers use the result without a further test.
template<class Record>
Record& RecordOf(ScriptingObjectPtr self)
{
    if (self == nullptr || RecordSlot<Record>(self) == nullptr)
        ThrowNullReferenceException("GetRef");
    return *RecordSlot<Record>(self);
}

// A record of plain data (states and offsets, which layout passes make by
// the thousand) lives in collector memory that goes with its object, so the
// object needs no finalizer; a style's record owns its name and is freed by
// the style's.
template<class Record>
void InitRecord(ScriptingObjectPtr self)
{
    if (self == nullptr)
        ThrowNullReferenceException("GetRef");
    // Chosen at compile time. Memory the collector reclaims gets no destructor call, so only a
    // type that needs none may live there.
    if constexpr (std::is_trivially_destructible_v<Record>)
    {
        void* memory = AllocateScriptOwnedData(sizeof(Record));
        if (memory == nullptr)
            ThrowScriptException("System", "OutOfMemoryException", "No memory for a %s record", Record::TypeName());
        // Constructing in place runs the field initialisers, so a new state starts with no
        // background and opaque black text rather than with whatever the memory held.
        RecordSlot<Record>(self) = ::new (memory) Record();
    }
    else
        RecordSlot<Record>(self) = new Record();
}

// Unlike the other calls on an object, a null self is ignored here instead of raising.
template<class Record>
void CleanupRecord(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    Record* record = RecordSlot<Record>(self);
    // The slot is emptied before the record is freed, so a second cleanup finds null and frees
    // nothing, and a later access raises the null-reference exception instead of reading freed
    // memory.
    RecordSlot<Record>(self) = nullptr;
    // Collector memory must not reach delete. A plain record that is not in such memory is still
    // deleted, and for a type with a destructor the first test alone decides.
    if (!std::is_trivially_destructible_v<Record> || !IsScriptOwnedData(record))
        delete record;
}

// ---- GUIStyleState --------------------------------------------------------

void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    GUIStyleState& state = RecordOf<GUIStyleState>(self);
    // The record keeps an id, not a pointer. An id of 0, an id without an object and an object
    // that is not a Texture2D all store 0, which clears the background without an exception.
    const InstanceID id = GetScriptObjectInstanceId(texture);
    const Object* native = id != 0 ? ObjectFromInstanceId(id) : nullptr;
    state.m_Background = native != nullptr && IsClassDerivedFrom(native->GetClassID(), Texture2D::kClassID) ? id : 0;
}

ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    const GUIStyleState& state = RecordOf<GUIStyleState>(self);
    // A skin file's reference may name an object of any class: only a
    // texture of the class the setter takes is a background to scripts,
    // which would otherwise treat another object as a texture.
    Object* background = state.m_Background != 0 ? ObjectFromInstanceId(state.m_Background) : nullptr;
    if (background == nullptr || !IsClassDerivedFrom(background->GetClassID(), Texture2D::kClassID))
        return nullptr;
    return GetOrCreateScriptObject(background);
}

void GUIStyleState_INTERNAL_set_textColor(ScriptingObjectPtr self, ColorRGBA* color)
{
    // Fetched before the colour is tested, so a null object raises even when there is no colour to
    // store. A missing colour leaves the old one.
    GUIStyleState& state = RecordOf<GUIStyleState>(self);
    if (color != nullptr)
        state.m_TextColor = *color;
}

// ---- RectOffset -------------------------------------------------------------

template<int32_t RectOffset::*Field>
int32_t RectOffset_Get(ScriptingObjectPtr self)
{
    // One body serves the four edges: the member pointer is a template argument, so each edge
    // registers its own instance.
    return RecordOf<RectOffset>(self).*Field;
}

template<int32_t RectOffset::*Field>
void RectOffset_Set(ScriptingObjectPtr self, int32_t value)
{
    // Stored as given, with no range applied; negative edges are kept and make PaddedRect widen
    // the rect on that side.
    RecordOf<RectOffset>(self).*Field = value;
}

// A sum beyond an int answers the nearest int rather than a wrapped one.
int32_t SaturatedInt32(int64_t value)
{
    using Limits = std::numeric_limits<int32_t>;
    // The clamp works on 64 bits and comes before the narrowing: 2147483648 answers 2147483647,
    // and -3000000000 answers -2147483648.
    return static_cast<int32_t>(std::clamp<int64_t>(value, Limits::min(), Limits::max()));
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    return SaturatedInt32(RecordOf<RectOffset>(self).Horizontal());
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    return SaturatedInt32(RecordOf<RectOffset>(self).Vertical());
}

Rectf RectOffset_INTERNAL_CALL_Remove(ScriptingObjectPtr self, Rectf* rect)
{
    // The record is fetched first, so a null object raises even without a rect; a null rect alone
    // answers an empty one. With left 4, right 6, top 2 and bottom 3, the rect (10, 10, 100, 50)
    // becomes (14, 12, 90, 45).
    const RectOffset& offset = RecordOf<RectOffset>(self);
    return rect != nullptr ? GUIStyle::PaddedRect(*rect, offset) : Rectf(0, 0, 0, 0);
}

// ---- GUIStyle ---------------------------------------------------------------

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    const GUIStyle& style = RecordOf<GUIStyle>(self);
    // The length passed is a count of bytes, not of characters, and it ends at the first zero
    // byte.
    return NewScriptStringWithLength(style.m_Name.c_str(), static_cast<int32_t>(std::strlen(style.m_Name.c_str())));
}

void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GUIStyle& style = RecordOf<GUIStyle>(self);
    // The converted text is a temporary that lives to the end of this statement, long enough for
    // the EngineString to be built from its pointer. Keeping that pointer in a variable first
    // would leave it dangling. A null script string becomes an empty name.
    style.m_Name = EngineString(name != nullptr ? ScriptStringToUtf8(name).c_str() : "");
}

// An index outside the record answers no address (never one past it).
void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    // The address points into the style's own record, so it must not be freed by itself and is
    // dead once the style's Cleanup has run. Valid indices are 0 to 7 in the order of m_States: 3
    // is focused, 4 is on-normal.
    GUIStyle& style = RecordOf<GUIStyle>(self);
    return index >= 0 && index < GUIStyle::kStateCount ? &style.m_States[index] : nullptr;
}

// Maps an index to one of the four offsets: 0 border, 1 margin, 2 padding, 3 overflow. Scripts
// pass these numbers, so the order of the array is part of the interface, and the bound 4 has to
// follow its length.
RectOffset* OffsetAt(GUIStyle& style, int32_t index)
{
    RectOffset* const offsets[] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}

void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    // As with the states, the address lies inside the style's record and shares its lifetime. An
    // index outside 0 to 3 answers null.
    return OffsetAt(RecordOf<GUIStyle>(self), index);
}

void GUIStyle_AssignRectOffset(ScriptingObjectPtr self, int32_t index, void* source)
{
    // Copies the source's values into the style, so later changes to the source do not reach it. A
    // bad index or a null source changes nothing and raises nothing; a null style object still
    // raises.
    RectOffset* target = OffsetAt(RecordOf<GUIStyle>(self), index);
    if (target != nullptr && source != nullptr)
        *target = *static_cast<const RectOffset*>(source);
}

int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self)
{
    // The raw number, which DrawContentWithClip compares with 2 for image only and 3 for text
    // only.
    return RecordOf<GUIStyle>(self).m_ImagePosition;
}

void GUIStyle_set_alignment(ScriptingObjectPtr self, int32_t alignment)
{
    // Not checked here; the number goes on as it is to the text layout request and to PlaceContent
    // at the next draw.
    RecordOf<GUIStyle>(self).m_Alignment = alignment;
}

template<uint8_t GUIStyle::*Field>
bool GUIStyle_GetSwitch(ScriptingObjectPtr self)
{
    // The switches are bytes in the record, so a nonzero value of any size reads as true.
    return RecordOf<GUIStyle>(self).*Field != 0;
}

template<uint8_t GUIStyle::*Field>
void GUIStyle_SetSwitch(ScriptingObjectPtr self, bool value)
{
    // Writes exactly 0 or 1 whatever the byte held before.
    RecordOf<GUIStyle>(self).*Field = value ? 1 : 0;
}

void GUIStyle_INTERNAL_set_contentOffset(ScriptingObjectPtr self, Vector2f* offset)
{
    // A null offset keeps the current one. The stored offset moves the content and, for a style
    // that clips, the clip area along with it.
    GUIStyle& style = RecordOf<GUIStyle>(self);
    if (offset != nullptr)
        style.m_ContentOffset = *offset;
}

float GUIStyle_get_fixedWidth(ScriptingObjectPtr self)
{
    // 0 means that the width is not fixed, and Draw then takes the width of the rect it is given.
    return RecordOf<GUIStyle>(self).m_FixedWidth;
}

float GUIStyle_get_fixedHeight(ScriptingObjectPtr self)
{
    return RecordOf<GUIStyle>(self).m_FixedHeight;
}

void GUIStyle_set_fixedHeight(ScriptingObjectPtr self, float height)
{
    // Setting 0 lifts the fixed height again; another value replaces the rect's height in Draw.
    RecordOf<GUIStyle>(self).m_FixedHeight = height;
}

void GUIStyle_set_fontSize(ScriptingObjectPtr self, int32_t size)
{
    // Only the number changes here. Drawing passes it with each layout request, so the next draw
    // picks it up.
    RecordOf<GUIStyle>(self).m_FontSize = size;
}

void GUIStyle_set_fontStyle(ScriptingObjectPtr self, int32_t style)
{
    RecordOf<GUIStyle>(self).m_FontStyle = style;
}

// The style's own font, no fallback.
ScriptingObjectPtr GUIStyle_GetFontInternal(ScriptingObjectPtr self)
{
    // The id may name no object or one of another class; both answer null to the script.
    // GUIStyle::GetFont is the call that falls back to the default fonts.
    const GUIStyle& style = RecordOf<GUIStyle>(self);
    Object* font = style.m_Font != 0 ? ObjectFromInstanceId(style.m_Font) : nullptr;
    return font != nullptr && IsClassDerivedFrom(font->GetClassID(), Font::kClassID) ? GetOrCreateScriptObject(font) : nullptr;
}
// Takes the address itself: none measures nothing.
float GUIStyle_Internal_GetLineHeight(void* style)
{
    // The value is an address rather than a script object, so RecordOf and its exception play no
    // part; null answers 0.
    return style != nullptr ? static_cast<const GUIStyle*>(style)->GetLineHeight() : 0.0F;
}

// The measuring calls take the style's address; none measures nothing.
void GUIStyle_Internal_CalcSize(void* style, ScriptingObjectPtr content, Vector2f* size)
{
    // The content is converted before the style and the output are looked at, so the conversion
    // takes place even when there is nothing to measure or nowhere to write.
    const GUIContent& native = GUIContent::TempFromScript(content);
    if (size != nullptr)
        *size = style != nullptr ? static_cast<const GUIStyle*>(style)->CalcSize(native) : Vector2f(0, 0);
}

float GUIStyle_Internal_CalcHeight(void* style, ScriptingObjectPtr content, float width)
{
    const GUIContent& native = GUIContent::TempFromScript(content);
    return style != nullptr ? static_cast<const GUIStyle*>(style)->CalcHeight(native, width) : 0.0F;
}

void GUIStyle_Internal_CalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    const GUIContent& native = GUIContent::TempFromScript(content);
    // Both start at 0, so a null style still writes defined widths. Each output is tested on its
    // own, and a caller may ask for just one of them.
    float low = 0.0F;
    float high = 0.0F;
    if (style != nullptr)
        static_cast<const GUIStyle*>(style)->CalcMinMaxWidth(native, low, high);
    if (minWidth != nullptr)
        *minWidth = low;
    if (maxWidth != nullptr)
        *maxWidth = high;
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, Rectf* rect, ScriptingObjectPtr content,
                                                             int32_t index, Vector2f* position)
{
    // Without a position there is nowhere to write. With one, it always gets a value: (0, 0) when
    // the style or the rect is null.
    const GUIContent& native = GUIContent::TempFromScript(content);
    if (position == nullptr)
        return;
    *position = style != nullptr && rect != nullptr ? static_cast<const GUIStyle*>(style)->GetCursorPixelPosition(*rect, native, index)
                                                    : Vector2f(0, 0);
}

// The native font behind a script font, loaded by its id when needed; null
// for anything else.
Font* ScriptObjectToFont(ScriptingObjectPtr object)
{
    const InstanceID id = GetScriptObjectInstanceId(object);
    if (id == 0)
        return nullptr;
    // The pointer held by the script object is tried first; the lookup by id covers a script
    // object that has an id but no native object attached.
    Object* native = static_cast<Object*>(GetScriptObjectNativePtr(object));
    if (native == nullptr)
        native = PPtr<Object>(id).Get();
    // The class is tested before the cast, because static_cast itself would turn another kind of
    // object into a Font without complaint.
    return native != nullptr && IsClassDerivedFrom(native->GetClassID(), Font::kClassID) ? static_cast<Font*>(native) : nullptr;
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    // Null and objects that are not fonts both arrive as null, which makes SetDefaultFont choose
    // the built-in font.
    GUIStyle::SetDefaultFont(ScriptObjectToFont(font));
}

// The drawing calls draw only inside a GUI pass and with a style's address.
void GUIStyle_Internal_Draw(ScriptingObjectPtr content, GUIStyleDrawArguments* arguments)
{
    const GUIContent& native = GUIContent::TempFromScript(content);
    GUIState* gui = GetGUIStatePtr();
    // Outside a GUI pass there is no state to take colours and the visible rect from, so the call
    // ends without drawing or raising.
    if (gui == nullptr || arguments == nullptr || arguments->target == nullptr)
        return;
    // Here the script supplies hover, active, on and focus itself. They come as numbers, and any
    // nonzero value counts as true.
    static_cast<const GUIStyle*>(arguments->target)
        ->Draw(*gui, arguments->position, native, arguments->isHover != 0, arguments->isActive != 0, arguments->on != 0,
               arguments->hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, Rectf* rect, ScriptingObjectPtr content, int32_t controlId, bool on)
{
    const GUIContent& native = GUIContent::TempFromScript(content);
    GUIState* gui = GetGUIStatePtr();
    if (gui == nullptr || style == nullptr || rect == nullptr)
        return;
    // The other drawing call takes flags for hover, active and focus; this one passes a control id
    // in their place, and only the on flag comes from the script.
    GUIControls::DrawWithControlID(*gui, *static_cast<const GUIStyle*>(style), *rect, native, controlId, on);
}
} // namespace

// Binds each script method name to its function. The names have to match the script side letter
// for letter, and so do the parameters of each function, since scripts call straight into it.
void RegisterGUIStyleInternalCalls()
{
    // The same two templates serve three record types. States and offsets take the
    // collector-memory branch of InitRecord, while the style below takes the heap branch and
    // depends on its Cleanup to free the record.
    RegisterInternalCall("OrvelEngine.GUIStyleState::Init", &InitRecord<GUIStyleState>);
    RegisterInternalCall("OrvelEngine.GUIStyleState::Cleanup", &CleanupRecord<GUIStyleState>);
    RegisterInternalCall("OrvelEngine.GUIStyleState::SetBackgroundInternal", &GUIStyleState_SetBackgroundInternal);
    RegisterInternalCall("OrvelEngine.GUIStyleState::GetBackgroundInternal", &GUIStyleState_GetBackgroundInternal);
    RegisterInternalCall("OrvelEngine.GUIStyleState::INTERNAL_set_textColor", &GUIStyleState_INTERNAL_set_textColor);

    RegisterInternalCall("OrvelEngine.RectOffset::Init", &InitRecord<RectOffset>);
    RegisterInternalCall("OrvelEngine.RectOffset::Cleanup", &CleanupRecord<RectOffset>);
    // The member pointer picks the edge, so a getter and its setter must name the same field.
    RegisterInternalCall("OrvelEngine.RectOffset::get_left", &RectOffset_Get<&RectOffset::m_Left>);
    RegisterInternalCall("OrvelEngine.RectOffset::set_left", &RectOffset_Set<&RectOffset::m_Left>);
    RegisterInternalCall("OrvelEngine.RectOffset::get_right", &RectOffset_Get<&RectOffset::m_Right>);
    RegisterInternalCall("OrvelEngine.RectOffset::set_right", &RectOffset_Set<&RectOffset::m_Right>);
    RegisterInternalCall("OrvelEngine.RectOffset::get_top", &RectOffset_Get<&RectOffset::m_Top>);
    RegisterInternalCall("OrvelEngine.RectOffset::set_top", &RectOffset_Set<&RectOffset::m_Top>);
    RegisterInternalCall("OrvelEngine.RectOffset::get_bottom", &RectOffset_Get<&RectOffset::m_Bottom>);
    RegisterInternalCall("OrvelEngine.RectOffset::set_bottom", &RectOffset_Set<&RectOffset::m_Bottom>);
    RegisterInternalCall("OrvelEngine.RectOffset::get_horizontal", &RectOffset_get_horizontal);
    RegisterInternalCall("OrvelEngine.RectOffset::get_vertical", &RectOffset_get_vertical);
    RegisterInternalCall("OrvelEngine.RectOffset::INTERNAL_CALL_Remove", &RectOffset_INTERNAL_CALL_Remove);

    RegisterInternalCall("OrvelEngine.GUIStyle::Init", &InitRecord<GUIStyle>);
    RegisterInternalCall("OrvelEngine.GUIStyle::Cleanup", &CleanupRecord<GUIStyle>);
    RegisterInternalCall("OrvelEngine.GUIStyle::get_name", &GUIStyle_get_name);
    RegisterInternalCall("OrvelEngine.GUIStyle::set_name", &GUIStyle_set_name);
    RegisterInternalCall("OrvelEngine.GUIStyle::GetStyleStatePtr", &GUIStyle_GetStyleStatePtr);
    RegisterInternalCall("OrvelEngine.GUIStyle::GetRectOffsetPtr", &GUIStyle_GetRectOffsetPtr);
    RegisterInternalCall("OrvelEngine.GUIStyle::AssignRectOffset", &GUIStyle_AssignRectOffset);
    RegisterInternalCall("OrvelEngine.GUIStyle::get_imagePosition", &GUIStyle_get_imagePosition);
    RegisterInternalCall("OrvelEngine.GUIStyle::set_alignment", &GUIStyle_set_alignment);
    // Word wrap and the two stretch flags share one getter and one setter template, told apart by
    // the field given here.
    RegisterInternalCall("OrvelEngine.GUIStyle::get_wordWrap", &GUIStyle_GetSwitch<&GUIStyle::m_WordWrap>);
    RegisterInternalCall("OrvelEngine.GUIStyle::set_wordWrap", &GUIStyle_SetSwitch<&GUIStyle::m_WordWrap>);
    RegisterInternalCall("OrvelEngine.GUIStyle::INTERNAL_set_contentOffset", &GUIStyle_INTERNAL_set_contentOffset);
    RegisterInternalCall("OrvelEngine.GUIStyle::get_fixedWidth", &GUIStyle_get_fixedWidth);
    RegisterInternalCall("OrvelEngine.GUIStyle::get_fixedHeight", &GUIStyle_get_fixedHeight);
    RegisterInternalCall("OrvelEngine.GUIStyle::set_fixedHeight", &GUIStyle_set_fixedHeight);
    RegisterInternalCall("OrvelEngine.GUIStyle::get_stretchWidth", &GUIStyle_GetSwitch<&GUIStyle::m_StretchWidth>);
    RegisterInternalCall("OrvelEngine.GUIStyle::set_stretchWidth", &GUIStyle_SetSwitch<&GUIStyle::m_StretchWidth>);
    RegisterInternalCall("OrvelEngine.GUIStyle::get_stretchHeight", &GUIStyle_GetSwitch<&GUIStyle::m_StretchHeight>);
    RegisterInternalCall("OrvelEngine.GUIStyle::set_stretchHeight", &GUIStyle_SetSwitch<&GUIStyle::m_StretchHeight>);
    RegisterInternalCall("OrvelEngine.GUIStyle::GetFontInternal", &GUIStyle_GetFontInternal);
    RegisterInternalCall("OrvelEngine.GUIStyle::set_fontSize", &GUIStyle_set_fontSize);
    RegisterInternalCall("OrvelEngine.GUIStyle::set_fontStyle", &GUIStyle_set_fontStyle);
    // From here on most of the calls take the style's address in place of the script object, which
    // is why they test for null themselves.
    RegisterInternalCall("OrvelEngine.GUIStyle::Internal_GetLineHeight", &GUIStyle_Internal_GetLineHeight);
    RegisterInternalCall("OrvelEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont);
    RegisterInternalCall("OrvelEngine.GUIStyle::Internal_CalcSize", &GUIStyle_Internal_CalcSize);
    RegisterInternalCall("OrvelEngine.GUIStyle::Internal_CalcHeight", &GUIStyle_Internal_CalcHeight);
    RegisterInternalCall("OrvelEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyle_Internal_CalcMinMaxWidth);
    RegisterInternalCall("OrvelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                         &GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition);
    RegisterInternalCall("OrvelEngine.GUIStyle::Internal_Draw", &GUIStyle_Internal_Draw);
    RegisterInternalCall("OrvelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &GUIStyle_INTERNAL_CALL_Internal_Draw2);
}
