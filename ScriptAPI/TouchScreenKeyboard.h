#pragma once
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/TouchScreenKeyboardType.h"
#include "ScriptAPI/TouchScreenKeyboard_InternalConstructorHelperArguments.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.TouchScreenKeyboard: the device's on-screen keyboard, opened
// when the object is made. There is one keyboard: every object's queries
// answer for it. The engine's record of the settings lives until the
// collector finalizes the object; that does not close the keyboard.
class TouchScreenKeyboard : public System::Object
{
public:
    void* m_Ptr;

    void ctor(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
              bool alert, Ref<System::String> textPlaceholder);
    // Frees the engine's record; an error of that call is raised after the
    // base finalizer ran.
    void Finalize() override;
    void Destroy();

    static Ref<TouchScreenKeyboard> CreateAndShowFull(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                      bool autocorrection, bool multiline, bool secure, bool alert,
                                                      Ref<System::String> textPlaceholder);
    static Ref<TouchScreenKeyboard> CreateAndShow(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                  bool autocorrection, bool multiline, bool secure);
    static Ref<TouchScreenKeyboard> CreateAndShowPlain(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                       bool autocorrection, bool multiline);

    // "" and false once the record is freed.
    Ref<System::String> get_text();
    void set_text(Ref<System::String> text);
    bool get_active();
    // True reopens the keyboard empty with this object's settings; false hides it.
    void set_active(bool active);
    bool get_done();
    bool get_wasCanceled();
    // Hides the input field above the keyboard (for the types that allow it).
    static void set_hideInput(bool hide);
    // The platforms with an on-screen keyboard: 8, 11, 21, 22 and 23.
    static bool get_platformSupported();
};

void RegisterTouchScreenKeyboardClasses(Durnex::Image* image);
} // namespace OrvelEngine
