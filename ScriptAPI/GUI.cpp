/*
 * Runs the script side of an immediate-mode GUI: a control is a call repeated for each event,
 * which takes an id, reacts to the current event and gives back its result. BeginGUI resets what a
 * pass shares (skin, open scroll views, changed flag), and EndGUI runs the layout on a layout
 * event and then leaves the native GUI. Labels, buttons, toggles and windows go to engine calls,
 * while hold buttons, text fields, scrollbars and scroll views are worked out here. What must
 * outlive a call is kept by control id in GUIStateStore. The statics of GUI are made by cctor,
 * which has to run before a control reads a hint.
 */
#include "ScriptAPI/GUI.h"
#include <algorithm>
#include <cmath>
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
using System::String;

namespace GUICalls
{
typedef System::Object* ObjectPtr;
// The string is the script signature the engine function goes by, and the template type has to
// agree with it: a struct marked & is a pointer here, an IntPtr is a void* and an enum such as
// FocusType is an int32_t.
SCRIPT_CALL_SLOT ScriptCall<void(Color*)> s_SetBackgroundColor("OrvelEngine.GUI::INTERNAL_set_backgroundColor(OrvelEngine.Color&)");
SCRIPT_CALL_SLOT ScriptCall<void(Color*)> s_SetContentColor("OrvelEngine.GUI::INTERNAL_set_contentColor(OrvelEngine.Color&)");
SCRIPT_CALL_SLOT ScriptCall<bool()> s_GetChanged("OrvelEngine.GUI::get_changed()");
SCRIPT_CALL_SLOT ScriptCall<void(bool)> s_SetChanged("OrvelEngine.GUI::set_changed(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<bool()> s_GetUsePageScrollbars("OrvelEngine.GUI::get_usePageScrollbars()");
SCRIPT_CALL_SLOT ScriptCall<void()> s_RepaintEditorWindow("OrvelEngine.GUI::InternalRepaintEditorWindow()");
SCRIPT_CALL_SLOT ScriptCall<void(Rect*, ObjectPtr, void*)> s_DoLabel(
    "OrvelEngine.GUI::INTERNAL_CALL_DoLabel(OrvelEngine.Rect&,OrvelEngine.GUIContent,System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<bool(Rect*, ObjectPtr, void*)> s_DoButton(
    "OrvelEngine.GUI::INTERNAL_CALL_DoButton(OrvelEngine.Rect&,OrvelEngine.GUIContent,System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<bool(Rect*, int32_t, bool, ObjectPtr, void*)> s_DoToggle(
    "OrvelEngine.GUI::INTERNAL_CALL_DoToggle(OrvelEngine.Rect&,System.Int32,System.Boolean,OrvelEngine.GUIContent,System.IntPtr)");
// Unlike the label, button and toggle calls, this one takes the style as an object and not as its
// native record, and the skin goes along with it.
SCRIPT_CALL_SLOT ScriptCall<Rect(int32_t, Rect*, ObjectPtr, ObjectPtr, ObjectPtr, ObjectPtr, bool)> s_DoWindow(
    "OrvelEngine.GUI::INTERNAL_CALL_DoWindow(System.Int32,OrvelEngine.Rect&,OrvelEngine.GUI/WindowFunction,OrvelEngine.GUIContent,"
    "OrvelEngine.GUIStyle,OrvelEngine.GUISkin,System.Boolean)");

SCRIPT_CALL_SLOT ScriptCall<int32_t(int32_t, int32_t)> s_GetControlID("OrvelEngine.GUIUtility::GetControlID(System.Int32,OrvelEngine.FocusType)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(int32_t, int32_t, Rect*)> s_GetNextControlID2(
    "OrvelEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,OrvelEngine.FocusType,OrvelEngine.Rect&)");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_GetHotControl("OrvelEngine.GUIUtility::Internal_GetHotControl()");
SCRIPT_CALL_SLOT ScriptCall<void(int32_t)> s_SetHotControl("OrvelEngine.GUIUtility::Internal_SetHotControl(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_GetKeyboardControl("OrvelEngine.GUIUtility::get_keyboardControl()");
SCRIPT_CALL_SLOT ScriptCall<void(int32_t)> s_SetKeyboardControl("OrvelEngine.GUIUtility::set_keyboardControl(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<String*()> s_GetCopyBuffer("OrvelEngine.GUIUtility::get_systemCopyBuffer()");
SCRIPT_CALL_SLOT ScriptCall<void(String*)> s_SetCopyBuffer("OrvelEngine.GUIUtility::set_systemCopyBuffer(System.String)");
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr(int32_t)> s_GetDefaultSkin("OrvelEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void()> s_ExitGUI("OrvelEngine.GUIUtility::Internal_ExitGUI()");
SCRIPT_CALL_SLOT ScriptCall<int32_t()> s_GetGUIDepth("OrvelEngine.GUIUtility::Internal_GetGUIDepth()");
SCRIPT_CALL_SLOT ScriptCall<void(bool)> s_SetMouseUsed("OrvelEngine.GUIUtility::set_mouseUsed(System.Boolean)");

SCRIPT_CALL_SLOT ScriptCall<void(Rect*, Vector2*, Vector2*, bool)> s_PushClip(
    "OrvelEngine.GUIClip::INTERNAL_CALL_Push(OrvelEngine.Rect&,OrvelEngine.Vector2&,OrvelEngine.Vector2&,System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void()> s_PopClip("OrvelEngine.GUIClip::Pop()");
} // namespace GUICalls

namespace
{
// The current event; a pass without one raises the null-reference exception.
Ref<Event> CurrentEvent()
{
    Ref<Event> current = Event::get_current();
    if (current.Get() == nullptr)
        Durnex::ThrowNullReferenceException("There is no current GUI event.");
    return current;
}

// Many callers drop the result and use this as a null check, so that a missing style raises a
// script exception before the style is dereferenced.
void* StyleRecord(const Ref<GUIStyle>& style)
{
    if (style.Get() == nullptr)
        Durnex::ThrowNullReferenceException("The style is null.");
    return style->m_Ptr;
}

// The hint of a control kind: the string hash of its name.
int32_t HintOf(const char* name)
{
    // Makes a script string at each call, so cctor does this once per control kind and keeps the
    // numbers in the hint statics.
    return Durnex::NewString(name)->GetHashCode();
}

Ref<GUISkin> SkinOrNull(System::Object* object)
{
    return Durnex::Cast<GUISkin>(Ref<System::Object>(object));
}
} // namespace

// ---- GUIStateStore ----------------------------------------------------------

Ref<GUIStateStore::Table> GUIStateStore::s_StateCache;

// The table is built on first use, and again if the reference has been cleared. After that each
// control starts with a new state object.
GUIStateStore::Table& GUIStateStore::Store()
{
    if (s_StateCache.Get() == nullptr)
        s_StateCache = Durnex::New<Table>();
    return *s_StateCache;
}

// ---- GUIUtility -------------------------------------------------------------

int32_t GUIUtility::s_SkinMode = 0;
// Kept from BeginGUI so that EndGUI can select the same layout state again.
int32_t GUIUtility::s_OriginalID = 0;

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus) { return GUICalls::s_GetControlID(hint, focus); }

int32_t GUIUtility::GetControlIDForRect(int32_t hint, int32_t focus, Rect position)
{
    return GUICalls::s_GetNextControlID2(hint, focus, &position);
}

int32_t GUIUtility::GetControlIDOfKind(int32_t focus) { return GetControlID(0, focus); }
int32_t GUIUtility::GetHotControl() { return GUICalls::s_GetHotControl(); }
void GUIUtility::SetHotControl(int32_t id) { GUICalls::s_SetHotControl(id); }
int32_t GUIUtility::get_keyboardControl() { return GUICalls::s_GetKeyboardControl(); }
void GUIUtility::set_keyboardControl(int32_t id) { GUICalls::s_SetKeyboardControl(id); }
Ref<String> GUIUtility::get_systemCopyBuffer() { return GUICalls::s_GetCopyBuffer(); }
void GUIUtility::set_systemCopyBuffer(Ref<String> text) { GUICalls::s_SetCopyBuffer(text.Get()); }
void GUIUtility::set_mouseUsed(bool used) { GUICalls::s_SetMouseUsed(used); }
int32_t GUIUtility::Internal_GetGUIDepth() { return GUICalls::s_GetGUIDepth(); }
void GUIUtility::Internal_ExitGUI() { GUICalls::s_ExitGUI(); }

Ref<GUISkin> GUIUtility::GetDefaultSkin()
{
    // The mode is the one given to the latest BeginGUI, or 0 before the first.
    return SkinOrNull(GUICalls::s_GetDefaultSkin(s_SkinMode));
}

void GUIUtility::RequireOnGUI()
{
    // The depth is the engine's count. A depth of 1 or more passes, and 0 raises the argument
    // exception.
    if (Internal_GetGUIDepth() <= 0)
        Durnex::ThrowArgumentException("GUI functions can only be called from inside OnGUI.");
}

// The id alone is the key, and the class must match exactly: a subclass does not count. If id 7
// holds a TextEditState and a ScrollViewRecord is asked for, a new record is made and takes the
// place of the old state under 7.
Ref<System::Object> GUIUtility::StateObjectFor(Ref<System::Type> type, int32_t id)
{
    Durnex::Class* klass = Durnex::ClassFromTypeObject(type.Get());
    if (klass == nullptr)
        Durnex::ThrowArgumentNullException("type");
    GUIStateStore::Table& store = GUIStateStore::Store();
    Ref<System::Object> state;
    if (store.TryGetValue(id, state) && state.Get() != nullptr && Durnex::ObjectClass(state.Get()) == klass)
        return state;
    System::Object* made = Durnex::NewObject(klass);
    if (made == nullptr)
        Durnex::ThrowInvalidOperationException("The state class cannot be made.");
    Ref<System::Object> fresh(made);
    // The constructor's exception comes back through this pointer. It is raised before the object
    // is stored, so a half-built state is not kept under the id and the next call tries again.
    System::Object* raised = nullptr;
    Durnex::RunDefaultConstructor(made, &raised);
    if (raised != nullptr)
        Durnex::Raise(static_cast<System::Exception*>(raised));
    store.set_Item(id, fresh);
    return fresh;
}

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceId, int32_t useLayout)
{
    s_SkinMode = skinMode;
    s_OriginalID = instanceId;
    // A pass that raised between a scroll view's open and close left its
    // record behind; each pass starts with none open.
    GUI::cctor();
    // The cctor call comes first because it makes this stack on the first pass and after a runtime
    // stop.
    GUI::scrollViewRecords->Clear();
    // Null asks for the default skin, which is picked by s_SkinMode, so the mode has to be set
    // before this. The setter also raises at GUI depth 0, so the engine must have entered the GUI
    // before it calls BeginGUI.
    GUI::set_activeSkin(nullptr);
    if (useLayout != 0)
    {
        // The layout state is selected first and then begun, both under the id that EndGUI selects
        // again at the end.
        GUILayoutUtility::SelectLayoutState(instanceId, false);
        GUILayoutUtility::BeginLayout(instanceId);
    }
    // Cleared last, so that a true value seen later in the pass comes from a control and not from
    // the setup.
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutKind)
{
    try
    {
        // The collected layout is worked out on the layout event alone. Kind 1 runs the plain
        // layout and kind 2 the screen layout; any other kind, such as 0, runs none.
        if (CurrentEvent()->get_type() == EventType::Layout)
        {
            if (layoutKind == 1)
                GUILayoutUtility::RunLayout();
            else if (layoutKind == 2)
                GUILayoutUtility::RunScreenLayout();
        }
        // A window call selects the layout state of the window, so the state of the pass itself is
        // selected again before leaving.
        GUILayoutUtility::SelectLayoutState(s_OriginalID, false);
        GUIContent::ForgetTemporaries();
    }
    catch (const DurnexExceptionWrapper&)
    {
        // The native GUI is never left half ended.
        Internal_ExitGUI();
        // The same exception goes on to the caller once the native GUI has been left.
        throw;
    }
    // Not reached after an exception, since the catch block rethrows. Each of the two paths
    // therefore calls the exit once.
    Internal_ExitGUI();
}

// Tells whether the exception is the one used to leave a GUI pass early. It may be the exception
// itself or its direct inner exception; deeper levels are not searched and the class must match
// exactly. On true the native GUI has been left here. On false nothing was done, and the exception
// is still the caller's to handle.
bool GUIUtility::EndGUIFromException(Ref<System::Exception> exception)
{
    if (exception.Get() == nullptr)
        return false;
    Durnex::Class* exitClass = Durnex::ClassOf<GUIExitException>();
    Ref<System::Exception> inner = exception->get_InnerException();
    const bool exits = Durnex::ObjectClass(exception.Get()) == exitClass ||
                       (inner.Get() != nullptr && Durnex::ObjectClass(inner.Get()) == exitClass);
    if (!exits)
        return false;
    Internal_ExitGUI();
    return true;
}

// ---- GUIClip ----------------------------------------------------------------

void GUIClip::Push(Rect position, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    GUICalls::s_PushClip(&position, &scrollOffset, &renderOffset, resetOffset);
}

// CloseScrollView uses this to take off the clip that OpenScrollView pushed. Pushes and pops have
// to pair up, or the controls that follow are placed in the wrong clip.
void GUIClip::Pop() { GUICalls::s_PopClip(); }

// ---- GUI --------------------------------------------------------------------

float GUI::stepSize = 10.0F;
// The scroller whose step button took the latest step, or 0 for none. StepTaken compares it with
// its own id to tell a new press from a held button.
int32_t GUI::repeatScrollerId = 0;
// The text field that last opened the screen keyboard, or -1 for none.
int32_t GUI::touchTextFieldId = -1;
Ref<GUISkin> GUI::s_Skin;
int32_t GUI::boxHint = 0;
int32_t GUI::holdButtonHint = 0;
int32_t GUI::toggleHint = 0;
int32_t GUI::sliderHint = 0;
int32_t GUI::groupHint = 0;
int32_t GUI::scrollViewHint = 0;
// The scroll views open at the moment, the innermost on top. Entries are the same objects that
// GUIStateStore keeps by id.
Ref<ObjectStack> GUI::scrollViewRecords;
// The earliest time at which a held step button steps again.
System::DateTime GUI::nextRepeatTime{};
int32_t GUI::troughSide = 0;
Ref<Durnex::Array<Ref<ScrollbarParts>>> GUI::scrollbarParts;
// The slot of scrollbarParts that the next complete lookup is written to.
int32_t GUI::nextScrollbarParts = 0;
// A plain native flag that is not registered as a script field. It can stay true when the
// reference statics have been cleared, which is why cctor tests the stack as well.
bool GUI::s_StaticsMade = false;

// Besides being the registered static constructor, this is called by hand at the head of many
// controls, so a repeated call must stay cheap: one flag and one pointer are tested. The stack
// stands in for all the reference statics in that test.
void GUI::cctor()
{
    // A stop of the runtime clears the reference statics: the next run
    // builds the state anew.
    if (s_StaticsMade && scrollViewRecords.Get() != nullptr)
        return;
    s_StaticsMade = true;
    stepSize = 10.0F;
    repeatScrollerId = 0;
    touchTextFieldId = -1;
    s_Skin = nullptr;
    // Controls pass these numbers along when they ask for an id. A control that read its hint
    // before this point would ask with 0.
    boxHint = HintOf("Box");
    holdButtonHint = HintOf("HoldButton");
    toggleHint = HintOf("Toggle");
    sliderHint = HintOf("Slider");
    groupHint = HintOf("Group");
    scrollViewHint = HintOf("ScrollView");
    scrollViewRecords = Durnex::New<ObjectStack>();
    nextRepeatTime = System::DateTime::get_Now();
    troughSide = 0;
    // Sixteen sets of scrollbar parts are kept. PartsOf searches them one after another, so a
    // larger number also makes each miss slower.
    constexpr int32_t kKeptScrollbarParts = 16;
    scrollbarParts = Durnex::Array<Ref<ScrollbarParts>>::New(kKeptScrollbarParts);
    nextScrollbarParts = 0;
}

Ref<GUISkin> GUI::get_activeSkin()
{
    GUIUtility::RequireOnGUI();
    return s_Skin;
}

void GUI::set_activeSkin(Ref<GUISkin> skin)
{
    GUIUtility::RequireOnGUI();
    // Building the statics sets s_Skin to null, so this has to come before the assignment below
    // and not after it.
    cctor();
    // The test is the engine object's own conversion to bool, so the null that BeginGUI passes
    // ends up as the default skin.
    if (!Object::op_Implicit(Ref<Object>(skin.Get())))
        skin = GUIUtility::GetDefaultSkin();
    s_Skin = skin;
    // The default skin can be missing too. Then s_Skin stays null, and the text forms of button
    // and window raise when they need a style from it.
    if (skin.Get() != nullptr)
        skin->MakeCurrent();
}

void GUI::set_backgroundColor(Color color) { GUICalls::s_SetBackgroundColor(&color); }
void GUI::set_contentColor(Color color) { GUICalls::s_SetContentColor(&color); }
bool GUI::get_changed() { return GUICalls::s_GetChanged(); }
void GUI::set_changed(bool changed) { GUICalls::s_SetChanged(changed); }
bool GUI::get_usePageScrollbars() { return GUICalls::s_GetUsePageScrollbars(); }
void GUI::InternalRepaintEditorWindow() { GUICalls::s_RepaintEditorWindow(); }

void GUI::DrawLabel(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    DoLabel(position, content, StyleRecord(style));
}

void GUI::DoLabel(Rect& position, Ref<GUIContent> content, void* style)
{
    GUICalls::s_DoLabel(&position, content.Get(), style);
}

void GUI::DrawBox(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::RequireOnGUI();
    cctor();
    // The id is taken on every event, before the repaint test, so that the controls after this one
    // get the same ids whatever the event is.
    const int32_t id = GUIUtility::GetControlID(boxHint, 2);
    if (CurrentEvent()->get_type() != EventType::Repaint)
        return;
    // A null style is noticed at a repaint only, as the other events have returned by now.
    StyleRecord(style);
    style->Draw(position, content, id);
}

bool GUI::ButtonWithText(Rect position, Ref<String> text)
{
    // The skin field itself: no depth check here.
    if (s_Skin.Get() == nullptr)
        Durnex::ThrowNullReferenceException("There is no current GUI skin.");
    return DoButton(position, GUIContent::ScratchText(text), StyleRecord(s_Skin->m_button));
}

bool GUI::ButtonWithContent(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    return DoButton(position, content, StyleRecord(style));
}

bool GUI::DoButton(Rect& position, Ref<GUIContent> content, void* style)
{
    return GUICalls::s_DoButton(&position, content.Get(), style);
}

namespace
{
// The controls' bodies take their rects from memory: a rect handed over in
// registers and stored back in halves stalls the load that reads it whole.
int32_t ControlIDForRect(int32_t hint, int32_t focus, const Rect& position)
{
    // Read by the engine, never written.
    return GUICalls::s_GetNextControlID2(hint, focus, const_cast<Rect*>(&position));
}

// What a hold button reads of the current event: the pointer and, at a
// repaint, the hot control; each read when asked.
class EventReads
{
public:
    // Only a reference to the caller's Ref is kept, so that variable has to outlive the reader.
    // HoldButtonAt holds it in a local for this reason.
    explicit EventReads(const Ref<Event>& current) : m_Current(current) {}
    const Ref<Event>& Current() const { return m_Current; }
    Vector2 Mouse() { return m_Current->get_mousePosition(); }
    // Asks the engine each time. StepButtonReads offers the same member names but keeps the
    // answers, and the template below takes either of them.
    int32_t HotAtRepaint() { return GUIUtility::GetHotControl(); }

private:
    const Ref<Event>& m_Current;
};

// The hold button's body for its id under the current event, whose type
// as the id sees it is `type`.
template<class Reads>
bool HoldButtonWith(const Rect& position, const Ref<GUIContent>& content, const Ref<GUIStyle>& style, int32_t id, Reads& reads,
                    EventType type)
{
    // The result is true at each repaint while the button is held with the pointer on it, and once
    // more at a release over it. The press itself gives false: it only makes this button the hot
    // control.
    switch (type)
    {
        case EventType::MouseDown:
            if (position.ContainsPoint(reads.Mouse()))
            {
                // Being the hot control ties the coming release to this button, even if the
                // pointer has left it by then. Use keeps later controls from reacting to the same
                // press.
                GUIUtility::SetHotControl(id);
                reads.Current()->Use();
            }
            return false;
        case EventType::MouseUp:
            // A release belongs to the control that took the press, so one meant for another
            // control is left unused.
            if (GUIUtility::GetHotControl() != id)
                return false;
            // Given back before the pointer is tested: a release outside the rect also ends the
            // hold, but returns false.
            GUIUtility::SetHotControl(0);
            reads.Current()->Use();
            return position.ContainsPoint(reads.Mouse());
        case EventType::Repaint:
            StyleRecord(style);
            style->Draw(position, content, id);
            // The hot control is tested first, so the pointer is read only for the button that is
            // being held.
            return reads.HotAtRepaint() == id && position.ContainsPoint(reads.Mouse());
        default:
            return false;
    }
}

bool HoldButtonAt(const Rect& position, const Ref<GUIContent>& content, const Ref<GUIStyle>& style, int32_t focus)
{
    GUIUtility::RequireOnGUI();
    GUI::cctor();
    const int32_t id = ControlIDForRect(GUI::holdButtonHint, focus, position);
    Ref<Event> current = CurrentEvent();
    EventReads reads(current);
    // The type is read for this id and not for the event as a whole. An event that is filtered
    // away from this control arrives as Ignore and falls into the default case.
    return HoldButtonWith(position, content, style, id, reads, current->GetTypeForControl(id));
}
} // namespace

bool GUI::RunHoldButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focus)
{
    return HoldButtonAt(position, content, style, focus);
}

bool GUI::ToggleSwitch(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    cctor();
    const int32_t id = GUIUtility::GetControlIDForRect(toggleHint, 0, position);
    return DoToggle(position, id, value, content, StyleRecord(style));
}

bool GUI::DoToggle(Rect& position, int32_t id, bool value, Ref<GUIContent> content, void* style)
{
    return GUICalls::s_DoToggle(&position, id, value, content.Get(), style);
}

void GUI::PushGroup(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::RequireOnGUI();
    cctor();
    const int32_t id = GUIUtility::GetControlID(groupHint, 2);
    // The none objects are compared by identity, so an empty content or style of the caller's own
    // still counts as something to draw. With both none the group is a bare clip.
    if (content.Get() != GUIContent::get_none().Get() || style.Get() != GUIStyle::get_none().Get())
    {
        // At a repaint the group draws itself. On other events it reports the mouse as used when
        // the pointer lies over it, but it does not use up the event, so the controls inside can
        // still react.
        Ref<Event> current = CurrentEvent();
        if (current->get_type() == EventType::Repaint)
        {
            StyleRecord(style);
            style->Draw(position, content, id);
        }
        else if (position.ContainsPoint(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed on every event, with or without a visible group, and in force until a matching pop.
    GUIClip::Push(position, Vector2{0.0F, 0.0F}, Vector2{0.0F, 0.0F}, false);
}

Rect GUI::WindowWithText(int32_t id, Rect clientRect, Ref<GuiWindowCallback> function, Ref<String> text)
{
    // The getter also makes the OnGUI check, which DoWindow leaves to its callers.
    Ref<GUISkin> skin = get_activeSkin();
    if (skin.Get() == nullptr)
        Durnex::ThrowNullReferenceException("There is no current GUI skin.");
    return DoWindow(id, clientRect, function, GUIContent::ScratchText(text), skin->m_window, skin, true);
}

Rect GUI::WindowWithContent(int32_t id, Rect clientRect, Ref<GuiWindowCallback> function, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    return DoWindow(id, clientRect, function, content, style, get_activeSkin(), true);
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, Ref<GuiWindowCallback> function, Ref<GUIContent> title, Ref<GUIStyle> style,
                   Ref<GUISkin> skin, bool forceRectOnLayout)
{
    // The function is only handed over here. CallWindowDelegate is where a window function is
    // invoked.
    return GUICalls::s_DoWindow(id, &clientRect, function.Get(), title.Get(), style.Get(), skin.Get(), forceRectOnLayout);
}

void GUI::CallWindowDelegate(Ref<GuiWindowCallback> function, int32_t id, Ref<GUISkin> skin, int32_t forceRect, float width,
                             float height, Ref<GUIStyle> style)
{
    // The window has a layout state of its own under its id. BeginGUI and EndGUI pass false for
    // the state of the pass itself.
    GUILayoutUtility::SelectLayoutState(id, true);
    Ref<GUISkin> remembered = get_activeSkin();
    // Read once, before the window's function runs. The function may use up the event and so
    // change its type, and a layout begun below would then never be run.
    const bool layout = CurrentEvent()->get_type() == EventType::Layout;
    if (layout)
    {
        // With forceRect at 0 the rules stay null and nothing fixes the size. Otherwise two rules
        // pin it, for example to a width of 200 and a height of 100.
        Ref<LayoutRuleArray> rules;
        if (forceRect != 0)
        {
            rules = LayoutRuleArray::New(2);
            (*rules)[0] = GUILayoutControls::ExactWidth(width);
            (*rules)[1] = GUILayoutControls::ExactHeight(height);
        }
        GUILayoutUtility::BeginWindowLayout(id, style, rules);
    }
    // A null skin is allowed here: the setter turns it into the default skin.
    set_activeSkin(skin);
    if (function.Get() == nullptr)
        Durnex::ThrowNullReferenceException("The window has no function.");
    function->Invoke(id);
    if (layout)
        GUILayoutUtility::RunLayout();
    // Puts back the skin that was active before the window, for the controls that follow it.
    set_activeSkin(remembered);
}

// ---- Text field -------------------------------------------------------------

namespace
{
Ref<String> ContentText(const Ref<GUIContent>& content)
{
    if (content.Get() == nullptr)
        Durnex::ThrowNullReferenceException("The text field has no content.");
    return content->m_Text;
}

// The text cut to the maximum length (none when negative).
Ref<String> CutToLength(Ref<String> text, int32_t maxLength)
{
    // With a limit of 5, "abcdefg" becomes "abcde". A limit of 0 leaves an empty text. A null
    // text, or one within the limit, comes back as the same object.
    if (maxLength >= 0 && text.Get() != nullptr && text->get_Length() > maxLength)
        return text->Substring(0, maxLength);
    return text;
}
} // namespace

// The result comes back through the content object: the cut text is written into it here, and the
// text typed on the screen keyboard in TextFieldTouchEvents. A caller reads content after the
// call.
void GUI::RunTextField(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength, Ref<GUIStyle> style,
                       Ref<String> secureText, char16_t maskChar)
{
    // The right side of an assignment is evaluated first, so a null content raises in ContentText
    // before the left side dereferences it.
    content->m_Text = CutToLength(ContentText(content), maxLength);
    GUIUtility::RequireOnGUI();
    cctor();
    // The state object lives on between events, so the caller's text, rect, style and line mode
    // are copied into it each time before it is used.
    Ref<TextEditState> state = GUIUtility::StateObjectFor<TextEditState>(id);
    state->content->m_Text = ContentText(content);
    state->rect = position;
    state->style = style;
    state->multiline = multiline;
    state->controlId = id;
    state->SyncFocus();
    // Only the field with the keyboard focus is concerned. The layout event is left out, since
    // with automatic layout the rects are not settled until it ends.
    if (GUIUtility::get_keyboardControl() == id && CurrentEvent()->get_type() != EventType::Layout)
        state->RevealIfNeeded();
    TextFieldTouchEvents(position, id, content, multiline, maxLength, style, secureText, maskChar, state);
}

// Two events matter here. A press inside the rect opens the screen keyboard, and each repaint
// takes over what has been typed so far. The keyboard's text is polled and does not arrive as key
// events, so content changes at repaints.
void GUI::TextFieldTouchEvents(Rect position, int32_t id, Ref<GUIContent> content, bool multiline, int32_t maxLength,
                               Ref<GUIStyle> style, Ref<String> secureText, char16_t maskChar, Ref<TextEditState> state)
{
    Ref<Event> current = CurrentEvent();
    switch (current->get_type())
    {
        case EventType::MouseDown:
        {
            if (!position.ContainsPoint(current->get_mousePosition()))
                return;
            // The field keeps the hot control: nothing here gives it back.
            GUIUtility::SetHotControl(id);
            if (touchTextFieldId != -1 && touchTextFieldId != id)
            {
                // The other field stops reading its keyboard; the keyboard
                // itself stays up until this field opens its own.
                GUIUtility::StateObjectFor<TextEditState>(touchTextFieldId)->screenKeyboard = nullptr;
            }
            touchTextFieldId = id;
            if (GUIUtility::get_keyboardControl() != id)
                GUIUtility::set_keyboardControl(id);
            // A non-null secureText is what makes a field secure, whatever its length. The
            // keyboard then starts from that text and not from the content.
            const bool secure = secureText.Get() != nullptr;
            state->screenKeyboard = TouchScreenKeyboard::CreateAndShow(secure ? secureText : ContentText(content),
                                                                       TouchScreenKeyboardType::Default, true, multiline, secure);
            // Used last, once the field has taken the press, so that later controls do not react
            // to it.
            current->Use();
            return;
        }
        case EventType::Repaint:
        {
            if (state->screenKeyboard.Get() != nullptr)
            {
                // The keyboard is not told the limit when it is opened, so its text has to be cut
                // again at each read.
                content->m_Text = CutToLength(state->screenKeyboard->get_text(), maxLength);
                // The last text was taken just above, before the reference is dropped. The change
                // is reported once, when the keyboard is done, and not for each letter.
                if (state->screenKeyboard->get_done())
                {
                    state->screenKeyboard = nullptr;
                    set_changed(true);
                }
            }
            // The real text is remembered because the mask is put into content for the draw alone.
            // Without putting it back afterwards, the caller would receive the mask characters as
            // its value.
            Ref<String> shown = ContentText(content);
            if (secureText.Get() != nullptr)
                content->m_Text = MaskedText(shown, maskChar);
            StyleRecord(style);
            style->Draw(position, content, id, false);
            content->m_Text = shown;
            return;
        }
        default:
            return;
    }
}

Ref<String> GUI::MaskedText(Ref<String> text, char16_t maskChar)
{
    const EventType type = CurrentEvent()->get_type();
    // On other events nothing is masked and the text comes back unchanged, a null text included.
    if (type != EventType::Repaint && type != EventType::MouseDown)
        return text;
    const int32_t length = text.Get() != nullptr ? text->get_Length() : 0;
    // One mask character stands for each UTF-16 unit: "abcd" with '*' gives "****". A null text
    // gives an empty string here.
    std::u16string masked(static_cast<size_t>(length), maskChar);
    return Durnex::NewStringUtf16(masked.data(), length);
}

// ---- Sliders and scrollbars -------------------------------------------------

namespace
{
// Both are in milliseconds: 250 from the first step to the second, then 30 between steps, which is
// at most about 33 steps a second.
constexpr double kStepFirstRepeat = 250.0;
constexpr double kStepRepeat = 30.0;

float StyleFixedWidth(const Ref<GUIStyle>& style)
{
    StyleRecord(style);
    return style->get_fixedWidth();
}

float StyleFixedHeight(const Ref<GUIStyle>& style)
{
    StyleRecord(style);
    return style->get_fixedHeight();
}

// The same clamp as the slider's: low below it, high above it.
float ClampInto(float v, float low, float high)
{
    if (v < low)
        return low;
    if (v > high)
        return high;
    return v;
}

// The current skin's style named by the style's name and the suffix; the
// skin's error style (with a warning) when there is none.
Ref<GUIStyle> PartStyle(const Ref<String>& name, const char* suffix)
{
    return GUIStyle::FromStyleName(String::Concat(name.Get(), Durnex::NewString(suffix).Get()));
}

// The thumb and the two buttons of a scrollbar style. Found by name at most
// once while the skin and the names stay; a lookup that fails is made (and
// warned about) every time.
Ref<ScrollbarParts> PartsOf(const Ref<GUIStyle>& style, bool horizontal)
{
    StyleRecord(style);
    // The scrollbars come here before ScrollbarCore makes its own cctor call, so the array has to
    // be made here first.
    GUI::cctor();
    Durnex::Array<Ref<ScrollbarParts>>& kept = *GUI::scrollbarParts;
    // A destroyed current skin is looked up every time: the lookup reports it.
    GUISkin* skin = GUISkin::s_Current.Get();
    // The engine's equality counts a destroyed object as null although the pointer is not. A null
    // skin then matches no kept entry in the loop and also keeps the new result from being stored.
    if (skin != nullptr && OrvelEngine::Object::op_Equality(Ref<OrvelEngine::Object>(skin), nullptr))
        skin = nullptr;
    for (int32_t i = 0; i < kept.Length(); ++i)
    {
        ScrollbarParts* parts = kept[i].Get();
        // An entry counts only while the style, direction, skin, the skin's style table and the
        // count of name changes are all the same. Renaming a style or exchanging the table makes
        // older entries miss; they stay in the array until they are overwritten.
        if (parts != nullptr && parts->style.Get() == style.Get() && parts->horizontal == horizontal && parts->skin.Get() == skin &&
            skin != nullptr && parts->table.Get() == skin->m_Styles.Get() && parts->nameChanges == GUIStyle::s_NameChanges)
            return kept[i];
    }
    Ref<String> name = style->get_name();
    Ref<ScrollbarParts> found = Durnex::New<ScrollbarParts>();
    found->style = style;
    found->horizontal = horizontal;
    found->thumb = PartStyle(name, GUISkin::kThumbSuffix);
    found->lower = PartStyle(name, horizontal ? GUISkin::kLeftButtonSuffix : GUISkin::kUpButtonSuffix);
    found->upper = PartStyle(name, horizontal ? GUISkin::kRightButtonSuffix : GUISkin::kDownButtonSuffix);
    Ref<GUIStyle> error = GUISkin::get_error();
    // A name that is not found yields the skin's error style, so a part being that very object
    // means that the set is incomplete.
    const bool complete = found->thumb.Get() != error.Get() && found->lower.Get() != error.Get() && found->upper.Get() != error.Get();
    if (complete && skin != nullptr)
    {
        found->skin = Ref<GUISkin>(skin);
        found->table = skin->m_Styles;
        found->nameChanges = GUIStyle::s_NameChanges;
        // The slots are filled in turn. After slot 15 comes (15 + 1) % 16 = 0, so the oldest entry
        // is the one replaced.
        kept[GUI::nextScrollbarParts] = found;
        GUI::nextScrollbarParts = (GUI::nextScrollbarParts + 1) % kept.Length();
    }
    return found;
}
} // namespace

float GUI::SliderAcross(Rect position, float value, float leftValue, float rightValue, Ref<GUIStyle> slider, Ref<GUIStyle> thumb)
{
    cctor();
    const int32_t id = GUIUtility::GetControlIDForRect(sliderHint, 0, position);
    // The 0 is the size, the part of the range that a scrollbar's thumb covers. A plain slider
    // marks a single point.
    return SliderCore(position, value, 0.0F, leftValue, rightValue, slider, thumb, true, id);
}

namespace
{
// The step timing after a step button's press: one step at once, then
// after the first delay, then at every repeat.
bool StepTaken(int32_t scrollerId, const Ref<Event>& current)
{
    // Read before it is replaced, since a different id is what marks a new press. If the first
    // call comes at 0 ms it steps at once, and further calls step from 250 ms on, then from 280
    // and 310 if they come often enough.
    const int32_t previous = GUI::repeatScrollerId;
    GUI::repeatScrollerId = scrollerId;
    bool step = false;
    const System::DateTime now = System::DateTime::get_Now();
    if (previous != scrollerId)
    {
        GUI::nextRepeatTime = now.AddMilliseconds(kStepFirstRepeat);
        step = true;
    }
    else if (System::DateTime::op_GreaterThanOrEqual(now, GUI::nextRepeatTime))
    {
        // Counted from now and not from the time that was due, so a late call makes one step and
        // does not catch up on those missed.
        GUI::nextRepeatTime = now.AddMilliseconds(kStepRepeat);
        step = true;
    }
    // A pointer at rest sends no new events, so each repaint of a held button asks for the next
    // one. Without this the repeats would stop until the pointer moved.
    if (current->get_type() == EventType::Repaint)
        GUI::InternalRepaintEditorWindow();
    return step;
}

// The stand-alone form: HoldButtonAt makes the OnGUI check and reads the event for it.
// ScrollbarStepButton is the form for a caller that has done both.
bool StepButtonAt(int32_t scrollerId, const Rect& position, const Ref<GUIStyle>& style)
{
    if (!HoldButtonAt(position, GUIContent::get_none(), style, 2))
        return false;
    return StepTaken(scrollerId, CurrentEvent());
}

// The event types that every control sees as they are, whatever its id,
// the hot control and the enabled flag: a control that knows one of them
// needs no filtered read for each of its parts.
bool SeenAlikeByEveryControl(EventType type)
{
    return type == EventType::Repaint || type == EventType::Layout || type == EventType::Used;
}

// What a scrollbar's two step buttons read of the current event, each at
// most once for both: the pointer, which stays for the whole event, and at
// a repaint the hot control, which neither button changes while drawing.
// The event's type comes from the scrollbar's slider when every control
// sees that type alike; otherwise each button reads its own.
class StepButtonReads
{
public:
    StepButtonReads(const Ref<Event>& current, EventType seen) : m_Current(current), m_Seen(seen) {}
    const Ref<Event>& Current() const { return m_Current; }

    // For a type that can be filtered, the event is asked again for each button. A press that the
    // slider has just used up therefore reaches the buttons as Used, although m_Seen still says
    // MouseDown.
    EventType TypeFor(int32_t id) { return SeenAlikeByEveryControl(m_Seen) ? m_Seen : m_Current->GetTypeForControl(id); }

    Vector2 Mouse()
    {
        if (!m_HasMouse)
        {
            m_Mouse = m_Current->get_mousePosition();
            m_HasMouse = true;
        }
        return m_Mouse;
    }

    int32_t HotAtRepaint()
    {
        if (!m_HasHot)
        {
            m_Hot = GUIUtility::GetHotControl();
            m_HasHot = true;
        }
        return m_Hot;
    }

private:
    const Ref<Event>& m_Current;
    EventType m_Seen;
    bool m_HasMouse = false;
    bool m_HasHot = false;
    Vector2 m_Mouse{0.0F, 0.0F};
    int32_t m_Hot = 0;
};

// A scrollbar's step button: the scrollbar made the checks and holds the
// current event.
bool ScrollbarStepButton(int32_t scrollerId, const Rect& position, const Ref<GUIStyle>& style, StepButtonReads& reads)
{
    // Taken before the event is looked at, so that the button uses up its id on each event.
    // SkipBarIds counts on one id per button.
    const int32_t id = ControlIDForRect(GUI::holdButtonHint, 2, position);
    if (!HoldButtonWith(position, GUIContent::get_none(), style, id, reads, reads.TypeFor(id)))
        return false;
    return StepTaken(scrollerId, reads.Current());
}
} // namespace

float GUI::SliderCore(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider, Ref<GUIStyle> thumb,
                      bool horizontal, int32_t id)
{
    GUIUtility::RequireOnGUI();
    SliderInput input{position, value, size, start, end, slider, thumb, horizontal, id};
    return input.Handle();
}

float GUI::ScrollbarAcross(Rect position, float value, float size, float leftValue, float rightValue, Ref<GUIStyle> style)
{
    Ref<ScrollbarParts> parts = PartsOf(style, true);
    return ScrollbarCore(position, value, size, leftValue, rightValue, style, parts->thumb, parts->lower, parts->upper, true);
}

float GUI::ScrollbarDown(Rect position, float value, float size, float topValue, float bottomValue, Ref<GUIStyle> style)
{
    Ref<ScrollbarParts> parts = PartsOf(style, false);
    return ScrollbarCore(position, value, size, topValue, bottomValue, style, parts->thumb, parts->lower, parts->upper, false);
}

float GUI::ScrollbarCore(Rect position, float value, float size, float leftValue, float rightValue, Ref<GUIStyle> style,
                         Ref<GUIStyle> thumbStyle, Ref<GUIStyle> leftButton, Ref<GUIStyle> rightButton, bool horizontal)
{
    GUIUtility::RequireOnGUI();
    cctor();
    // This is the slider's id, and both step buttons also pass it to StepTaken as the scroller
    // they belong to.
    const int32_t id = ControlIDForRect(sliderHint, 2, position);
    Rect track, lower, upper;
    if (horizontal)
    {
        const float leftWidth = StyleFixedWidth(leftButton);
        const float rightWidth = StyleFixedWidth(rightButton);
        // The buttons take their fixed widths from the two ends and the track gets the rest. A bar
        // at x 0, 200 wide with two 15-wide buttons, has a track from 15 to 185 and the upper
        // button from 185 to 200. The vertical case does the same with heights.
        track = Rect{position.x + leftWidth, position.y, position.width - leftWidth - rightWidth, position.height};
        lower = Rect{position.x, position.y, leftWidth, position.height};
        upper = Rect{position.get_maxX() - rightWidth, position.y, rightWidth, position.height};
    }
    else
    {
        const float upHeight = StyleFixedHeight(leftButton);
        const float downHeight = StyleFixedHeight(rightButton);
        track = Rect{position.x, position.y + upHeight, position.width, position.height - upHeight - downHeight};
        lower = Rect{position.x, position.y, position.width, upHeight};
        upper = Rect{position.x, position.get_maxY() - downHeight, position.width, downHeight};
    }
    // The filters only ever turn a type into Ignore, and they pass a
    // layout, repaint or used event as it is to every control: then the
    // slider and both buttons see the type read here, and none of them
    // changes it, so one read serves all three.
    Ref<Event> current = CurrentEvent();
    const EventType type = current->get_type();
    const bool alike = SeenAlikeByEveryControl(type);
    // The slider handles the event on the track first. Its value then passes through both buttons,
    // so that one result carries whichever change was made.
    SliderInput input{track, value, size, leftValue, rightValue, style, thumbStyle, horizontal, id};
    const EventType seen = alike ? type : current->GetTypeForControl(id);
    float v = input.HandleAs(seen);
    // Read after the slider and without the filter. A release that the slider took is Used by now,
    // so the test further down is not met by it and counts only one taken by a button.
    const EventType before = alike ? seen : current->get_type();
    // A range may run backwards. From 100 down to 0 the direction is -1, so the lower button adds
    // a step of 10 and still moves the value towards leftValue.
    const float direction = leftValue < rightValue ? 1.0F : -1.0F;
    StepButtonReads reads(current, seen);
    if (ScrollbarStepButton(id, lower, leftButton, reads))
        v -= stepSize * direction;
    if (ScrollbarStepButton(id, upper, rightButton, reads))
        v += stepSize * direction;
    // A release that a step button took ends its repeats.
    if (before == EventType::MouseUp && current->get_type() == EventType::Used)
        repeatScrollerId = 0;
    // The value is the near edge of the part shown, so it may go no further than the end less the
    // size: a range of 0 to 100 with 25 shown stops at 75. The backward range below keeps the same
    // limit with its ends exchanged.
    if (leftValue < rightValue)
        return ClampInto(v, leftValue, rightValue - size);
    return ClampInto(v, rightValue, leftValue - size);
}

bool GUI::ScrollStepButton(int32_t scrollerId, Rect position, Ref<GUIStyle> style)
{
    return StepButtonAt(scrollerId, position, style);
}

// ---- Scroll views -----------------------------------------------------------

namespace
{
// Whole pixels, halves to the even neighbour.
float NearestPixel(float v) { return std::nearbyint(v); }

// The three ids a bar takes, for a bar that is not shown.
void SkipBarIds()
{
    // A bar that is shown takes the same three in this order: its slider, then its two step
    // buttons. Using them up here keeps the ids of later controls from shifting when a bar appears
    // or goes away.
    GUIUtility::GetControlID(GUI::sliderHint, 2);
    GUIUtility::GetControlID(GUI::holdButtonHint, 2);
    GUIUtility::GetControlID(GUI::holdButtonHint, 2);
}
} // namespace

Vector2 GUI::OpenScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                            Ref<GUIStyle> horizontalScrollbar, Ref<GUIStyle> verticalScrollbar, Ref<GUIStyle> background)
{
    GUIUtility::RequireOnGUI();
    cctor();
    const int32_t id = GUIUtility::GetControlID(scrollViewHint, 2);
    Ref<ScrollViewRecord> record = GUIUtility::StateObjectFor<ScrollViewRecord>(id);
    // CloseScrollView handles the wheel after the caller already has its position back. The new
    // offset waits in the record and replaces the caller's position here, at the next open, just
    // once.
    if (record->pendingApply)
    {
        scrollPosition = record->offset;
        record->pendingApply = false;
    }
    record->frameRect = position;
    record->offset = scrollPosition;
    record->contentRect = viewRect;
    // Starts at the full frame size, placed at the origin of the content. The bars that are needed
    // take their share from it below.
    record->visibleRect = Rect{viewRect.x, viewRect.y, position.width, position.height};
    // CloseScrollView finds the view through this stack. It is the stored object and not a copy,
    // so what the close writes into it is there at the next open.
    scrollViewRecords->Push(Ref<System::Object>(record.Get()));
    Rect clip = position;
    Ref<Event> current = CurrentEvent();
    const EventType type = current->get_type();
    if (type == EventType::Layout)
    {
        // No bar is drawn on a layout event, but the six ids of both bars are used up, so the
        // controls inside get the ids they have when the bars are handled.
        SkipBarIds();
        SkipBarIds();
    }
    else if (type != EventType::Used)
    {
        bool needHorizontal = alwaysShowHorizontal;
        bool needVertical = alwaysShowVertical;
        // Changes record, clip and needHorizontal by reference, and shrinks the clip at each call.
        // The tests on needHorizontal below let it run at most once. For a frame 100 high, a bar
        // of 15 and a margin of 1, the visible height is 86 and the clip height 84.
        auto takeHorizontalBar = [&] {
            StyleRecord(horizontalScrollbar);
            const float height = horizontalScrollbar->get_fixedHeight();
            const float margin = static_cast<float>(horizontalScrollbar->get_margin()->get_top());
            // The view loses the bar less its margin; the clip both.
            record->visibleRect.height = position.height - height + margin;
            clip.height -= height + margin;
            needHorizontal = true;
        };
        // The horizontal bar is settled first because it lowers the clip that the vertical test
        // looks at. In a frame of 100 by 100 whose bars take 16, content of 120 by 90 needs the
        // horizontal bar; the clip is then 84 high, and 90 needs the vertical bar too.
        if (needHorizontal || viewRect.width > clip.width)
            takeHorizontalBar();
        if (needVertical || viewRect.height > clip.height)
        {
            StyleRecord(verticalScrollbar);
            const float width = verticalScrollbar->get_fixedWidth();
            const float margin = static_cast<float>(verticalScrollbar->get_margin()->get_left());
            record->visibleRect.width = position.width - width + margin;
            clip.width -= width + margin;
            needVertical = true;
            // The narrower clip may need a horizontal bar after all; a
            // horizontal bar never brings the vertical one back in.
            if (!needHorizontal && viewRect.width > clip.width)
                takeHorizontalBar();
        }
        // Drawn before the bars, so that they come out on top of it, and after both bar decisions,
        // since it is told whether both are needed.
        if (type == EventType::Repaint && background.Get() != GUIStyle::get_none().Get())
        {
            StyleRecord(background);
            background->Draw(position, position.ContainsPoint(current->get_mousePosition()), false, needHorizontal && needVertical, false);
        }
        const bool horizontalNone = horizontalScrollbar.Get() == GUIStyle::get_none().Get();
        if (needHorizontal && !horizontalNone)
        {
            const float height = horizontalScrollbar->get_fixedHeight();
            // The bar lies along the bottom edge of the frame and is as long as the clip, so it
            // stops short of a vertical bar. The clip's width is also the size its thumb stands
            // for.
            scrollPosition.x = ScrollbarAcross(Rect{position.x, position.get_maxY() - height, clip.width, height}, scrollPosition.x,
                                               clip.width, 0.0F, viewRect.width, horizontalScrollbar);
        }
        else
        {
            SkipBarIds();
            // With the none style there is no bar, but the view can still be scrolled: 300 of
            // content in a frame of 200 allows 0 to 100. The max keeps the limit from dropping
            // below 0 for smaller content. With a real style whose bar is not needed, the position
            // goes back to 0.
            scrollPosition.x =
                horizontalNone ? ClampInto(scrollPosition.x, 0.0F, std::max(viewRect.width - position.width, 0.0F)) : 0.0F;
        }
        const bool verticalNone = verticalScrollbar.Get() == GUIStyle::get_none().Get();
        if (needVertical && !verticalNone)
        {
            const float margin = static_cast<float>(verticalScrollbar->get_margin()->get_left());
            const float width = verticalScrollbar->get_fixedWidth();
            // The margin lies between the clip and the bar, so the bar ends at the frame's edge:
            // in a frame 200 wide with a bar of 15 and a margin of 1, the clip ends at 184 and the
            // bar runs from 185 to 200.
            scrollPosition.y = ScrollbarDown(Rect{clip.get_maxX() + margin, clip.y, width, clip.height}, scrollPosition.y, clip.height,
                                             0.0F, viewRect.height, verticalScrollbar);
        }
        else
        {
            SkipBarIds();
            scrollPosition.y =
                verticalNone ? ClampInto(scrollPosition.y, 0.0F, std::max(viewRect.height - position.height, 0.0F)) : 0.0F;
        }
    }
    // The content moves against the scroll position, and its own origin is taken off as well: a
    // scroll of 30.4 with the content starting at 10 gives -40.4, rounded to -40. Only the offset
    // is rounded; the position returned keeps its fraction.
    GUIClip::Push(clip, Vector2{NearestPixel(-scrollPosition.x - viewRect.x), NearestPixel(-scrollPosition.y - viewRect.y)},
                  Vector2{0.0F, 0.0F}, false);
    // The caller has to keep this and pass it in at the next open. The record overrules it only
    // when pendingApply is set.
    return scrollPosition;
}

void GUI::CloseScrollView(bool handleScrollWheel)
{
    cctor();
    // Read before the depth check: a close without an open raises the
    // stack's own exception.
    Ref<ScrollViewRecord> record = Durnex::Cast<ScrollViewRecord>(scrollViewRecords->Peek());
    GUIUtility::RequireOnGUI();
    // The clip goes off before the pointer is read, because frameRect was given in the space
    // around the view and not in that of its content.
    GUIClip::Pop();
    scrollViewRecords->Pop();
    Ref<Event> current = CurrentEvent();
    if (!handleScrollWheel || current->get_type() != EventType::ScrollWheel || !record->frameRect.ContainsPoint(current->get_mousePosition()))
        return;
    const Vector2 delta = current->get_moveDelta();
    constexpr float kWheelStep = 20.0F;
    // One wheel unit moves 20 pixels, and the offset stops where the end of the content meets the
    // visible part. With 500 of content, 200 visible and an offset of 280, a delta of 3 asks for
    // 340 and gets 300.
    record->offset.x = ClampInto(record->offset.x + delta.x * kWheelStep, 0.0F, record->contentRect.width - record->visibleRect.width);
    record->offset.y =
        ClampInto(record->offset.y + delta.y * kWheelStep, 0.0F, record->contentRect.height - record->visibleRect.height);
    record->pendingApply = true;
    // Nested views close from the inside out. The innermost view under the pointer uses the wheel
    // event, and the views around it then see a type other than ScrollWheel.
    current->Use();
}

void RegisterGUIClasses(Durnex::Image* image)
{
    using namespace Durnex;
    const MemberOptions hidden{.flags = kFieldPrivate};
    const MemberOptions internal{.flags = kMethodPrivate};
    ClassBuilder<GUIExitException>(image, "OrvelEngine", "GUIExitException").Parent(ClassOf<System::Exception>()).Build();
    ClassBuilder<StaticClass>(image, "OrvelEngine", "GUIStateStore")
        .StaticField("s_StateCache", &GUIStateStore::s_StateCache, hidden)
        .Build();
    using ObjectForType = Ref<System::Object> (*)(Ref<System::Type>, int32_t);
    // StateObjectFor also has a template form, so the cast to the function type picks the one that
    // takes a script type.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "GUIUtility")
        .StaticField("s_SkinMode", &GUIUtility::s_SkinMode, hidden)
        .StaticField("s_OriginalID", &GUIUtility::s_OriginalID, hidden)
        .Method<&GUIUtility::GetControlID>("GetControlID")
        .Method<&GUIUtility::GetControlIDForRect>("GetControlIDForRect")
        .Method<&GUIUtility::GetControlIDOfKind>("GetControlIDOfKind")
        .Method<&GUIUtility::GetHotControl>("GetHotControl")
        .Method<&GUIUtility::SetHotControl>("SetHotControl")
        .Method<&GUIUtility::get_keyboardControl>("get_keyboardControl")
        .Method<&GUIUtility::set_keyboardControl>("set_keyboardControl")
        .Method<&GUIUtility::get_systemCopyBuffer>("get_systemCopyBuffer")
        .Method<&GUIUtility::set_systemCopyBuffer>("set_systemCopyBuffer")
        .Method<&GUIUtility::set_mouseUsed>("set_mouseUsed", internal)
        .Method<&GUIUtility::GetDefaultSkin>("GetDefaultSkin", internal)
        .Method<&GUIUtility::RequireOnGUI>("RequireOnGUI", internal)
        .Method<static_cast<ObjectForType>(&GUIUtility::StateObjectFor)>("StateObjectFor")
        .Method<&GUIUtility::BeginGUI>("BeginGUI", internal)
        .Method<&GUIUtility::EndGUI>("EndGUI", internal)
        .Method<&GUIUtility::EndGUIFromException>("EndGUIFromException", internal)
        .Method<&GUIUtility::Internal_GetGUIDepth>("Internal_GetGUIDepth", internal)
        .Method<&GUIUtility::Internal_ExitGUI>("Internal_ExitGUI", internal)
        .Build();
    ClassBuilder<StaticClass>(image, "OrvelEngine", "GUIClip")
        .Method<&GUIClip::Push>("Push", internal)
        .Method<&GUIClip::Pop>("Pop", internal)
        .Build();
    // Registered ahead of the GUI class, which has a static array of these.
    ClassBuilder<ScrollbarParts>(image, "OrvelEngine", "ScrollbarParts")
        .Field("style", &ScrollbarParts::style, hidden)
        .Field("horizontal", &ScrollbarParts::horizontal, hidden)
        .Field("skin", &ScrollbarParts::skin, hidden)
        .Field("table", &ScrollbarParts::table, hidden)
        .Field("nameChanges", &ScrollbarParts::nameChanges, hidden)
        .Field("thumb", &ScrollbarParts::thumb, hidden)
        .Field("lower", &ScrollbarParts::lower, hidden)
        .Field("upper", &ScrollbarParts::upper, hidden)
        .Build();
    // The text field's state object is a parameter of the GUI's touch-event
    // handling.
    RegisterTextEditStateClass(image);
    // The string is the name on the script side and may differ from the member here: s_Skin is
    // registered as "skin".
    ClassBuilder<StaticClass>(image, "OrvelEngine", "GUI")
        .StaticField("stepSize", &GUI::stepSize, hidden)
        .StaticField("repeatScrollerId", &GUI::repeatScrollerId, hidden)
        .StaticField("touchTextFieldId", &GUI::touchTextFieldId, hidden)
        .StaticField("skin", &GUI::s_Skin, hidden)
        .StaticField("boxHint", &GUI::boxHint, hidden)
        .StaticField("holdButtonHint", &GUI::holdButtonHint, hidden)
        .StaticField("toggleHint", &GUI::toggleHint, hidden)
        .StaticField("sliderHint", &GUI::sliderHint, hidden)
        .StaticField("groupHint", &GUI::groupHint, hidden)
        .StaticField("scrollViewHint", &GUI::scrollViewHint, hidden)
        .StaticField("scrollViewRecords", &GUI::scrollViewRecords, hidden)
        .StaticField("nextRepeatTime", &GUI::nextRepeatTime, hidden)
        .StaticField("troughSide", &GUI::troughSide, hidden)
        .StaticField("scrollbarParts", &GUI::scrollbarParts, hidden)
        .StaticField("nextScrollbarParts", &GUI::nextScrollbarParts, hidden)
        .StaticConstructor<&GUI::cctor>()
        .Method<&GUI::get_activeSkin>("get_activeSkin")
        .Method<&GUI::set_activeSkin>("set_activeSkin")
        .Method<&GUI::set_backgroundColor>("set_backgroundColor")
        .Method<&GUI::set_contentColor>("set_contentColor")
        .Method<&GUI::get_changed>("get_changed")
        .Method<&GUI::set_changed>("set_changed")
        .Method<&GUI::get_usePageScrollbars>("get_usePageScrollbars", internal)
        .Method<&GUI::InternalRepaintEditorWindow>("InternalRepaintEditorWindow", internal)
        .Method<&GUI::DrawLabel>("DrawLabel")
        .Method<&GUI::DrawBox>("DrawBox")
        .Method<&GUI::ButtonWithText>("ButtonWithText")
        .Method<&GUI::ButtonWithContent>("ButtonWithContent")
        .Method<&GUI::RunHoldButton>("RunHoldButton", internal)
        .Method<&GUI::ToggleSwitch>("ToggleSwitch")
        .Method<&GUI::PushGroup>("PushGroup")
        .Method<&GUI::WindowWithText>("WindowWithText")
        .Method<&GUI::WindowWithContent>("WindowWithContent")
        .Method<&GUI::DoWindow>("DoWindow", internal)
        .Method<&GUI::CallWindowDelegate>("CallWindowDelegate", internal)
        .Method<&GUI::RunTextField>("RunTextField", internal)
        .Method<&GUI::TextFieldTouchEvents>("TextFieldTouchEvents", internal)
        .Method<&GUI::MaskedText>("MaskedText", internal)
        .Method<&GUI::SliderAcross>("SliderAcross")
        .Method<&GUI::SliderCore>("SliderCore", internal)
        .Method<&GUI::ScrollbarAcross>("ScrollbarAcross")
        .Method<&GUI::ScrollbarDown>("ScrollbarDown")
        .Method<&GUI::ScrollbarCore>("ScrollbarCore", internal)
        .Method<&GUI::ScrollStepButton>("ScrollStepButton", internal)
        .Method<&GUI::OpenScrollView>("OpenScrollView", internal)
        .Method<&GUI::CloseScrollView>("CloseScrollView", internal)
        .Build();
    RegisterSliderClasses(image);
    RegisterScrollViewRecordClass(image);
}
} // namespace OrvelEngine
