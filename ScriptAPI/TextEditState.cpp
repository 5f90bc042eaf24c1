#include "ScriptAPI/TextEditState.h"
#include <algorithm>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/GUI.h"

namespace OrvelEngine
{
using System::String;

namespace
{
Ref<String> TextOf(const Ref<GUIContent>& content)
{
    if (content.Get() == nullptr || content->m_Text.Get() == nullptr)
        Durnex::ThrowNullReferenceException("The text under edit is null.");
    return content->m_Text;
}

Ref<GUIStyle> StyleOf(const Ref<GUIStyle>& style)
{
    if (style.Get() == nullptr)
        Durnex::ThrowNullReferenceException("The text field has no style.");
    return style;
}
} // namespace

void TextEditState::ctor()
{
    screenKeyboard = nullptr;
    cursorIndex = 0;
    selectIndex = 0;
    controlId = 0;
    content = Durnex::New<GUIContent>();
    style = GUIStyle::get_none();
    rect = Rect{0.0F, 0.0F, 0.0F, 0.0F};
    multiline = false;
    hasFocus = false;
    scrollOffset = Vector2{0.0F, 0.0F};
    revealCaret = false;
    caretPixelPos = Vector2{0.0F, 0.0F};
}

int32_t TextEditState::TextLength() { return TextOf(content)->get_Length(); }

void TextEditState::FocusGained()
{
    if (multiline)
    {
        cursorIndex = 0;
        selectIndex = 0;
    }
    else
        SelectAll();
    hasFocus = true;
}

void TextEditState::SelectAll()
{
    cursorIndex = 0;
    selectIndex = TextLength();
}

void TextEditState::FocusLost()
{
    hasFocus = false;
    scrollOffset = Vector2{0.0F, 0.0F};
}

bool TextEditState::DeleteSelection()
{
    Ref<String> text = TextOf(content);
    const int32_t length = text->get_Length();
    cursorIndex = std::min(cursorIndex, length);
    selectIndex = std::min(selectIndex, length);
    if (cursorIndex == selectIndex)
        return false;
    const int32_t low = std::min(cursorIndex, selectIndex);
    const int32_t high = std::max(cursorIndex, selectIndex);
    content->m_Text = String::Concat(text->Substring(0, low).Get(), text->Substring(high, length - high).Get());
    cursorIndex = low;
    selectIndex = low;
    return true;
}

void TextEditState::ReplaceSelection(Ref<String> replacement)
{
    DeleteSelection();
    Ref<String> text = TextOf(content);
    const int32_t added = replacement.Get() != nullptr ? replacement->get_Length() : 0;
    Ref<String> head = text->Substring(0, cursorIndex);
    Ref<String> tail = text->Substring(cursorIndex, text->get_Length() - cursorIndex);
    content->m_Text = String::Concat(String::Concat(head.Get(), replacement.Get()).Get(), tail.Get());
    cursorIndex += added;
    selectIndex = cursorIndex;
    UpdateScrollOffset();
    revealCaret = true;
}

void TextEditState::Copy()
{
    if (cursorIndex == selectIndex)
        return;
    Ref<String> text = TextOf(content);
    // The text may have become shorter since the selection was made: only
    // what is left of the selection is copied.
    const int32_t length = text->get_Length();
    const int32_t low = std::min(std::min(cursorIndex, selectIndex), length);
    const int32_t high = std::min(std::max(cursorIndex, selectIndex), length);
    if (low == high)
        return;
    GUIUtility::set_systemCopyBuffer(text->Substring(low, high - low));
}

bool TextEditState::Paste()
{
    Ref<String> buffer = GUIUtility::get_systemCopyBuffer();
    if (String::IsNullOrEmpty(buffer.Get()))
        return false;
    ReplaceSelection(buffer);
    return true;
}

void TextEditState::UpdateScrollOffset()
{
    Ref<GUIStyle> look = StyleOf(style);
    Ref<RectOffset> padding = look->get_padding();
    const Rect inner = padding->Remove(rect);
    const int32_t padLeft = padding->get_left();
    const int32_t padTop = padding->get_top();
    const int32_t padBottom = padding->get_bottom();
    caretPixelPos = look->GetCursorPixelPosition(Rect{0.0F, 0.0F, rect.width, rect.height}, content, cursorIndex);
    const Vector2 size{look->CalcSize(content).x, look->CalcHeight(content, rect.width)};
    if (size.x < rect.width)
        scrollOffset.x = 0.0F;
    else
    {
        if (caretPixelPos.x + 1.0F > scrollOffset.x + inner.width)
            scrollOffset.x = caretPixelPos.x - inner.width;
        if (caretPixelPos.x < scrollOffset.x + static_cast<float>(padLeft))
            scrollOffset.x = caretPixelPos.x - static_cast<float>(padLeft);
    }
    if (size.y < inner.height)
        scrollOffset.y = 0.0F;
    else
    {
        const float lineHeight = look->get_lineHeight();
        if (caretPixelPos.y + lineHeight > scrollOffset.y + inner.height + static_cast<float>(padTop))
            scrollOffset.y = caretPixelPos.y - inner.height - static_cast<float>(padTop) + lineHeight;
        if (caretPixelPos.y < scrollOffset.y + static_cast<float>(padTop))
            scrollOffset.y = caretPixelPos.y - static_cast<float>(padTop);
        if (scrollOffset.y > 0.0F && size.y - scrollOffset.y < inner.height)
            scrollOffset.y = size.y - inner.height - static_cast<float>(padTop) - static_cast<float>(padBottom);
    }
    // Never above the first line; sideways the caret may sit left of it.
    scrollOffset.y = std::max(scrollOffset.y, 0.0F);
}

void TextEditState::RevealIfNeeded()
{
    if (!revealCaret)
        return;
    UpdateScrollOffset();
    revealCaret = false;
}

void TextEditState::SyncFocus()
{
    const int32_t focused = GUIUtility::get_keyboardControl();
    if (hasFocus && controlId != focused)
        FocusLost();
    else if (!hasFocus && controlId == focused)
        FocusGained();
    const int32_t length = TextLength();
    cursorIndex = std::clamp(cursorIndex, 0, length);
    selectIndex = std::clamp(selectIndex, 0, length);
}

void RegisterTextEditStateClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<TextEditState>(image, "OrvelEngine", "TextEditState")
        .Field("screenKeyboard", &TextEditState::screenKeyboard)
        .Field("cursorIndex", &TextEditState::cursorIndex)
        .Field("selectIndex", &TextEditState::selectIndex)
        .Field("controlId", &TextEditState::controlId)
        .Field("content", &TextEditState::content)
        .Field("style", &TextEditState::style)
        .Field("rect", &TextEditState::rect)
        .Field("multiline", &TextEditState::multiline)
        .Field("hasFocus", &TextEditState::hasFocus)
        .Field("scrollOffset", &TextEditState::scrollOffset)
        .Field("revealCaret", &TextEditState::revealCaret)
        .Field("caretPixelPos", &TextEditState::caretPixelPos)
        .Constructor<&TextEditState::ctor>()
        .Method<&TextEditState::FocusGained>("FocusGained")
        .Method<&TextEditState::SelectAll>("SelectAll")
        .Method<&TextEditState::FocusLost>("FocusLost")
        .Method<&TextEditState::DeleteSelection>("DeleteSelection")
        .Method<&TextEditState::ReplaceSelection>("ReplaceSelection")
        .Method<&TextEditState::Copy>("Copy")
        .Method<&TextEditState::Paste>("Paste")
        .Method<&TextEditState::UpdateScrollOffset>("UpdateScrollOffset")
        .Method<&TextEditState::RevealIfNeeded>("RevealIfNeeded")
        .Method<&TextEditState::SyncFocus>("SyncFocus")
        .Build();
}
} // namespace OrvelEngine
