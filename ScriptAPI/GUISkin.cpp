/*
 * Keeps the built-in GUI styles of a skin in fixed slots and merges them with its custom styles
 * into one lookup table that ignores case. The setters for the font and the custom styles go
 * through Apply, which rebuilds that table, while the lookups build it on demand if it does not
 * exist yet. A name that is not found ends at one error style shared by all skins. The current
 * skin and the list of change handlers are static too, and making a skin current hands its font to
 * GUIStyle before the handlers run. The last function registers the classes with the script
 * runtime.
 */
#include "ScriptAPI/GUISkin.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Event.h"

namespace OrvelEngine
{
using System::String;

// Indexed by slot number minus one, in the same order as the table in SlotAt: slot 7 is entry 6 in
// both, "window" here and m_window there. A change to one table must be made in the other, or
// styles get stored under the wrong names.
const char* const GUISkin::kSlotNames[GUISkin::kSlotCount] = {
    "box",
    "button",
    "toggle",
    "label",
    "textfield",
    "textarea",
    "window",
    "horizontalslider",
    "horizontalsliderthumb",
    "verticalslider",
    "verticalsliderthumb",
    "horizontalscrollbar",
    "horizontalscrollbarthumb",
    "horizontalscrollbarleftbutton",
    "horizontalscrollbarrightbutton",
    "verticalscrollbar",
    "verticalscrollbarthumb",
    "verticalscrollbarupbutton",
    "verticalscrollbardownbutton",
    "scrollview",
};

namespace
{
// Slot 7 is filled and stored between slots 4 and 5.
constexpr int32_t kSlotOrder[GUISkin::kSlotCount] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Wraps the new string as a plain object, the type in which the log calls and the format arguments
// here take their values.
Ref<System::Object> Text(const char* utf8)
{
    return Ref<System::Object>(Durnex::NewString(utf8).Get());
}
} // namespace

// Shared by all skins and made by get_error on first use, so a change to it shows wherever a
// lookup failed.
Ref<GUIStyle> GUISkin::ms_Error;
// Null while nobody listens, which is why MakeCurrent tests it before the call.
Ref<GUISkin::SkinChangedHandler> GUISkin::m_SkinChanged;
// Set by MakeCurrent. set_font compares against it to decide whether the default font must follow.
Ref<GUISkin> GUISkin::s_Current;

// Starting values of the settings object that GUISkin::ctor makes for each new skin. Both colours
// are opaque.
void GUISettings::ctor()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color{1.0F, 1.0F, 1.0F, 1.0F};
    m_CursorFlashSpeed = -1.0F;
    m_SelectionColor = Color{0.5F, 0.5F, 1.0F, 1.0F};
}

// The custom style array starts with one entry that holds no style; BuildStyleCache skips such
// entries, so a new skin offers just its slots.
void GUISkin::ctor()
{
    m_Settings = Durnex::New<GUISettings>();
    ScriptableObject::ctor();
    m_CustomStyles = StyleArray::New(1);
}

// Maps a slot number from 1 to 20 to the address of its field, so callers can replace the style as
// well as read it. Other numbers, such as 0 or 21, give null. BuildStyleCache dereferences the
// result unchecked, which relies on kSlotOrder holding only numbers in range.
Ref<GUIStyle>* GUISkin::SlotAt(int32_t slot)
{
    Ref<GUIStyle>* const slots[kSlotCount] = {&m_box,
                                              &m_button,
                                              &m_toggle,
                                              &m_label,
                                              &m_textField,
                                              &m_textArea,
                                              &m_window,
                                              &m_horizontalSlider,
                                              &m_horizontalSliderThumb,
                                              &m_verticalSlider,
                                              &m_verticalSliderThumb,
                                              &m_horizontalScrollbar,
                                              &m_horizontalScrollbarThumb,
                                              &m_horizontalScrollbarLeftButton,
                                              &m_horizontalScrollbarRightButton,
                                              &m_verticalScrollbar,
                                              &m_verticalScrollbarThumb,
                                              &m_verticalScrollbarUpButton,
                                              &m_verticalScrollbarDownButton,
                                              &m_ScrollView};
    return slot >= 1 && slot <= kSlotCount ? slots[slot - 1] : nullptr;
}

// Apply has to come first: it creates the table that the loop walks and fills the empty slots, so
// each entry has a style to call.
void GUISkin::OnEnable()
{
    Apply();
    for (auto entry : *m_Styles)
        entry.value->CreateObjectReferences();
}

