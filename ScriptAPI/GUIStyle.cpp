/*
 * Gives scripts their GUI styles as thin objects over engine records: a style, its look in each
 * state, its side offsets, and the text, image and tooltip it draws. Values live in the engine's
 * record and are reached through the typed call slots; the objects keep the record's address, plus
 * references to fonts, textures and sub-objects. A state or offset either owns a record made by
 * its Init or borrows one inside a style, and a non-null m_SourceStyle tells the two apart when it
 * is finalized. Styles make their state and offset objects on first use. The registration at the
 * end describes the classes to the script runtime and must begin the three linked ones before it
 * builds them.
 */
#include "ScriptAPI/GUIStyle.h"
#include <cmath>
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GUISkin.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
// The engine reads each record's address right after the object header,
// and a content's text, image and tooltip in that order after it.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(GUIStyle, m_Ptr) == 16 && ORVEL_SCRIPT_FIELD_OFFSET(GUIStyleState, m_Ptr) == 16 &&
              ORVEL_SCRIPT_FIELD_OFFSET(RectOffset, m_Ptr) == 16);
// Three references of 8 bytes each sit at 16, 24 and 32, so reordering the fields or putting
// another one between them stops the build.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(GUIContent, m_Text) == 16 && ORVEL_SCRIPT_FIELD_OFFSET(GUIContent, m_Image) == 24 &&
              ORVEL_SCRIPT_FIELD_OFFSET(GUIContent, m_Tooltip) == 32);

