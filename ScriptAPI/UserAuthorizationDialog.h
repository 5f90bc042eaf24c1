#pragma once
#include <cstdint>
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/Rect.h"

namespace OrvelEngine
{
class GUISkin;
class Texture2D;

// UserAuthorizationDialog: the script component that asks the user to
// allow or deny a pending user-authorization request. The GUI keeps a game
// object with it alive while a request is pending; it draws a fixed-size
// window in the screen centre in a skin of its own, built from built-in
// textures at every GUI event, and answers through the application's reply.
class UserAuthorizationDialog : public DurnexBehaviour
{
public:
    static constexpr int32_t kWidth = 385;
    static constexpr int32_t kHeight = 155;

    Rect dialogRect;
    // Null when the built-in picture is missing or not a 2D texture.
    Ref<Texture2D> signImage;
    bool initialised;

    // Runs the initialisation when the GUI reaches the dialog before its start.
    void Start();
    void OnGUI();
    // The window's contents: the message and the three answers.
    void DrawDialogBody(int32_t windowId);

    // The message and the skin the dialog shows.
    static const char* MessageFor(int32_t mode);
    static Ref<GUISkin> BuildSkin();

private:
    // Once: the picture, the too-small screen's denial and the centred rect.
    void Initialise();
};

void RegisterUserAuthorizationDialogClass(Durnex::Image* image);
} // namespace OrvelEngine