void GUISkin::set_font(Ref<Font> value)
{
    m_Font = value;
    // The default font belongs to the current skin. For another skin the new font is only stored
    // here, and MakeCurrent passes it on later.
    if (Object::op_Equality(Ref<Object>(s_Current.Get()), Ref<Object>(this)))
        GUIStyle::SetDefaultFont(m_Font);
    Apply();
}

// The table is filled from the array at this point. Replacing an element in the array afterwards
// does not reach the lookups until the next rebuild.
void GUISkin::set_customStyles(Ref<StyleArray> value)
{
    m_CustomStyles = value;
    Apply();
}

void GUISkin::Apply()
{
    // A null array is reported but does not stop the rebuild; the table then holds the slot styles
    // alone.
    if (m_CustomStyles.Get() == nullptr)
        Debug::WriteLog(Text("The skin's custom styles are null."));
    BuildStyleCache();
}

// Works in three steps: give empty slots a style, store slots and then custom styles in a new
// table, and set up the error style. It can be run again at any time, since slots already filled
// keep their style objects.
void GUISkin::BuildStyleCache()
{
    for (int32_t slot : kSlotOrder)
    {
        // Must be a reference: the new style has to land in the skin's own field, not in a local
        // copy.
        Ref<GUIStyle>& style = *SlotAt(slot);
        if (style.Get() == nullptr)
            style = Durnex::New<GUIStyle>();
    }
    // Keys compare without regard to case, so "Button" and "button" are the same entry.
    Ref<StyleTable> cache = Durnex::New<StyleTable>(System::StringComparer::get_OrdinalIgnoreCase());
    m_Styles = cache;
    for (int32_t slot : kSlotOrder)
    {
        Ref<String> name = Durnex::NewString(kSlotNames[slot - 1]);
        Ref<GUIStyle> style = *SlotAt(slot);
        // The key is the fixed slot name, not the name the style had before. The next line then
        // overwrites the style's own name to match, so a slot style cannot keep a different name
        // past a rebuild.
        cache->set_Item(name, style);
        style->set_name(name);
    }
    // A custom style named like a slot takes the name over: the later store wins.
    if (m_CustomStyles.Get() != nullptr)
    {
        // Storing by set_Item lets repeated names pass, the last one winning: of two custom styles
        // named "Title" and "TITLE", the one later in the array is found. A slot field keeps its
        // own style even when a custom style takes its name in the table.
        for (int32_t i = 0; i < m_CustomStyles->Length(); ++i)
        {
            Ref<GUIStyle> custom = (*m_CustomStyles)[i];
            if (custom.Get() != nullptr)
                cache->set_Item(custom->get_name(), custom);
        }
    }
    // Set again on every rebuild, so changes made to these two properties of the shared style last
    // only until some skin rebuilds.
    Ref<GUIStyle> error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color{1.0F, 0.0F, 0.0F, 1.0F});
}

// Returns null without a warning when the name is unknown; GetStyle adds the warning and the
// fallback.
Ref<GUIStyle> GUISkin::FindStyle(Ref<String> name)
{
    // The engine's equality treats a destroyed object as equal to null, so this can hold although
    // the method is running on an existing script object.
    if (Object::op_Equality(Ref<Object>(this), nullptr))
    {
        Debug::WriteError(Text("A destroyed GUI skin has no styles."));
        return nullptr;
    }
    // Covers a lookup that comes before OnEnable or any setter has built the table.
    if (m_Styles.Get() == nullptr)
        BuildStyleCache();
    Ref<GUIStyle> style;
    m_Styles->TryGetValue(name, style);
    return style;
}

// Callers get a style even for an unknown name, so they can draw without a null check. A result
// equal to get_error() means the lookup failed.
Ref<GUIStyle> GUISkin::GetStyle(Ref<String> name)
{
    Ref<GUIStyle> style = FindStyle(name);
    if (style.Get() != nullptr)
        return style;
    Ref<Event> current = Event::get_current();
    // There may be no current event, for instance when called outside GUI handling. The message
    // then ends in "(no event)" instead of the event type.
    Ref<System::Object> type = current.Get() != nullptr ? Durnex::Box(current->get_type()) : Text("(no event)");
    Ref<String> skinName = get_name();
    Debug::WriteWarning(Ref<System::Object>(
        Durnex::FormatComposite("Unable to find style '{0}' in skin '{1}' {2}",
                                {static_cast<System::Object*>(name.Get()), static_cast<System::Object*>(skinName.Get()), type.Get()})
            .Get()));
    return get_error();
}

