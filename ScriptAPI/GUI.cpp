#include "ScriptAPI/GUI.h"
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
ScriptCall<void(Color*)> s_SetBackgroundColor("OrvelEngine.GUI::INTERNAL_set_backgroundColor(OrvelEngine.Color&)");
ScriptCall<void(Color*)> s_SetContentColor("OrvelEngine.GUI::INTERNAL_set_contentColor(OrvelEngine.Color&)");
ScriptCall<bool()> s_GetChanged("OrvelEngine.GUI::get_changed()");
ScriptCall<void(bool)> s_SetChanged("OrvelEngine.GUI::set_changed(System.Boolean)");
ScriptCall<bool()> s_GetUsePageScrollbars("OrvelEngine.GUI::get_usePageScrollbars()");
ScriptCall<void()> s_RepaintEditorWindow("OrvelEngine.GUI::InternalRepaintEditorWindow()");
ScriptCall<void(Rect*, ObjectPtr, void*)> s_DoLabel(
    "OrvelEngine.GUI::INTERNAL_CALL_DoLabel(OrvelEngine.Rect&,OrvelEngine.GUIContent,System.IntPtr)");
ScriptCall<bool(Rect*, ObjectPtr, void*)> s_DoButton(
    "OrvelEngine.GUI::INTERNAL_CALL_DoButton(OrvelEngine.Rect&,OrvelEngine.GUIContent,System.IntPtr)");
ScriptCall<bool(Rect*, int32_t, bool, ObjectPtr, void*)> s_DoToggle(
    "OrvelEngine.GUI::INTERNAL_CALL_DoToggle(OrvelEngine.Rect&,System.Int32,System.Boolean,OrvelEngine.GUIContent,System.IntPtr)");
ScriptCall<Rect(int32_t, Rect*, ObjectPtr, ObjectPtr, ObjectPtr, ObjectPtr, bool)> s_DoWindow(
    "OrvelEngine.GUI::INTERNAL_CALL_DoWindow(System.Int32,OrvelEngine.Rect&,OrvelEngine.GUI/WindowFunction,OrvelEngine.GUIContent,"
    "OrvelEngine.GUIStyle,OrvelEngine.GUISkin,System.Boolean)");

ScriptCall<int32_t(int32_t, int32_t)> s_GetControlID("OrvelEngine.GUIUtility::GetControlID(System.Int32,OrvelEngine.FocusType)");
ScriptCall<int32_t(int32_t, int32_t, Rect*)> s_GetNextControlID2(
    "OrvelEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,OrvelEngine.FocusType,OrvelEngine.Rect&)");
ScriptCall<int32_t()> s_GetHotControl("OrvelEngine.GUIUtility::Internal_GetHotControl()");
ScriptCall<void(int32_t)> s_SetHotControl("OrvelEngine.GUIUtility::Internal_SetHotControl(System.Int32)");
ScriptCall<int32_t()> s_GetKeyboardControl("OrvelEngine.GUIUtility::get_keyboardControl()");
ScriptCall<void(int32_t)> s_SetKeyboardControl("OrvelEngine.GUIUtility::set_keyboardControl(System.Int32)");
ScriptCall<String*()> s_GetCopyBuffer("OrvelEngine.GUIUtility::get_systemCopyBuffer()");
ScriptCall<void(String*)> s_SetCopyBuffer("OrvelEngine.GUIUtility::set_systemCopyBuffer(System.String)");
ScriptCall<ObjectPtr(int32_t)> s_GetDefaultSkin("OrvelEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
ScriptCall<void()> s_ExitGUI("OrvelEngine.GUIUtility::Internal_ExitGUI()");
ScriptCall<int32_t()> s_GetGUIDepth("OrvelEngine.GUIUtility::Internal_GetGUIDepth()");
ScriptCall<void(bool)> s_SetMouseUsed("OrvelEngine.GUIUtility::set_mouseUsed(System.Boolean)");

ScriptCall<void(Rect*, Vector2*, Vector2*, bool)> s_PushClip(
    "OrvelEngine.GUIClip::INTERNAL_CALL_Push(OrvelEngine.Rect&,OrvelEngine.Vector2&,OrvelEngine.Vector2&,System.Boolean)");
ScriptCall<void()> s_PopClip("OrvelEngine.GUIClip::Pop()");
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

void* StyleRecord(const Ref<GUIStyle>& style)
{
    if (style.Get() == nullptr)
        Durnex::ThrowNullReferenceException("The style is null.");
    return style->m_Ptr;
}

// The hint of a control kind: the string hash of its name.
int32_t HintOf(const char* name)
{
    return Durnex::NewString(name)->GetHashCode();
}

Ref<GUISkin> SkinOrNull(System::Object* object)
{
    return Durnex::Cast<GUISkin>(Ref<System::Object>(object));
}
} // namespace

// ---- GUIStateStore ----------------------------------------------------------

Ref<GUIStateStore::Table> GUIStateStore::s_StateCache;

GUIStateStore::Table& GUIStateStore::Store()
{
    if (s_StateCache.Get() == nullptr)
        s_StateCache = Durnex::New<Table>();
    return *s_StateCache;
}

// ---- GUIUtility -------------------------------------------------------------

int32_t GUIUtility::s_SkinMode = 0;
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
    return SkinOrNull(GUICalls::s_GetDefaultSkin(s_SkinMode));
}

