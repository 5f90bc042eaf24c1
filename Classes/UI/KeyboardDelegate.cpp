#include "Classes/UI/KeyboardDelegate.h"
#include <algorithm>
#include "Classes/UI/Keyboard.h"
#include "Platform/EGL/ScreenWindow.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/ShellServices.h"
#include "Platform/UIKit/UIView.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// The one keyboard lives in static storage for the process, as the
// platform's does; null while none is made.
KeyboardDelegate* s_Instance = nullptr;

// The scripts' hide-input setting outlives every request.
bool s_HideInputSetting = false;
bool s_HideInputChanged = false;

constexpr double kBarHeight = 48.0;
constexpr double kTextViewHeight = 100.0;
constexpr double kDenseTextViewHeight = 75.0;
// The field leaves room for the bar's two buttons.
constexpr double kFieldInset = 154.0;
// The desktop has no status bar above the main view.
constexpr double kStatusBarHeight = 0.0;

// The platform's return-key labels.
constexpr int64_t kReturnKeyDefault = 0;
constexpr int64_t kReturnKeyDone = 9;

// The keyboard types there are; any other number opens the default one.
constexpr int64_t kLastKeyboardType = 7;

int64_t KnownKeyboardType(int64_t keyboardType)
{
    return keyboardType >= 0 && keyboardType <= kLastKeyboardType ? keyboardType : 0;
}

// Number pad, phone pad and name phone pad keep their bar.
bool KeepsInputBar(int64_t keyboardType)
{
    return keyboardType == 4 || keyboardType == 5 || keyboardType == 6;
}
} // namespace

KeyboardDelegate& KeyboardDelegate::Storage()
{
    static KeyboardDelegate s_Delegate;
    return s_Delegate;
}

