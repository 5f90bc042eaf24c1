#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/TouchScreenKeyboard.h"
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
// OrvelEngine.TextEditState: what a text field keeps between events: its
// focus, the selection (indices in UTF-16 code units), the scroll of its
// text and the on-screen keyboard it opened. It is also the way to the
// engine's copy buffer: copy the selection, paste over it.
class TextEditState : public System::Object
{
public:
    Ref<TouchScreenKeyboard> screenKeyboard;
    int32_t cursorIndex;
    int32_t selectIndex;
    int32_t controlId;
    // Its text is the text under edit.
    Ref<GUIContent> content;
    Ref<GUIStyle> style;
    Rect rect;
    bool multiline;
    bool hasFocus;
    Vector2 scrollOffset;
    // The scroll is brought to the caret at the next chance.
    bool revealCaret;
    Vector2 caretPixelPos;

    // An empty content, the empty style, nothing selected.
    void ctor();

    // Multiline: the caret at the start; single line: everything selected.
    void FocusGained();
    void SelectAll();
    void FocusLost();
    // Indices past the text are first lowered to its length; false when
    // nothing was selected.
    bool DeleteSelection();
    void ReplaceSelection(Ref<System::String> replacement);
    // Puts a non-empty selection into the copy buffer.
    void Copy();
    // Replaces the selection with the copy buffer's text; false (nothing
    // changed) when the buffer is empty.
    bool Paste();
    // Scrolls the text so the caret shows inside the padding.
    void UpdateScrollOffset();
    void RevealIfNeeded();
    // Notices a move of the keyboard focus and keeps the indices in the text.
    void SyncFocus();

private:
    int32_t TextLength();
};

// After GUIContent, GUIStyle and TouchScreenKeyboard, before GUI (its text
// field's touch events take the state).
void RegisterTextEditStateClass(Durnex::Image* image);
} // namespace OrvelEngine