void GUIUtility::RequireOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        Durnex::ThrowArgumentException("GUI functions can only be called from inside OnGUI.");
}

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
    GUI::set_activeSkin(nullptr);
    if (useLayout != 0)
    {
        GUILayoutUtility::SelectLayoutState(instanceId, false);
        GUILayoutUtility::BeginLayout(instanceId);
    }
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutKind)
{
    try
    {
        if (CurrentEvent()->get_type() == EventType::Layout)
        {
            if (layoutKind == 1)
                GUILayoutUtility::RunLayout();
            else if (layoutKind == 2)
                GUILayoutUtility::RunScreenLayout();
        }
        GUILayoutUtility::SelectLayoutState(s_OriginalID, false);
        GUIContent::ForgetTemporaries();
    }
    catch (const DurnexExceptionWrapper&)
    {
        // The native GUI is never left half ended.
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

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

void GUIClip::Pop() { GUICalls::s_PopClip(); }

// ---- GUI --------------------------------------------------------------------

float GUI::stepSize = 10.0F;
int32_t GUI::repeatScrollerId = 0;
int32_t GUI::touchTextFieldId = -1;
Ref<GUISkin> GUI::s_Skin;
int32_t GUI::boxHint = 0;
int32_t GUI::holdButtonHint = 0;
int32_t GUI::toggleHint = 0;
int32_t GUI::sliderHint = 0;
int32_t GUI::groupHint = 0;
int32_t GUI::scrollViewHint = 0;
Ref<ObjectStack> GUI::scrollViewRecords;
System::DateTime GUI::nextRepeatTime{};
int32_t GUI::troughSide = 0;
bool GUI::s_StaticsMade = false;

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
    boxHint = HintOf("Box");
    holdButtonHint = HintOf("HoldButton");
    toggleHint = HintOf("Toggle");
    sliderHint = HintOf("Slider");
    groupHint = HintOf("Group");
    scrollViewHint = HintOf("ScrollView");
    scrollViewRecords = Durnex::New<ObjectStack>();
    nextRepeatTime = System::DateTime::get_Now();
    troughSide = 0;
}

Ref<GUISkin> GUI::get_activeSkin()
{
    GUIUtility::RequireOnGUI();
    return s_Skin;
}

void GUI::set_activeSkin(Ref<GUISkin> skin)
{
    GUIUtility::RequireOnGUI();
    cctor();
    if (!Object::op_Implicit(Ref<Object>(skin.Get())))
        skin = GUIUtility::GetDefaultSkin();
    s_Skin = skin;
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
    const int32_t id = GUIUtility::GetControlID(boxHint, 2);
    if (CurrentEvent()->get_type() != EventType::Repaint)
        return;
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

bool GUI::RunHoldButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, int32_t focus)
{
    GUIUtility::RequireOnGUI();
    cctor();
    const int32_t id = GUIUtility::GetControlIDForRect(holdButtonHint, focus, position);
    Ref<Event> current = CurrentEvent();
    switch (current->GetTypeForControl(id))
    {
        case EventType::MouseDown:
            if (position.ContainsPoint(current->get_mousePosition()))
            {
                GUIUtility::SetHotControl(id);
                current->Use();
            }
            return false;
        case EventType::MouseUp:
            if (GUIUtility::GetHotControl() != id)
                return false;
            GUIUtility::SetHotControl(0);
            current->Use();
            return position.ContainsPoint(current->get_mousePosition());
        case EventType::Repaint:
            StyleRecord(style);
            style->Draw(position, content, id);
            return GUIUtility::GetHotControl() == id && position.ContainsPoint(current->get_mousePosition());
        default:
            return false;
    }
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
    if (content.Get() != GUIContent::get_none().Get() || style.Get() != GUIStyle::get_none().Get())
    {
        Ref<Event> current = CurrentEvent();
        if (current->get_type() == EventType::Repaint)
        {
            StyleRecord(style);
            style->Draw(position, content, id);
        }
        else if (position.ContainsPoint(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    GUIClip::Push(position, Vector2{0.0F, 0.0F}, Vector2{0.0F, 0.0F}, false);
}

Rect GUI::WindowWithText(int32_t id, Rect clientRect, Ref<GuiWindowCallback> function, Ref<String> text)
{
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
    return GUICalls::s_DoWindow(id, &clientRect, function.Get(), title.Get(), style.Get(), skin.Get(), forceRectOnLayout);
}

void GUI::CallWindowDelegate(Ref<GuiWindowCallback> function, int32_t id, Ref<GUISkin> skin, int32_t forceRect, float width,
                             float height, Ref<GUIStyle> style)
{
    GUILayoutUtility::SelectLayoutState(id, true);
    Ref<GUISkin> remembered = get_activeSkin();
    const bool layout = CurrentEvent()->get_type() == EventType::Layout;
    if (layout)
    {
        Ref<LayoutRuleArray> rules;
        if (forceRect != 0)
        {
            rules = LayoutRuleArray::New(2);
            (*rules)[0] = GUILayoutControls::ExactWidth(width);
            (*rules)[1] = GUILayoutControls::ExactHeight(height);
        }
        GUILayoutUtility::BeginWindowLayout(id, style, rules);
    }
    set_activeSkin(skin);
    if (function.Get() == nullptr)
        Durnex::ThrowNullReferenceException("The window has no function.");
    function->Invoke(id);
    if (layout)
        GUILayoutUtility::RunLayout();
    set_activeSkin(remembered);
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
        .Build();
}
} // namespace OrvelEngine