void KeyboardDelegate::Initialize()
{
    if (s_Instance != nullptr)
    {
        AssertString("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    Instance();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (s_Instance == nullptr)
    {
        s_Instance = &Storage();
        OnScreenKeyboard::Shared().SetObserver(s_Instance);
        // The window takes text only while an input has the focus.
        OnScreenKeyboard::Shared().SetTextInputSwitch([](bool on) { ScreenWindow::SetTextInput(on); });
        SetKeyboardShellBackend(s_Instance);
    }
    return *s_Instance;
}

bool KeyboardDelegate::Exists()
{
    return s_Instance != nullptr;
}

void KeyboardDelegate::Destroy()
{
    if (s_Instance == nullptr)
        return;
    SetKeyboardShellBackend(nullptr);
    OnScreenKeyboard::Shared().SetObserver(nullptr);
    OnScreenKeyboard::Shared().SetTextInputSwitch(nullptr);
    ScreenWindow::SetTextInput(false);
    s_Instance->ForgetState();
    s_Instance = nullptr;
    s_HideInputSetting = false;
    s_HideInputChanged = false;
}

void KeyboardDelegate::ForgetState()
{
    // Memory goes back now, while the allocator that gave it still runs.
    std::string().swap(m_InitialText);
    std::string().swap(m_Text);
    std::string().swap(m_Traits.placeholder);
    m_Traits = TextInputTraits{};
    m_Area = m_EditFrame = KeyboardFrame{};
    m_FieldWidth = 0.0;
    m_KeyboardType = 0;
    m_Multiline = m_InputHidden = m_Active = m_Done = m_Canceled = m_Rotating = m_Editing = m_ViewToolbarHidden = false;
    m_EditHidden = true;
    ++m_ShowGeneration;
}

void KeyboardDelegate::StartReorientation()
{
    if (s_Instance == nullptr || !s_Instance->m_Active)
        return;
    s_Instance->HideUI();
    s_Instance->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (s_Instance == nullptr || !s_Instance->m_Rotating)
        return;
    s_Instance->ShowUI();
    s_Instance->m_Rotating = false;
}

void KeyboardDelegate::Open(const KeyboardOpenSettings& settings)
{
    Request request;
    request.text = settings.text;
    request.placeholder = settings.placeholder;
    request.keyboardType = settings.keyboardType;
    request.autocorrectionType = settings.autocorrection ? 0 : 1;
    request.appearance = settings.alert ? 1 : 0;
    request.multiline = settings.multiline;
    request.secure = settings.secure;
    Show(request);
}

void KeyboardDelegate::Close()
{
    Hide();
}

void KeyboardDelegate::Show(const Request& request)
{
    if (m_Active)
        Hide();
    m_InitialText = request.text != nullptr ? *request.text : std::string();
    m_Text = m_InitialText;
    m_Multiline = request.multiline;
    m_KeyboardType = KnownKeyboardType(request.keyboardType);
    m_Traits.keyboardType = m_KeyboardType;
    m_Traits.autocorrectionType = request.autocorrectionType;
    m_Traits.appearance = request.appearance;
    m_Traits.multiline = request.multiline;
    m_Traits.secure = request.secure;
    // The text view shows no placeholder.
    m_Traits.placeholder = request.multiline ? std::string() : request.placeholder;
    ShouldHideInput(s_HideInputSetting);
    m_Traits.returnKeyType = FieldReturnKeyType();
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
    // The input takes the focus on a later turn of the run loop, as the
    // platform wants it; a hide before then cancels it.
    const int64_t generation = ++m_ShowGeneration;
    RunLoop::Main().PerformAfterDelay(0.0, [generation] {
        if (s_Instance != nullptr && s_Instance->m_ShowGeneration == generation && s_Instance->m_Active)
            s_Instance->ShowUI();
    });
}

void KeyboardDelegate::Hide()
{
    HideUI();
    m_Done = true;
}

void KeyboardDelegate::ShowUI()
{
    m_EditHidden = true;
    // An input that already has the focus keeps what was typed into it.
    if (m_Editing)
        m_Text = OnScreenKeyboard::Shared().Text();
    m_Editing = true;
    // The input keeps its text while it is away (a rotation).
    OnScreenKeyboard::Shared().BeginEditing(m_Text, m_Traits);
}

void KeyboardDelegate::HideUI()
{
    ++m_ShowGeneration;
    if (m_Editing)
    {
        // The platform's hide notification lands here while the input still
        // counts as editing: it leaves the keyboard active until now.
        m_Editing = false;
        m_Text = OnScreenKeyboard::Shared().Text();
        OnScreenKeyboard::Shared().EndEditing();
    }
    m_EditHidden = true;
}

void KeyboardDelegate::SystemHideKeyboard()
{
    m_Active = m_Editing && OnScreenKeyboard::Shared().IsEditing();
    m_EditHidden = true;
    m_Area = KeyboardFrame{};
}

double KeyboardDelegate::MainViewHeight() const
{
    const UIView* view = OrvelGetMainView();
    return view != nullptr ? view->BoundsHeight() : OnScreenKeyboard::Shared().Frame().y + OnScreenKeyboard::Shared().Frame().height;
}

void KeyboardDelegate::PositionInput(const KeyboardFrame& keyboard, double x, double y)
{
    if (m_Multiline)
    {
        const double height = OrvelScreenDpi() > 300.0F ? kDenseTextViewHeight : kTextViewHeight;
        m_EditFrame = KeyboardFrame{0.0, y - height, keyboard.width, height};
    }
    else if (m_Editing)
    {
        m_EditFrame = KeyboardFrame{0.0, y - kBarHeight - kStatusBarHeight, keyboard.width, kBarHeight};
        m_FieldWidth = std::max(0.0, keyboard.width - kFieldInset);
    }
    m_Area = KeyboardFrame{x, y, keyboard.width, keyboard.height};
    UpdateInputHidden();
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (s_HideInputChanged)
    {
        ShouldHideInput(s_HideInputSetting);
        s_HideInputChanged = false;
    }
    m_Traits.returnKeyType = FieldReturnKeyType();
    if (m_Editing)
        OnScreenKeyboard::Shared().SetReturnKeyType(m_Traits.returnKeyType);
    if (m_Rotating)
        return;
    if (m_Multiline)
        m_ViewToolbarHidden = m_InputHidden;
    m_EditHidden = m_InputHidden;
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    m_InputHidden = hide && !KeepsInputBar(m_KeyboardType);
}

int64_t KeyboardDelegate::FieldReturnKeyType() const
{
    // Without its bar the field's return key stands in for the Done button;
    // a text view's return key always breaks the line.
    return m_InputHidden && !m_Multiline ? kReturnKeyDone : kReturnKeyDefault;
}

void KeyboardDelegate::HideInput(bool hide)
{
    s_HideInputSetting = hide;
    s_HideInputChanged = true;
    if (m_Active)
        UpdateInputHidden();
}

KeyboardFrame KeyboardDelegate::QueryArea() const
{
    if (m_EditHidden)
        return m_Area;
    const double left = std::min(m_Area.x, m_EditFrame.x);
    const double top = std::min(m_Area.y, m_EditFrame.y);
    const double right = std::max(m_Area.x + m_Area.width, m_EditFrame.x + m_EditFrame.width);
    const double bottom = std::max(m_Area.y + m_Area.height, m_EditFrame.y + m_EditFrame.height);
    return KeyboardFrame{left, top, right - left, bottom - top};
}

std::string KeyboardDelegate::GetText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_Editing ? OnScreenKeyboard::Shared().Text() : m_Text;
}

void KeyboardDelegate::SetText(const std::string& text)
{
    if (m_Editing)
        OnScreenKeyboard::Shared().SetText(text);
    m_Text = text;
}

void KeyboardDelegate::TextInputCancel()
{
    m_Canceled = true;
    Hide();
}

void KeyboardDelegate::KeyboardDidShow(const KeyboardFrame& frame)
{
    if (!m_Editing)
        return;
    PositionInput(frame, frame.x, frame.y);
    m_Active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const KeyboardFrame& frame)
{
    m_Active = true;
    if (frame.y >= MainViewHeight())
        SystemHideKeyboard();
    else
        PositionInput(frame, frame.x, frame.y);
}

void KeyboardDelegate::KeyboardWillHide()
{
    SystemHideKeyboard();
}

bool KeyboardDelegate::InputShouldReturn()
{
    // The single-line field's return key finishes like Done.
    Hide();
    return true;
}

bool KeyboardDelegate::HandleWindowTyping(const ScreenWindowEvent& event)
{
    OnScreenKeyboard& keyboard = OnScreenKeyboard::Shared();
    switch (event.kind)
    {
    case ScreenWindowEvent::TextTyped: keyboard.Type(event.text); return true;
    case ScreenWindowEvent::BackspacePressed: keyboard.Backspace(); return true;
    case ScreenWindowEvent::ReturnPressed: keyboard.Return(); return true;
    case ScreenWindowEvent::EscapePressed:
        if (s_Instance != nullptr && s_Instance->m_Editing)
            s_Instance->TextInputCancel();
        return true;
    default: return false;
    }
}

// The launch's and the views' entry points.
void KeyboardDelegateInitialize()
{
    KeyboardDelegate::Initialize();
}

void KeyboardStartReorientation()
{
    KeyboardDelegate::StartReorientation();
}

void KeyboardFinishReorientation()
{
    KeyboardDelegate::FinishReorientation();
}