namespace
{
// What OrvelEngine.GUIStyle::Internal_Draw takes by address: the record,
// the rect and the four flags as 0 or 1.
struct Internal_DrawArguments
{
    typedef ::GUIStyleDrawArguments NativeValueType;
    // The style's m_Ptr, not the style object: the object passed beside this struct is the
    // content.
    void* target;
    Rect position;
    // The four flags share one type and are filled by position in Draw, so swapping two of them
    // here still compiles but sends each value as the other.
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
} // namespace

namespace GUIStyleCalls
{
// A slot whose first parameter is ObjectPtr is handed an object; one that starts with void* is
// handed the record's address, m_Ptr, instead. Mixing them up in a call is not always caught,
// because an object pointer converts to void* silently.
typedef System::Object* ObjectPtr;
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_StateInit("OrvelEngine.GUIStyleState::Init()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_StateCleanup("OrvelEngine.GUIStyleState::Cleanup()");
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr(ObjectPtr)> s_GetBackground("OrvelEngine.GUIStyleState::GetBackgroundInternal()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, ObjectPtr)> s_SetBackground("OrvelEngine.GUIStyleState::SetBackgroundInternal(OrvelEngine.Texture2D)");
// Structs such as colours, vectors and rects go in by address, matching the & in the engine's
// signature string.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Color*)> s_SetTextColor("OrvelEngine.GUIStyleState::INTERNAL_set_textColor(OrvelEngine.Color&)");

SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_OffsetInit("OrvelEngine.RectOffset::Init()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_OffsetCleanup("OrvelEngine.RectOffset::Cleanup()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetLeft("OrvelEngine.RectOffset::get_left()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetLeft("OrvelEngine.RectOffset::set_left(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetRight("OrvelEngine.RectOffset::get_right()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetRight("OrvelEngine.RectOffset::set_right(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetTop("OrvelEngine.RectOffset::get_top()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetTop("OrvelEngine.RectOffset::set_top(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetBottom("OrvelEngine.RectOffset::get_bottom()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetBottom("OrvelEngine.RectOffset::set_bottom(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetHorizontal("OrvelEngine.RectOffset::get_horizontal()");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetVertical("OrvelEngine.RectOffset::get_vertical()");
// The rect goes in by address but the result comes back by value, unlike the size and cursor calls
// below, which write through a pointer.
SCRIPT_CALL_SLOT ScriptCall<Rect(ObjectPtr, Rect*)> s_Remove("OrvelEngine.RectOffset::INTERNAL_CALL_Remove(OrvelEngine.RectOffset,OrvelEngine.Rect&)");

SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_Init("OrvelEngine.GUIStyle::Init()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_Cleanup("OrvelEngine.GUIStyle::Cleanup()");
SCRIPT_CALL_SLOT ScriptCall<System::String*(ObjectPtr)> s_GetName("OrvelEngine.GUIStyle::get_name()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, System::String*)> s_SetName("OrvelEngine.GUIStyle::set_name(System.String)");
// The index has to follow the order of GUIStyle::StateSlot, as StateAt uses one number for both
// the field and the record.
SCRIPT_CALL_SLOT ScriptCall<void*(ObjectPtr, int32_t)> s_GetStyleStatePtr("OrvelEngine.GUIStyle::GetStyleStatePtr(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void*(ObjectPtr, int32_t)> s_GetRectOffsetPtr("OrvelEngine.GUIStyle::GetRectOffsetPtr(System.Int32)");
// Takes the address of an offset's record, not the RectOffset object.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t, void*)> s_AssignRectOffset("OrvelEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(ObjectPtr)> s_GetImagePosition("OrvelEngine.GUIStyle::get_imagePosition()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetAlignment("OrvelEngine.GUIStyle::set_alignment(OrvelEngine.TextAnchor)");
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr)> s_GetWordWrap("OrvelEngine.GUIStyle::get_wordWrap()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, bool)> s_SetWordWrap("OrvelEngine.GUIStyle::set_wordWrap(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Vector2*)> s_SetContentOffset("OrvelEngine.GUIStyle::INTERNAL_set_contentOffset(OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT ScriptCall<float(ObjectPtr)> s_GetFixedWidth("OrvelEngine.GUIStyle::get_fixedWidth()");
SCRIPT_CALL_SLOT ScriptCall<float(ObjectPtr)> s_GetFixedHeight("OrvelEngine.GUIStyle::get_fixedHeight()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, float)> s_SetFixedHeight("OrvelEngine.GUIStyle::set_fixedHeight(System.Single)");
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr)> s_GetStretchWidth("OrvelEngine.GUIStyle::get_stretchWidth()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, bool)> s_SetStretchWidth("OrvelEngine.GUIStyle::set_stretchWidth(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr)> s_GetStretchHeight("OrvelEngine.GUIStyle::get_stretchHeight()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, bool)> s_SetStretchHeight("OrvelEngine.GUIStyle::set_stretchHeight(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr(ObjectPtr)> s_GetFontInternal("OrvelEngine.GUIStyle::GetFontInternal()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetFontSize("OrvelEngine.GUIStyle::set_fontSize(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, int32_t)> s_SetFontStyle("OrvelEngine.GUIStyle::set_fontStyle(OrvelEngine.FontStyle)");
// Needs the bare record address, while the other getters of a style take the style object.
SCRIPT_CALL_SLOT ScriptCall<float(void*)> s_GetLineHeight("OrvelEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)");
// The object here is the content; the style travels as the target of the arguments struct.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, Internal_DrawArguments*)> s_Draw(
    "OrvelEngine.GUIStyle::Internal_Draw(OrvelEngine.GUIContent,OrvelEngine.Internal_DrawArguments&)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, Rect*, ObjectPtr, int32_t, bool)> s_Draw2(
    "OrvelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,OrvelEngine.Rect&,OrvelEngine.GUIContent,System.Int32,System.Boolean)");
// The object is the font: no style takes part, as the default font belongs to none of them.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_SetDefaultFont("OrvelEngine.GUIStyle::SetDefaultFont(OrvelEngine.Font)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, Rect*, ObjectPtr, int32_t, Vector2*)> s_GetCursorPixelPosition(
    "OrvelEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,OrvelEngine.Rect&,OrvelEngine.GUIContent,System.Int32,OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, ObjectPtr, Vector2*)> s_CalcSize(
    "OrvelEngine.GUIStyle::Internal_CalcSize(System.IntPtr,OrvelEngine.GUIContent,OrvelEngine.Vector2&)");
SCRIPT_CALL_SLOT ScriptCall<float(void*, ObjectPtr, float)> s_CalcHeight(
    "OrvelEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,OrvelEngine.GUIContent,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, ObjectPtr, float*, float*)> s_CalcMinMaxWidth(
    "OrvelEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,OrvelEngine.GUIContent,System.Single&,System.Single&)");
} // namespace GUIStyleCalls

namespace
{
// Runs a record's cleanup, then the base finalizer; an error of the cleanup
// is raised after the base finalizer ran.
template<class Cleanup>
void FinalizeAfter(System::Object* self, Cleanup cleanup)
{
    // Stays null when the cleanup ends normally, which is what the test at the end relies on.
    System::Exception* raised = nullptr;
    try
    {
        cleanup();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        // Held back rather than passed on at once, since leaving here would skip the base
        // finalizer.
        raised = wrapper.Exception();
    }
    // The qualified name calls the base version directly. A virtual call would lead back to the
    // record's own Finalize, which called this function.
    self->System::Object::Finalize();
    if (raised != nullptr)
        Durnex::Raise(raised);
}
} // namespace

// ---- GUIContent -------------------------------------------------------------

Ref<GUIContent> GUIContent::s_None;
// One instance for each kind of scratch content, refilled and handed out again instead of
// allocating a new content for each call.
Ref<GUIContent> GUIContent::s_Text;
Ref<GUIContent> GUIContent::s_Image;
Ref<GUIContent> GUIContent::s_TextImage;

// Text and tooltip start as empty strings, not null; the image is left as the allocation made it.
void GUIContent::ctor()
{
    m_Text = System::String::Empty();
    m_Tooltip = System::String::Empty();
}

// Runs the plain constructor first so that the tooltip is an empty string too. A null text
// replaces the empty one and stays null.
void GUIContent::ctor(Ref<System::String> text)
{
    ctor();
    m_Text = text;
}

// Stores both as given without the plain constructor, so a null text or tooltip stays null.
void GUIContent::ctor(Ref<System::String> text, Ref<System::String> tooltip)
{
    m_Text = text;
    m_Tooltip = tooltip;
}

// Makes the four shared contents on first use; later calls return at the first test. Whatever
// touches s_Text, s_Image or s_TextImage has to call this before it.
void GUIContent::MakeShared()
{
    if (s_None.Get() != nullptr)
        return;
    Ref<GUIContent> none = Durnex::New<GUIContent>(System::String::Empty());
    s_Text = Durnex::New<GUIContent>();
    s_Image = Durnex::New<GUIContent>();
    s_TextImage = Durnex::New<GUIContent>();
    // Set last because s_None is the mark that all four exist. Were it set first and a later
    // allocation raised, the next call would return early and leave null contents to be
    // dereferenced.
    s_None = none;
}


// Returns the one shared object, so the result holds only until the next call: after
// ScratchText("A") and then ScratchText("B"), both results are the same content and read "B". Only
// the text is written; image and tooltip keep what they had.
Ref<GUIContent> GUIContent::ScratchText(Ref<System::String> text)
{
    MakeShared();
    s_Text->m_Text = text;
    return s_Text;
}

// Uses another instance than ScratchText, so one scratch text and one scratch image can be in use
// together. A second image replaces the first in the object already handed out.
Ref<GUIContent> GUIContent::ScratchImage(Ref<Texture> image)
{
    MakeShared();
    s_Image->m_Image = image;
    return s_Image;
}

// Drops the references the scratch contents hold, so they no longer keep the last strings and
// textures alive. The texts become null here, not the empty string the constructor gave them, and
// a scratch content still held by a caller loses its value too.
void GUIContent::ForgetTemporaries()
{
    MakeShared();
    s_Text->m_Text = nullptr;
    s_Image->m_Image = nullptr;
    s_TextImage->m_Text = nullptr;
    s_TextImage->m_Image = nullptr;
}

// ---- GUIStyleState ----------------------------------------------------------

void GUIStyleState::ctor()
{
    // No owner is set on this path, so m_SourceStyle stays null and Finalize will clean up the
    // record made here.
    Init();
}

// Wraps a record that lies in a style. Keeping the owner does two jobs: it holds a reference to
// the style whose record this points into, and it tells Finalize to leave the record alone.
void GUIStyleState::ctor(Ref<GUIStyle> owner, void* address)
{
    m_SourceStyle = owner;
    m_Ptr = address;
    // Must come after m_Ptr is set, as the engine finds the record through this object's address
    // field.
    m_Background = GetBackgroundInternal();
}

// Cleans up only a record the state made itself. One borrowed from a style belongs to that style's
// record, and cleaning it up here would release something the style still uses.
void GUIStyleState::Finalize()
{
    FinalizeAfter(this, [this] {
        if (m_SourceStyle.Get() == nullptr)
            Cleanup();
    });
}

void GUIStyleState::Init() { GUIStyleCalls::s_StateInit(this); }
void GUIStyleState::Cleanup() { GUIStyleCalls::s_StateCleanup(this); }

// The slot returns a plain object, hence the cast to the texture type.
Ref<Texture2D> GUIStyleState::GetBackgroundInternal()
{
    return Durnex::Cast<Texture2D>(GUIStyleCalls::s_GetBackground(this));
}

void GUIStyleState::SetBackgroundInternal(Ref<Texture2D> value)
{
    GUIStyleCalls::s_SetBackground(this, value.Get());
}

// Asks the engine each time and stores the answer, so m_Background follows changes made on the
// engine side. GUIStyle calls this just for that refresh and ignores the result.
Ref<Texture2D> GUIStyleState::get_background()
{
    m_Background = GetBackgroundInternal();
    return m_Background;
}

// The record is written first: if the engine call raises, m_Background still matches the old
// record.
void GUIStyleState::set_background(Ref<Texture2D> value)
{
    SetBackgroundInternal(value);
    m_Background = value;
}

// The address is that of this call's own copy of the colour and is valid only until the call
// returns.
void GUIStyleState::set_textColor(Color value)
{
    GUIStyleCalls::s_SetTextColor(this, &value);
}

// ---- RectOffset -------------------------------------------------------------

void RectOffset::ctor()
{
    Init();
}

// The order is left, right, top, bottom, not clockwise; with four integers a mix-up compiles
// unnoticed. Init comes first because each setter writes into the record.
void RectOffset::ctor(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    Init();
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

// The borrowed form, as in GUIStyleState, but with no cached field to fill, so the engine is not
// called.
void RectOffset::ctor(Ref<GUIStyle> owner, void* address)
{
    m_SourceStyle = owner;
    m_Ptr = address;
}

// Follows the same rule as a state: with an owner, the record is left to the style.
void RectOffset::Finalize()
{
    FinalizeAfter(this, [this] {
        if (m_SourceStyle.Get() == nullptr)
            Cleanup();
    });
}

void RectOffset::Init() { GUIStyleCalls::s_OffsetInit(this); }
void RectOffset::Cleanup() { GUIStyleCalls::s_OffsetCleanup(this); }
// The setters keep no copy in this object. On an offset borrowed from a style they therefore
// change that style directly.
void RectOffset::set_left(int32_t value) { GUIStyleCalls::s_SetLeft(this, value); }
void RectOffset::set_right(int32_t value) { GUIStyleCalls::s_SetRight(this, value); }
void RectOffset::set_top(int32_t value) { GUIStyleCalls::s_SetTop(this, value); }
void RectOffset::set_bottom(int32_t value) { GUIStyleCalls::s_SetBottom(this, value); }

// The engine reads this call's copy of the rect, so the caller's rect is untouched and the shrunk
// one is the return value.
Rect RectOffset::Remove(Rect rect)
{
    return GUIStyleCalls::s_Remove(this, &rect);
}

// Reads the four sides from the record and boxes them for the composite format: offsets 1, 2, 3, 4
// give "RectOffset (l:1 r:2 t:3 b:4)".
Ref<System::String> RectOffset::ToString()
{
    return Durnex::FormatComposite("RectOffset (l:{0} r:{1} t:{2} b:{3})", {Durnex::Box(get_left()).Get(), Durnex::Box(get_right()).Get(),
                                                                            Durnex::Box(get_top()).Get(), Durnex::Box(get_bottom()).Get()});
}

// ---- GUIStyle ---------------------------------------------------------------

Ref<GUIStyle> GUIStyle::s_None;

// Makes only the record. The state and offset objects stay null until StateAt or OffsetAt is asked
// for them.
void GUIStyle::ctor()
{
    Init();
}

// Cleans up without a test, unlike states and offsets: a style has no owner and its record is its
// own.
void GUIStyle::Finalize()
{
    FinalizeAfter(this, [this] { Cleanup(); });
}

void GUIStyle::Init() { GUIStyleCalls::s_Init(this); }
void GUIStyle::Cleanup() { GUIStyleCalls::s_Cleanup(this); }

// One style made on first use and shared by all callers, so a property set on the result shows up
// for everyone who uses it.
Ref<GUIStyle> GUIStyle::get_none()
{
    if (s_None.Get() == nullptr)
        s_None = Durnex::New<GUIStyle>();
    return s_None;
}

// Maps a state number to its field: 0 to 3 are normal, hover, active, focused, and 4 to 7 the same
// four with "on", so 5 is m_OnHover. The index is not checked and must be below kStateCount.
Ref<GUIStyleState>& GUIStyle::StateSlot(int32_t index)
{
    Ref<GUIStyleState>* const slots[kStateCount] = {&m_Normal, &m_Hover, &m_Active, &m_Focused,
                                                    &m_OnNormal, &m_OnHover, &m_OnActive, &m_OnFocused};
    // Returns the field itself, not a copy, so that StateAt can store a new object in it.
    return *slots[index];
}

// Wraps the state's record on first use and gives the same object afterwards. Passing this style
// as the owner selects the borrowing constructor, which also reads the background once.
Ref<GUIStyleState> GUIStyle::StateAt(int32_t index)
{
    Ref<GUIStyleState>& slot = StateSlot(index);
    if (slot.Get() == nullptr)
        slot = Durnex::New<GUIStyleState>(Ref<GUIStyle>(this), GUIStyleCalls::s_GetStyleStatePtr(this, index));
    return slot;
}

// Works like StateAt for the three offsets. An index other than border or margin selects the
// padding field, yet goes to the engine as given, so callers should pass just the three named
// constants.
Ref<RectOffset> GUIStyle::OffsetAt(int32_t index)
{
    Ref<RectOffset>& slot = index == kBorderIndex ? m_Border : index == kMarginIndex ? m_Margin : m_Padding;
    if (slot.Get() == nullptr)
        slot = Durnex::New<RectOffset>(Ref<GUIStyle>(this), GUIStyleCalls::s_GetRectOffsetPtr(this, index));
    return slot;
}

// Hands over the address of the value's record, or a null address for a null value. m_Margin is
// not replaced: an offset object made earlier keeps the address it was created with.
void GUIStyle::set_margin(Ref<RectOffset> value)
{
    GUIStyleCalls::s_AssignRectOffset(this, kMarginIndex, value.Get() != nullptr ? value->m_Ptr : nullptr);
}

Ref<System::String> GUIStyle::get_name() { return GUIStyleCalls::s_GetName(this); }
// Grows with each set_name on any style, even when the name stays the same. Comparing it with a
// remembered value tells that some style may have been renamed, but not which.
int32_t GUIStyle::s_NameChanges = 0;

void GUIStyle::set_name(Ref<System::String> value)
{
    GUIStyleCalls::s_SetName(this, value.Get());
    // Counted after the engine call, so a call that raises leaves the count alone.
    ++s_NameChanges;
}
int32_t GUIStyle::get_imagePosition() { return GUIStyleCalls::s_GetImagePosition(this); }
// Enumerations such as TextAnchor and FontStyle travel as plain integers, with no range check on
// this side.
void GUIStyle::set_alignment(int32_t value) { GUIStyleCalls::s_SetAlignment(this, value); }
bool GUIStyle::get_wordWrap() { return GUIStyleCalls::s_GetWordWrap(this); }
void GUIStyle::set_wordWrap(bool value) { GUIStyleCalls::s_SetWordWrap(this, value); }
void GUIStyle::set_contentOffset(Vector2 value) { GUIStyleCalls::s_SetContentOffset(this, &value); }
void GUIStyle::set_fixedHeight(float value) { GUIStyleCalls::s_SetFixedHeight(this, value); }
bool GUIStyle::get_stretchWidth() { return GUIStyleCalls::s_GetStretchWidth(this); }
void GUIStyle::set_stretchWidth(bool value) { GUIStyleCalls::s_SetStretchWidth(this, value); }
bool GUIStyle::get_stretchHeight() { return GUIStyleCalls::s_GetStretchHeight(this); }
void GUIStyle::set_stretchHeight(bool value) { GUIStyleCalls::s_SetStretchHeight(this, value); }
void GUIStyle::set_fontSize(int32_t value) { GUIStyleCalls::s_SetFontSize(this, value); }
void GUIStyle::set_fontStyle(int32_t value) { GUIStyleCalls::s_SetFontStyle(this, value); }

// Rounds the engine's height to a whole number: 12.5 gives 12 and 13.5 gives 14. It passes m_Ptr,
// as the slot wants the record and not the object.
float GUIStyle::get_lineHeight()
{
    // The default rounding mode: halves go to the even neighbour.
    return std::nearbyint(GUIStyleCalls::s_GetLineHeight(m_Ptr));
}

// True only if no fixed height is set, words wrap and the image position is not 2. A fixed height
// of 20 gives false whatever the rest. The tests stop at the first that fails, sparing the
// remaining engine calls.
bool GUIStyle::get_isHeightDependantOnWidth()
{
    return get_fixedHeight() == 0.0F && get_wordWrap() && get_imagePosition() != 2;
}

// Copies the font and backgrounds the record refers to into script fields. StateAt creates missing
// state objects, so all kStateCount of them exist afterwards. The explicit get_background matters
// for those that existed before, since only a new one reads its background while being made.
void GUIStyle::CreateObjectReferences()
{
    m_FontInternal = Durnex::Cast<Font>(GUIStyleCalls::s_GetFontInternal(this));
    for (int32_t index = 0; index < kStateCount; ++index)
        StateAt(index)->get_background();
}

void GUIStyle::InternalOnAfterDeserialize()
{
    // The record itself stays where it was: only what was cached from it
    // is stale.
    m_FontInternal = Durnex::Cast<Font>(GUIStyleCalls::s_GetFontInternal(this));
    // State objects not made yet are skipped, not created: they will read the current background
    // when StateAt makes them.
    for (int32_t index = 0; index < kStateCount; ++index)
        if (StateSlot(index).Get() != nullptr)
            StateSlot(index)->get_background();
}

// Draws without a content of its own: the shared empty one goes in as the content argument.
void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // Filled by position in the struct's order, with each flag turned into exactly 0 or 1.
    Internal_DrawArguments arguments{m_Ptr, position, isHover ? 1 : 0, isActive ? 1 : 0, on ? 1 : 0, hasKeyboardFocus ? 1 : 0};
    GUIStyleCalls::s_Draw(GUIContent::get_none().Get(), &arguments);
}

// Only logs and then returns normally, so a caller has to leave out the drawing itself.
void GUIStyle::RefuseNullContent()
{
    Debug::WriteError(Ref<System::Object>(Durnex::NewString("A style cannot draw a null content.").Get()));
}

// The engine writes the position into result, which starts at zero so that it has a defined value
// in any case. The rect passed is this call's own copy.
Vector2 GUIStyle::GetCursorPixelPosition(Rect position, Ref<GUIContent> content, int32_t cursorStringIndex)
{
    Vector2 result{0.0F, 0.0F};
    GUIStyleCalls::s_GetCursorPixelPosition(m_Ptr, &position, content.Get(), cursorStringIndex, &result);
    return result;
}

// Gets its answer through the address of result, in the same way as the cursor position.
Vector2 GUIStyle::CalcSize(Ref<GUIContent> content)
{
    Vector2 result{0.0F, 0.0F};
    GUIStyleCalls::s_CalcSize(m_Ptr, content.Get(), &result);
    return result;
}

// The width matters mainly for styles where get_isHeightDependantOnWidth is true.
float GUIStyle::CalcHeight(Ref<GUIContent> content, float width)
{
    return GUIStyleCalls::s_CalcHeight(m_Ptr, content.Get(), width);
}

// The engine writes straight into the caller's two variables. They are not preset here, unlike the
// result in CalcSize.
void GUIStyle::CalcMinMaxWidth(Ref<GUIContent> content, float& minWidth, float& maxWidth)
{
    GUIStyleCalls::s_CalcMinMaxWidth(m_Ptr, content.Get(), &minWidth, &maxWidth);
}

// Applies to no single style. A null font is passed on as a null pointer.
void GUIStyle::SetDefaultFont(Ref<Font> font)
{
    GUIStyleCalls::s_SetDefaultFont(font.Get());
}

// Both failures end in the error style instead of null: no current skin logs an error here, and an
// unknown name is handled by GetStyle with a warning. Callers can use the result without a null
// test, but cannot tell from it which of the two happened.
Ref<GUIStyle> GUIStyle::FromStyleName(Ref<System::String> name)
{
    Ref<GUISkin> skin = GUISkin::s_Current;
    // Compares with the engine objects' own equality and not by bare pointer, so what counts as
    // null for a skin is decided there.
    if (OrvelEngine::Object::op_Equality(Ref<OrvelEngine::Object>(skin.Get()), nullptr))
    {
        Debug::WriteError(Ref<System::Object>(Durnex::NewString("There is no current GUI skin to find a style in.").Get()));
        return GUISkin::get_error();
    }
    return skin->GetStyle(name);
}

// A style named box gives "GUIStyle 'box'".
Ref<System::String> GUIStyle::ToString()
{
    return Durnex::FormatComposite("GUIStyle '{0}'", {get_name().Get()});
}

// Describes the four classes to the runtime. GUIContent is built completely first, as none of its
// fields needs the others while the style's Draw methods take it as a parameter.
void RegisterGUIStyleClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // Marks methods as private to scripts; they are still listed in the class under their names.
    const MemberOptions internal{.flags = kMethodPrivate};
    const MemberOptions hidden{.flags = kFieldPrivate};
    {
        using Empty = void (GUIContent::*)();
        using FromText = void (GUIContent::*)(Ref<System::String>);
        using FromTextTip = void (GUIContent::*)(Ref<System::String>, Ref<System::String>);
        // The constructors share the name ctor, so a bare &GUIContent::ctor would be ambiguous.
        // Each cast to a member pointer type picks one overload, and the same is done below for
        // the other classes.
        ClassBuilder<GUIContent>(image, "OrvelEngine", "GUIContent")
            .Serializable()
            .Field("m_Text", &GUIContent::m_Text)
            .Field("m_Image", &GUIContent::m_Image)
            .Field("m_Tooltip", &GUIContent::m_Tooltip)
            .StaticField("s_None", &GUIContent::s_None, hidden)
            .StaticField("s_Text", &GUIContent::s_Text, hidden)
            .StaticField("s_Image", &GUIContent::s_Image, hidden)
            .StaticField("s_TextImage", &GUIContent::s_TextImage, hidden)
            .Constructor<static_cast<Empty>(&GUIContent::ctor)>()
            .Constructor<static_cast<FromText>(&GUIContent::ctor)>()
            .Constructor<static_cast<FromTextTip>(&GUIContent::ctor)>()
            .Method<&GUIContent::get_text>("get_text")
            .Method<&GUIContent::set_text>("set_text")
            .Method<&GUIContent::get_image>("get_image")
            .Method<&GUIContent::set_image>("set_image")
            .Method<&GUIContent::get_tooltip>("get_tooltip")
            .Method<&GUIContent::set_tooltip>("set_tooltip")
            .Method<&GUIContent::get_none>("get_none")
            .Method<&GUIContent::ScratchText>("ScratchText", internal)
            .Method<&GUIContent::ScratchImage>("ScratchImage", internal)
            .Method<&GUIContent::ForgetTemporaries>("ForgetTemporaries", internal)
            .Build();
    }
    // The three classes refer to one another: all are begun first.
    ClassBuilder<GUIStyleState> state(image, "OrvelEngine", "GUIStyleState");
    ClassBuilder<RectOffset> offset(image, "OrvelEngine", "RectOffset");
    ClassBuilder<GUIStyle> style(image, "OrvelEngine", "GUIStyle");
    // A state or offset a script makes keeps its record in collector memory
    // that goes with it (GUIStyleScriptCalls.cpp): nothing to finalize.
    state.FinalizedOnRequest();
    offset.FinalizedOnRequest();
    {
        using Free = void (GUIStyleState::*)();
        using Owned = void (GUIStyleState::*)(Ref<GUIStyle>, void*);
        // The constructor that takes an owner and a raw address is registered as internal, since
        // it trusts the address to be a record inside that style.
        state.Field("m_Ptr", &GUIStyleState::m_Ptr, hidden)
            .Field("m_SourceStyle", &GUIStyleState::m_SourceStyle, hidden)
            .Field("m_Background", &GUIStyleState::m_Background, hidden)
            .Constructor<static_cast<Free>(&GUIStyleState::ctor)>()
            .Constructor<static_cast<Owned>(&GUIStyleState::ctor)>(internal)
            .Method<&GUIStyleState::get_background>("get_background")
            .Method<&GUIStyleState::set_background>("set_background")
            .Method<&GUIStyleState::set_textColor>("set_textColor")
            .Method<&GUIStyleState::Init>("Init", internal)
            .Method<&GUIStyleState::Cleanup>("Cleanup", internal)
            .Method<&GUIStyleState::GetBackgroundInternal>("GetBackgroundInternal", internal)
            .Method<&GUIStyleState::SetBackgroundInternal>("SetBackgroundInternal", internal);
    }
    {
        using Free = void (RectOffset::*)();
        using Sides = void (RectOffset::*)(int32_t, int32_t, int32_t, int32_t);
        using Owned = void (RectOffset::*)(Ref<GUIStyle>, void*);
        // ToString gets its own flags, public and virtual, so that it takes part in the virtual
        // call every script object answers.
        offset.Serializable()
            .Field("m_Ptr", &RectOffset::m_Ptr, hidden)
            .Field("m_SourceStyle", &RectOffset::m_SourceStyle, hidden)
            .Constructor<static_cast<Free>(&RectOffset::ctor)>()
            .Constructor<static_cast<Sides>(&RectOffset::ctor)>()
            .Constructor<static_cast<Owned>(&RectOffset::ctor)>(internal)
            .Method<&RectOffset::get_left>("get_left")
            .Method<&RectOffset::set_left>("set_left")
            .Method<&RectOffset::get_right>("get_right")
            .Method<&RectOffset::set_right>("set_right")
            .Method<&RectOffset::get_top>("get_top")
            .Method<&RectOffset::set_top>("set_top")
            .Method<&RectOffset::get_bottom>("get_bottom")
            .Method<&RectOffset::set_bottom>("set_bottom")
            .Method<&RectOffset::get_horizontal>("get_horizontal")
            .Method<&RectOffset::get_vertical>("get_vertical")
            .Method<&RectOffset::Remove>("Remove")
            .Method<&RectOffset::ToString>("ToString", {.flags = kMethodPublic | kMethodVirtual})
            .Method<&RectOffset::Init>("Init", internal)
            .Method<&RectOffset::Cleanup>("Cleanup", internal);
    }
    {
        using DrawFlags = void (GUIStyle::*)(Rect, bool, bool, bool, bool);
        using DrawContent = void (GUIStyle::*)(Rect, Ref<GUIContent>, int32_t);
        using DrawContentOn = void (GUIStyle::*)(Rect, Ref<GUIContent>, int32_t, bool);
        // The three Draw overloads share one script name and differ only by parameters, so each
        // needs its cast. StateSlot, StateAt, OffsetAt, RefuseNullContent and s_NameChanges are
        // not registered and stay on the C++ side.
        style.Serializable()
            .Field("m_Ptr", &GUIStyle::m_Ptr, hidden)
            .Field("m_Normal", &GUIStyle::m_Normal, hidden)
            .Field("m_Hover", &GUIStyle::m_Hover, hidden)
            .Field("m_Active", &GUIStyle::m_Active, hidden)
            .Field("m_Focused", &GUIStyle::m_Focused, hidden)
            .Field("m_OnNormal", &GUIStyle::m_OnNormal, hidden)
            .Field("m_OnHover", &GUIStyle::m_OnHover, hidden)
            .Field("m_OnActive", &GUIStyle::m_OnActive, hidden)
            .Field("m_OnFocused", &GUIStyle::m_OnFocused, hidden)
            .Field("m_Border", &GUIStyle::m_Border, hidden)
            .Field("m_Padding", &GUIStyle::m_Padding, hidden)
            .Field("m_Margin", &GUIStyle::m_Margin, hidden)
            .Field("m_FontInternal", &GUIStyle::m_FontInternal, hidden)
            .StaticField("s_None", &GUIStyle::s_None, hidden)
            .Constructor<&GUIStyle::ctor>()
            .Method<&GUIStyle::get_none>("get_none")
            .Method<&GUIStyle::get_normal>("get_normal")
            .Method<&GUIStyle::get_hover>("get_hover")
            .Method<&GUIStyle::get_active>("get_active")
            .Method<&GUIStyle::get_focused>("get_focused")
            .Method<&GUIStyle::get_onNormal>("get_onNormal")
            .Method<&GUIStyle::get_onHover>("get_onHover")
            .Method<&GUIStyle::get_onActive>("get_onActive")
            .Method<&GUIStyle::get_onFocused>("get_onFocused")
            .Method<&GUIStyle::get_border>("get_border")
            .Method<&GUIStyle::get_padding>("get_padding")
            .Method<&GUIStyle::get_margin>("get_margin")
            .Method<&GUIStyle::set_margin>("set_margin")
            .Method<&GUIStyle::get_name>("get_name")
            .Method<&GUIStyle::set_name>("set_name")
            .Method<&GUIStyle::get_imagePosition>("get_imagePosition")
            .Method<&GUIStyle::set_alignment>("set_alignment")
            .Method<&GUIStyle::get_wordWrap>("get_wordWrap")
            .Method<&GUIStyle::set_wordWrap>("set_wordWrap")
            .Method<&GUIStyle::set_contentOffset>("set_contentOffset")
            .Method<&GUIStyle::get_fixedWidth>("get_fixedWidth")
            .Method<&GUIStyle::get_fixedHeight>("get_fixedHeight")
            .Method<&GUIStyle::set_fixedHeight>("set_fixedHeight")
            .Method<&GUIStyle::get_stretchWidth>("get_stretchWidth")
            .Method<&GUIStyle::set_stretchWidth>("set_stretchWidth")
            .Method<&GUIStyle::get_stretchHeight>("get_stretchHeight")
            .Method<&GUIStyle::set_stretchHeight>("set_stretchHeight")
            .Method<&GUIStyle::set_fontSize>("set_fontSize")
            .Method<&GUIStyle::set_fontStyle>("set_fontStyle")
            .Method<&GUIStyle::get_lineHeight>("get_lineHeight")
            .Method<&GUIStyle::get_isHeightDependantOnWidth>("get_isHeightDependantOnWidth")
            .Method<&GUIStyle::CreateObjectReferences>("CreateObjectReferences", internal)
            .Method<&GUIStyle::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", internal)
            .Method<static_cast<DrawFlags>(&GUIStyle::Draw)>("Draw")
            .Method<static_cast<DrawContent>(&GUIStyle::Draw)>("Draw")
            .Method<static_cast<DrawContentOn>(&GUIStyle::Draw)>("Draw")
            .Method<&GUIStyle::GetCursorPixelPosition>("GetCursorPixelPosition")
            .Method<&GUIStyle::CalcSize>("CalcSize")
            .Method<&GUIStyle::CalcHeight>("CalcHeight")
            .Method<&GUIStyle::CalcMinMaxWidth>("CalcMinMaxWidth")
            .Method<&GUIStyle::SetDefaultFont>("SetDefaultFont", internal)
            .Method<&GUIStyle::FromStyleName>("FromStyleName")
            .Method<&GUIStyle::ToString>("ToString", {.flags = kMethodPublic | kMethodVirtual})
            .Method<&GUIStyle::Init>("Init", internal)
            .Method<&GUIStyle::Cleanup>("Cleanup", internal);
    }
    // Built only now that all three have their members: a state and an offset have a field of the
    // style's type, and the style has fields of both of theirs.
    state.Build();
    offset.Build();
    style.Build();
}
} // namespace OrvelEngine