// The skin and the default font are both in place before the handlers run, so a handler sees the
// new state.
void GUISkin::MakeCurrent()
{
    s_Current = Ref<GUISkin>(this);
    GUIStyle::SetDefaultFont(m_Font);
    // The local reference holds the handler list for the whole call, even if a handler subscribes
    // or unsubscribes and so replaces the static field.
    Ref<SkinChangedHandler> handlers = m_SkinChanged;
    if (handlers.Get() != nullptr)
        handlers->Invoke();
}

// Builds a new list on each call, so callers may change the list freely, but the styles in it are
// the skin's own. A custom style that takes over a slot name replaces that entry: 20 slots plus
// custom styles "BUTTON" and "Title" give 21 styles, not 22.
Ref<System::Collections::Generic::List<Ref<GUIStyle>>> GUISkin::GetStyles()
{
    if (m_Styles.Get() == nullptr)
        BuildStyleCache();
    auto styles = Durnex::New<System::Collections::Generic::List<Ref<GUIStyle>>>();
    for (auto entry : *m_Styles)
        styles->Add(entry.value);
    return styles;
}

namespace
{
// A snapshot: a setter that rebuilds the cache meanwhile leaves the walk as
// it began.
Durnex::Enumerator EnumerateStyles(Ref<System::Collections::Generic::List<Ref<GUIStyle>>> styles)
{
    // The list is a by-value parameter, so the coroutine keeps its own reference to it between
    // steps.
    for (int32_t i = 0; i < styles->get_Count(); ++i)
        co_yield styles->get_Item(i);
}
} // namespace

// GetStyles runs here, at the call, and not at the first step of the walk; that fixes the moment
// of the snapshot.
Durnex::Enumerator GUISkin::GetEnumerator()
{
    return EnumerateStyles(GetStyles());
}

// A style made here is plain until a BuildStyleCache run gives it the red text and the height
// stretch.
Ref<GUIStyle> GUISkin::get_error()
{
    if (ms_Error.Get() == nullptr)
        ms_Error = Durnex::New<GUIStyle>();
    return ms_Error;
}

// The list is static, so a handler hears about every skin made current, not one particular skin.
// It stays referenced until it is removed.
void GUISkin::add_skinChanged(Ref<SkinChangedHandler> handler)
{
    m_SkinChanged = SkinChangedHandler::Combine(m_SkinChanged, handler);
}

// Removing the last handler leaves the field null again.
void GUISkin::remove_skinChanged(Ref<SkinChangedHandler> handler)
{
    m_SkinChanged = SkinChangedHandler::Remove(m_SkinChanged, handler);
}

