/*
 * Draws a modal-style question in immediate-mode GUI and passes the user's answer to Application.
 * Start and OnGUI both go through Initialise, which does its work once and leaves the picture and
 * the window rect in the fields. OnGUI then swaps in a freshly built skin, draws the window with
 * DrawDialogBody as its callback and puts the former skin back. DrawDialogBody asks Application
 * for the request's mode, shows the text MessageFor picks and replies when a button reports a
 * click.
 */
#include "ScriptAPI/UserAuthorizationDialog.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/GUILayoutUtility.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/Texture.h"

namespace OrvelEngine
{
namespace
{
using U = GUILayoutUtility;
using C = GUILayoutControls;

// The dialog's texts, chosen once.
constexpr const char* kTitle = "Permission requested";
constexpr const char* kDenyText = "Deny";
constexpr const char* kAlwaysAllowText = "Always allow";
constexpr const char* kAllowText = "Allow";
constexpr const char* kScreenTooSmallText =
    "The screen is too small for the permission dialog (385 x 155 pixels at least): the request is denied.";
constexpr const char* kMessageRowStyle = "box";
constexpr const char* kSkinClassName = "GUISkin";
constexpr const char* kSignImageName = "WarningSign.psd";
// The skin's backgrounds: the built-in skin's own pictures.
constexpr const char* kBoxTexture = "GameSkin/box.png";
constexpr const char* kButtonTexture = "GameSkin/button.png";
constexpr const char* kButtonHoverTexture = "GameSkin/button hover.png";
constexpr const char* kButtonActiveTexture = "GameSkin/button active.png";
constexpr const char* kWindowTexture = "GameSkin/window.png";

constexpr Color kGrey{0.9F, 0.9F, 0.9F, 1.0F};
constexpr Color kWhite{1.0F, 1.0F, 1.0F, 1.0F};
constexpr Color kMessageTint{0.9F, 0.9F, 0.9F, 0.7F};

Ref<System::String> S(const char* text)
{
    return Durnex::NewString(text);
}

// A built-in 2D texture; null when missing, the invalid-cast exception when
// the name holds something else.
Ref<Texture2D> BuiltinTexture(const char* name)
{
    return Durnex::Cast<Texture2D>(Resources::GetBuiltinResource(Durnex::TypeOf<Texture2D>(), S(name)));
}

// The argument order is left, right, top, bottom, so the window border's 8, 8, 18, 8 below makes
// the top side the thick one.
void SetSides(const Ref<RectOffset>& offset, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
}

void SetState(const Ref<GUIStyleState>& state, const Ref<Texture2D>& background, Color text)
{
    state->set_background(background);
    state->set_textColor(text);
}
} // namespace

// Maps the request mode to its text. Modes 1, 2 and 3 have their own wording; another value, 0
// included, gets the general sentence, so the result is never null.
const char* UserAuthorizationDialog::MessageFor(int32_t mode)
{
    switch (mode)
    {
    case 1: return "This content asks to use your camera. Do you allow it?";
    case 2: return "This content asks to use your microphone. Do you allow it?";
    case 3: return "This content asks to use your camera and microphone. Do you allow it?";
    default: return "This content asks to use a device of yours. Do you allow it?";
    }
}

Ref<GUISkin> UserAuthorizationDialog::BuildSkin()
{
    // The instance is made from a class name, so its type is known only at run time and needs the
    // cast. A null would otherwise surface at the first style access below.
    Ref<GUISkin> skin = Durnex::Cast<GUISkin>(ScriptableObject::CreateInstance(S(kSkinClassName)));
    if (skin.Get() == nullptr)
        Durnex::ThrowNullReferenceException("The dialog's skin cannot be made.");

    Ref<GUIStyle> box = skin->get_box();
    SetState(box->get_normal(), BuiltinTexture(kBoxTexture), kGrey);
    SetSides(box->get_border(), 6, 6, 6, 6);
    SetSides(box->get_padding(), 6, 6, 4, 4);
    SetSides(box->get_margin(), 4, 4, 4, 4);

    Ref<GUIStyle> button = skin->get_button();
    SetState(button->get_normal(), BuiltinTexture(kButtonTexture), kGrey);
    // Only hover brightens the text from 0.9 grey to white; the pressed state returns to grey and
    // differs from normal by its picture.
    SetState(button->get_hover(), BuiltinTexture(kButtonHoverTexture), kWhite);
    SetState(button->get_active(), BuiltinTexture(kButtonActiveTexture), kGrey);
    SetSides(button->get_border(), 6, 6, 6, 6);
    SetSides(button->get_padding(), 8, 8, 4, 4);
    SetSides(button->get_margin(), 4, 4, 4, 4);

    Ref<GUIStyle> label = skin->get_label();
    // Only the text colour is set here, so the label keeps whatever background the new skin
    // instance came with.
    label->get_normal()->set_textColor(kGrey);
    SetSides(label->get_padding(), 6, 6, 4, 4);
    SetSides(label->get_margin(), 4, 4, 4, 4);
    label->set_alignment(0);

    Ref<GUIStyle> window = skin->get_window();
    SetState(window->get_normal(), BuiltinTexture(kWindowTexture), kWhite);
    SetSides(window->get_border(), 8, 8, 18, 8);
    SetSides(window->get_padding(), 8, 8, 20, 5);
    window->set_alignment(1);
    window->set_contentOffset(Vector2{0.0F, -18.0F});
    return skin;
}

void UserAuthorizationDialog::Initialise()
{
    if (initialised)
        return;
    // Set before the work, so later calls from Start or OnGUI return at once and a denial for a
    // small screen is sent a single time.
    initialised = true;
    // As, unlike the Cast in BuiltinTexture, turns an object of another type into null, so a wrong
    // picture does not stop the dialog from starting.
    signImage = Durnex::As<Texture2D>(Resources::GetBuiltinResource(Durnex::TypeOf<Texture2D>(), S(kSignImageName)));
    const int32_t width = Screen::get_width();
    const int32_t height = Screen::get_height();
    if (width < kWidth || height < kHeight)
    {
        Debug::WriteError(S(kScreenTooSmallText));
        Application::ReplyToUserAuthorizationRequest(false);
    }
    // 192 and 77 are the halves of 385 and 155, rounded down. A 1024 x 768 screen gives left 512 -
    // 192 = 320 and top 384 - 77 = 307; the smallest accepted screen, 385 x 155, gives exactly 0
    // and 0.
    dialogRect = Rect{static_cast<float>(width / 2 - 192), static_cast<float>(height / 2 - 77), static_cast<float>(kWidth),
                      static_cast<float>(kHeight)};
}

void UserAuthorizationDialog::Start()
{
    Initialise();
}

void UserAuthorizationDialog::OnGUI()
{
    Initialise();
    // The active skin is shared GUI state. It is remembered here and restored after the window
    // call, so that other GUI code does not inherit the dialog's look.
    Ref<GUISkin> remembered = GUI::get_activeSkin();
    GUI::set_activeSkin(BuildSkin());
    Ref<UserAuthorizationDialog> self(this);
    // The returned rect replaces the stored one and is the input of the next GUI event. The
    // callback is bound to this object through self.
    dialogRect = GUI::WindowWithText(0, dialogRect, GuiWindowCallback::Create<&UserAuthorizationDialog::DrawDialogBody>(self),
                                     S(kTitle));
    GUI::set_activeSkin(remembered);
}

void UserAuthorizationDialog::DrawDialogBody(int32_t)
{
    const int32_t mode = Application::GetUserAuthorizationRequestMode();
    U::AddFiller();
    // Tints the message row only: the background colour is shared state and is set to plain white
    // again before the buttons are drawn.
    GUI::set_backgroundColor(kMessageTint);
    U::BeginRowWithStyle(GUIStyle::FromStyleName(S(kMessageRowStyle)), nullptr);
    U::AddFiller();
    U::BeginColumn(nullptr);
    U::AddFiller();
    C::AutoImageLabel(signImage, nullptr);
    U::AddFiller();
    U::EndColumn();
    U::AddFiller();
    U::BeginColumn(nullptr);
    U::AddFiller();
    C::AutoTextLabel(S(MessageFor(mode)), nullptr);
    U::AddFiller();
    U::EndColumn();
    U::AddFiller();
    U::EndRow();
    U::AddFiller();
    GUI::set_backgroundColor(kWhite);
    U::BeginRow(nullptr);
    // The three buttons are tested by separate ifs, not an else chain, because an immediate-mode
    // control has to be issued at every event to be laid out and drawn, even when another one was
    // just clicked.
    if (C::AutoTextButton(S(kDenyText), nullptr))
        Application::ReplyToUserAuthorizationRequest(false);
    U::AddFiller();
    // The second argument is what sets this answer apart from the plain Allow below, which passes
    // true alone.
    if (C::AutoTextButton(S(kAlwaysAllowText), nullptr))
        Application::ReplyToUserAuthorizationRequest(true, true);
    U::AddSpace(5);
    if (C::AutoTextButton(S(kAllowText), nullptr))
        Application::ReplyToUserAuthorizationRequest(true);
    U::EndRow();
    U::AddFiller();
}

void RegisterUserAuthorizationDialogClass(Durnex::Image* image)
{
    using namespace Durnex;
    const MemberOptions kept{.flags = kFieldPrivate | kFieldNotSerialized};
    ClassBuilder<UserAuthorizationDialog>(image, "", "UserAuthorizationDialog")
        .Parent<DurnexBehaviour>()
        .Field("dialogRect", &UserAuthorizationDialog::dialogRect, kept)
        .Field("signImage", &UserAuthorizationDialog::signImage, kept)
        .Field("initialised", &UserAuthorizationDialog::initialised, kept)
        .Method<&UserAuthorizationDialog::Start>("Start")
        .Method<&UserAuthorizationDialog::OnGUI>("OnGUI")
        .Method<&UserAuthorizationDialog::DrawDialogBody>("DrawDialogBody")
        .Build();
}
} // namespace OrvelEngine