// Binds script-visible names to the C++ members. The strings are separate from the identifiers, so
// renaming a member here does not rename it for scripts, and a new member needs its own entry.
void RegisterGUISkinClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<GUISettings>(image, "OrvelEngine", "GUISettings")
        .Serializable()
        .Field("m_DoubleClickSelectsWord", &GUISettings::m_DoubleClickSelectsWord)
        .Field("m_TripleClickSelectsLine", &GUISettings::m_TripleClickSelectsLine)
        .Field("m_CursorColor", &GUISettings::m_CursorColor)
        .Field("m_CursorFlashSpeed", &GUISettings::m_CursorFlashSpeed)
        .Field("m_SelectionColor", &GUISettings::m_SelectionColor)
        .Constructor<&GUISettings::ctor>()
        .Build();
    // Used for the style table alone: it is derived from the slots and custom styles and rebuilt
    // by Apply, so it need not be saved.
    const MemberOptions hidden{.flags = kFieldPrivate | kFieldNotSerialized};
    // A named builder, because the registration is spread over several statements; the Build call
    // at the end completes it.
    ClassBuilder<GUISkin> skin(image, "OrvelEngine", "GUISkin");
    skin.Parent<ScriptableObject>().Field("m_Font", &GUISkin::m_Font);
    skin.Field("m_box", &GUISkin::m_box)
        .Field("m_button", &GUISkin::m_button)
        .Field("m_toggle", &GUISkin::m_toggle)
        .Field("m_label", &GUISkin::m_label)
        .Field("m_textField", &GUISkin::m_textField)
        .Field("m_textArea", &GUISkin::m_textArea)
        .Field("m_window", &GUISkin::m_window)
        .Field("m_horizontalSlider", &GUISkin::m_horizontalSlider)
        .Field("m_horizontalSliderThumb", &GUISkin::m_horizontalSliderThumb)
        .Field("m_verticalSlider", &GUISkin::m_verticalSlider)
        .Field("m_verticalSliderThumb", &GUISkin::m_verticalSliderThumb)
        .Field("m_horizontalScrollbar", &GUISkin::m_horizontalScrollbar)
        .Field("m_horizontalScrollbarThumb", &GUISkin::m_horizontalScrollbarThumb)
        .Field("m_horizontalScrollbarLeftButton", &GUISkin::m_horizontalScrollbarLeftButton)
        .Field("m_horizontalScrollbarRightButton", &GUISkin::m_horizontalScrollbarRightButton)
        .Field("m_verticalScrollbar", &GUISkin::m_verticalScrollbar)
        .Field("m_verticalScrollbarThumb", &GUISkin::m_verticalScrollbarThumb)
        .Field("m_verticalScrollbarUpButton", &GUISkin::m_verticalScrollbarUpButton)
        .Field("m_verticalScrollbarDownButton", &GUISkin::m_verticalScrollbarDownButton)
        .Field("m_ScrollView", &GUISkin::m_ScrollView)
        .Field("m_CustomStyles", &GUISkin::m_CustomStyles)
        .Field("m_Settings", &GUISkin::m_Settings)
        .Field("m_Styles", &GUISkin::m_Styles, hidden)
        .StaticField("ms_Error", &GUISkin::ms_Error, {.flags = kFieldPrivate})
        .StaticField("m_SkinChanged", &GUISkin::m_SkinChanged, {.flags = kFieldPrivate})
        .StaticField("s_Current", &GUISkin::s_Current, {.flags = kFieldPrivate})
        .Constructor<&GUISkin::ctor>()
        .Method<&GUISkin::OnEnable>("OnEnable")
        .Method<&GUISkin::get_font>("get_font")
        .Method<&GUISkin::set_font>("set_font")
        .Method<&GUISkin::get_box>("get_box")
        .Method<&GUISkin::set_box>("set_box")
        .Method<&GUISkin::get_button>("get_button")
        .Method<&GUISkin::set_button>("set_button")
        .Method<&GUISkin::get_toggle>("get_toggle")
        .Method<&GUISkin::set_toggle>("set_toggle")
        .Method<&GUISkin::get_label>("get_label")
        .Method<&GUISkin::set_label>("set_label")
        .Method<&GUISkin::get_textField>("get_textField")
        .Method<&GUISkin::set_textField>("set_textField")
        .Method<&GUISkin::get_window>("get_window")
        .Method<&GUISkin::set_window>("set_window")
        .Method<&GUISkin::get_horizontalSlider>("get_horizontalSlider")
        .Method<&GUISkin::set_horizontalSlider>("set_horizontalSlider")
        .Method<&GUISkin::get_horizontalSliderThumb>("get_horizontalSliderThumb")
        .Method<&GUISkin::set_horizontalSliderThumb>("set_horizontalSliderThumb")
        .Method<&GUISkin::get_horizontalScrollbar>("get_horizontalScrollbar")
        .Method<&GUISkin::set_horizontalScrollbar>("set_horizontalScrollbar")
        .Method<&GUISkin::get_verticalScrollbar>("get_verticalScrollbar")
        .Method<&GUISkin::set_verticalScrollbar>("set_verticalScrollbar")
        .Method<&GUISkin::get_scrollView>("get_scrollView")
        .Method<&GUISkin::set_scrollView>("set_scrollView")
        .Method<&GUISkin::get_customStyles>("get_customStyles")
        .Method<&GUISkin::set_customStyles>("set_customStyles")
        .Method<&GUISkin::get_settings>("get_settings")
        .Method<&GUISkin::Apply>("Apply")
        .Method<&GUISkin::BuildStyleCache>("BuildStyleCache", {.flags = kMethodPrivate})
        .Method<&GUISkin::FindStyle>("FindStyle")
        .Method<&GUISkin::GetStyle>("GetStyle")
        .Method<&GUISkin::MakeCurrent>("MakeCurrent", {.flags = kMethodPrivate})
        .Method<&GUISkin::GetStyles>("GetStyles")
        .Method<&GUISkin::GetEnumerator>("GetEnumerator")
        .Method<&GUISkin::get_error>("get_error")
        .Method<&GUISkin::add_skinChanged>("add_skinChanged")
        .Method<&GUISkin::remove_skinChanged>("remove_skinChanged")
        .Build();
}
} // namespace OrvelEngine
