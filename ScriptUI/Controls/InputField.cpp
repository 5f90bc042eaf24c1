/*
 * Runs an editable text field: key events, pointer presses and drags, pasted text and an on-screen
 * keyboard all end as changes to one stored string and a selection held as an anchor and a focus
 * index. Activation just sets a pending flag, and LateTick later begins the editing. From then on
 * ProcessKeyEvents feeds queued keys to HandleKey, or LateTick polls the keyboard and copies its
 * filtered text back. EndEditing restores the old text after a cancel, closes the keyboard and
 * raises the submit event. The keyboard is static and shared between fields, so focus and the
 * router's current selection decide whose text it holds. The last function describes the classes
 * to the script runtime.
 */
#include "ScriptUI/Controls/InputField.h"
#include <algorithm>
#include <cwctype>
#include <locale.h>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/GUIClasses.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/Events/UIEventRouter.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
namespace
{
// The punctuation an e-mail address may hold beside letters, digits, the at
// sign and full stops.
constexpr char16_t kEmailPunctuation[] = u"!#$%&'*+-/=?^_`{|}~";

// One row of presets that ApplyContentKind copies into a field. The Pin row {true, 2, 4, 1}, for
// example, makes the field single-line and sets entry kind 2, keyboard layout 4 and character rule
// 1.
struct ContentSettings
{
    // When false the field keeps the line kind it has, which lets Standard and Autocorrected
    // fields be multi-line.
    bool forcesLineKind;
    int32_t inputType;
    int32_t keyboardType;
    int32_t validation;
};

// By content kind 0..8: single line (unless the kind leaves the line kind),
// entry kind, keyboard layout, character rule.
constexpr ContentSettings kContentSettings[] = {
    {false, 0, 0, 0}, // Standard
    {false, 1, 0, 0}, // Autocorrected
    {true, 0, 4, 1},  // IntegerNumber
    {true, 0, 2, 2},  // DecimalNumber
    {true, 0, 1, 3},  // Alphanumeric
    {true, 0, 0, 4},  // PersonName
    {true, 0, 7, 5},  // EmailAddress
    {true, 2, 0, 0},  // Password
    {true, 2, 4, 1},  // Pin
};

// Asks the engine anew on each call, so nothing here goes stale. It answers only while no
// replacement function is set.
InputFieldPlatform EnginePlatform()
{
    return {E::Application::get_platform(), E::TouchScreenKeyboard::get_platformSupported()};
}

// Null means the engine is asked. The pointer is process-wide, so a replacement applies to all
// fields at once, and it is read without a lock.
InputFieldPlatformFunction g_PlatformFunction = nullptr;

// Copies the characters, so edits to the result leave the script string untouched. Null becomes
// empty text, and the length counts 16-bit units, so a character outside the basic plane counts as
// two.
std::u16string ToU16(const System::String* s)
{
    if (s == nullptr)
        return std::u16string();
    return std::u16string(Durnex::StringChars(s), static_cast<size_t>(Durnex::StringLength(s)));
}

// Makes a new script string from the edited copy; the length is passed along, so the end is not
// searched for.
Ref<System::String> FromU16(const std::u16string& s)
{
    return Durnex::NewStringUtf16(s.data(), static_cast<int32_t>(s.size()));
}

// Length of the text an input method is still composing, which is not yet part of the content. It
// shifts the composed indices below and blocks the script-facing index setters while it is not 0.
int32_t CompositionLength()
{
    Ref<System::String> composition = E::Input::get_compositionString();
    return composition.Get() != nullptr ? composition->get_Length() : 0;
}

// ASCII alone by design of the comparisons: an accented letter such as é is refused by the rules
// that use this.
bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool IsSeparator(char16_t c)
{
    return std::find(std::begin(InputField::kWordSeparators), std::end(InputField::kWordSeparators), c) !=
           std::end(InputField::kWordSeparators);
}

// The character at `index` clamped into the text, or `whenEmpty`.
char16_t ClampedAt(const std::u16string& text, int32_t index, char16_t whenEmpty)
{
    // Needed before the clamp: with no characters `last` would be -1, and std::clamp has no
    // defined result when its upper bound lies below its lower one.
    if (text.empty())
        return whenEmpty;
    const int32_t last = static_cast<int32_t>(text.size()) - 1;
    // For "abc", index 5 gives 'c' and index -1 gives 'a'. The validators rely on this when the
    // caret stands at the end of the text.
    return text[static_cast<size_t>(std::clamp(index, 0, last))];
}

// Letters and their case by Unicode: the process's C locale knows only the
// ASCII ones, and a name may well hold others. Without a Unicode locale the
// C locale's answers stand.
locale_t UnicodeCharacterClasses()
{
    // Created on first use and kept for the life of the process. A failed newlocale gives 0, which
    // is kept as well, so callers must test for 0 before using the _l functions.
    static const locale_t s_Classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return s_Classes;
}

bool IsLetter(wint_t c)
{
    const locale_t classes = UnicodeCharacterClasses();
    return classes != static_cast<locale_t>(0) ? iswalpha_l(c, classes) != 0 : std::iswalpha(c) != 0;
}
bool IsLowerCase(wint_t c)
{
    const locale_t classes = UnicodeCharacterClasses();
    return classes != static_cast<locale_t>(0) ? iswlower_l(c, classes) != 0 : std::iswlower(c) != 0;
}
bool IsUpperCase(wint_t c)
{
    const locale_t classes = UnicodeCharacterClasses();
    return classes != static_cast<locale_t>(0) ? iswupper_l(c, classes) != 0 : std::iswupper(c) != 0;
}
// The case forms of a letter, kept to the letter when they leave 16 bits.
char16_t InCase(wint_t c, bool upper)
{
    // wint_t can hold code points above 0xFFFF but the text is made of 16-bit units, so a mapping
    // that does not fit falls back to the letter itself instead of being cut to a wrong character.
    const locale_t classes = UnicodeCharacterClasses();
    wint_t mapped = upper ? std::towupper(c) : std::towlower(c);
    if (classes != static_cast<locale_t>(0))
        mapped = upper ? towupper_l(c, classes) : towlower_l(c, classes);
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : static_cast<char16_t>(c);
}

// Returns the character to insert, perhaps in the other case, or 0 to refuse it. Appending to
// "ann" passes pos 3, and the clamp makes both `last` and `next` the final 'n', so a typed 'B'
// comes back as 'b'. An empty text counts as following a space, so a first 'a' becomes 'A'.
char16_t ValidatePersonName(const std::u16string& text, int32_t pos, char16_t ch)
{
    const char16_t last = ClampedAt(text, pos, u' ');
    const char16_t next = ClampedAt(text, pos + 1, u'\n');
    const wint_t wide = static_cast<wint_t>(ch);
    if (IsLetter(wide))
    {
        if (IsLowerCase(wide) && last == u' ')
            return InCase(wide, true);
        // Capitals inside a word are lowered, except straight after an apostrophe: in "O'B" the B
        // stays as typed.
        if (IsUpperCase(wide) && last != u' ' && last != u'\'')
            return InCase(wide, false);
        return ch;
    }
    // A space may not stand beside another space or an apostrophe. As an empty text reads as a
    // space before the caret, a name cannot start with one.
    if (ch == u' ')
        return last != u' ' && last != u'\'' && next != u' ' && next != u'\'' ? ch : 0;
    // One apostrophe at most in the whole name, and not after a space or at the start: "O" accepts
    // one, "O'B" refuses a second.
    if (ch == u'\'')
        return last != u' ' && last != u'\'' && next != u'\'' && text.find(u'\'') == std::u16string::npos ? ch : 0;
    return 0;
}

// Checks one character at a time, so it keeps out characters that could not belong but does not
// prove that the finished text is a complete address.
char16_t ValidateEmail(const std::u16string& text, int32_t pos, char16_t ch)
{
    if (IsAsciiLetterOrDigit(ch))
        return ch;
    // The first at sign is accepted wherever it is typed; with one present, a further one is
    // refused.
    if (ch == u'@')
        return text.find(u'@') == std::u16string::npos ? ch : 0;
    // The view ends before the array's terminating zero, so a zero character is not taken for
    // punctuation.
    if (std::u16string_view(kEmailPunctuation).find(ch) != std::u16string_view::npos)
        return ch;
    if (ch == u'.')
    {
        // Two full stops may not touch. Appending '.' to "a." finds '.' as `last` and gives 0;
        // appending it to "a.b" finds 'b' and is accepted.
        const char16_t last = ClampedAt(text, pos, u' ');
        // An empty text has no next character.
        const char16_t next = text.empty() ? u'\0' : ClampedAt(text, pos + 1, u'\n');
        return last != u'.' && next != u'.' ? ch : 0;
    }
    return 0;
}
} // namespace

Durnex::Image* Detail::ValidateCharacterCallbackName::PlainImage() { return Durnex::FindOpenImage(kScriptUIImageName); }

// Passing null hands the question back to the engine.
void SetInputFieldPlatformFunction(InputFieldPlatformFunction function) { g_PlatformFunction = function; }

InputFieldPlatform CurrentInputFieldPlatform()
{
    return g_PlatformFunction != nullptr ? g_PlatformFunction() : EnginePlatform();
}

// One keyboard for all fields, null while none is open. BeginEditing fills it and EndEditing
// empties it; CanDragSelect refuses drags in any field while it is set.
Ref<E::TouchScreenKeyboard> InputField::sharedKeyboard;
const char16_t InputField::kWordSeparators[3] = {u' ', u'.', u','};

// Gives a new field its defaults and the objects its methods use without a null test, such as the
// scratch event that ProcessKeyEvents fills.
void InputField::ctor()
{
    asteriskChar = u'*';
    onSubmit = Durnex::New<InputSubmitEvent>();
    onValueChange = Durnex::New<InputValueChangedEvent>();
    // Channels run from 0 to 1, so the 0..255 values are divided by 255; the alpha of 192 gives
    // about 0.75, which lets the text show through the selection.
    selectionColor = E::Color{168.0F / 255.0F, 206.0F / 255.0F, 1.0F, 192.0F / 255.0F};
    textValue = System::String::Empty();
    caretBlinkRate = 1.7F;
    overlayVertices = Durnex::New<VertexList>();
    textAtFocus = System::String::Empty();
    eventScratch = Durnex::New<E::Event>();
    Selectable::ctor();
}

// ---- Content and settings --------------------------------------------------------

Ref<System::String> InputField::GetText()
{
    // While the on-screen keyboard is active and this field's object is selected, the keyboard's
    // text is newer than textValue, which catches up in LateTick. The selection test keeps another
    // field from reporting text typed for this one.
    if (sharedKeyboard.Get() != nullptr && sharedKeyboard->get_active() && CurrentInputFieldPlatform().keyboardSupported)
    {
        Ref<UIEventRouter> router = UIEventRouter::get_activeRouter();
        if (router.Get() != nullptr && SameObject(router->get_currentSelection(), get_ownerGameObject()))
            return sharedKeyboard->get_text();
    }
    return textValue;
}

// Makes a fresh copy on each call. Take the copy once and measure that, as the editing methods do,
// so that indices and characters belong to the same text.
std::u16string InputField::Content() { return ToU16(GetText().Get()); }

int32_t InputField::ContentLength()
{
    Ref<System::String> text = GetText();
    return text.Get() != nullptr ? text->get_Length() : 0;
}

// Replaces the stored string and nothing else: callers must fix the indices, raise the change
// event, redraw the label and, where needed, write the keyboard's text.
void InputField::StoreContent(const std::u16string& content) { textValue = FromU16(content); }

// Sets the text from script without applying the character rule or the limit. Null becomes empty
// text, and setting the text already shown returns early with no event, which also stops a
// listener that sets the same text again from looping.
void InputField::SetText(Ref<System::String> value)
{
    if (value.Get() == nullptr)
        value = System::String::Empty();
    if (System::String::Equals(GetText().Get(), value.Get()))
        return;
    textValue = value;
    // The keyboard is shared: only the field editing with it writes its
    // text, or another field's script text would be read back into that one.
    if (sharedKeyboard.Get() != nullptr && hasFocus)
        sharedKeyboard->set_text(textValue);
    // The indices are pulled in before listeners run, since one may read the caret. With the
    // anchor at 8 and a new text of 3 characters, both indices become 3.
    const int32_t length = textValue->get_Length();
    if (anchorIndex > length)
    {
        anchorIndex = length;
        focusIndex = length;
    }
    RaiseValueChange();
    RefreshLabel();
}

void InputField::SetContentKind(int32_t kind)
{
    if (SetIfChanged(contentKind, kind))
        ApplyContentKind();
}

// Writes the members directly and not through the set_ methods, because those would turn the kind
// to Custom as soon as a value changed.
void InputField::ApplyContentKind()
{
    // Kinds beyond the table, Custom among them, leave the settings as they are; the test also
    // keeps a stray number from reading outside the array.
    if (contentKind < 0 || contentKind > 8)
        return;
    const ContentSettings& settings = kContentSettings[contentKind];
    if (settings.forcesLineKind)
        lineKind = static_cast<int32_t>(InputLineKind::SingleLine);
    inputType = settings.inputType;
    keyboardType = settings.keyboardType;
    validation = settings.validation;
}

// Called after one setting was changed by hand, when the named kind no longer describes the field.
// Switching to Custom applies no presets, so the value just set survives.
void InputField::SetCustom()
{
    if (contentKind != static_cast<int32_t>(InputContentKind::Custom))
        SetContentKind(static_cast<int32_t>(InputContentKind::Custom));
}

// Keeps the present kind if it is already Custom or is one of the two given, whose presets leave
// the changed setting open.
void InputField::SetCustomUnless(InputContentKind first, InputContentKind second)
{
    if (contentKind == static_cast<int32_t>(InputContentKind::Custom) || contentKind == static_cast<int32_t>(first) ||
        contentKind == static_cast<int32_t>(second))
        return;
    SetContentKind(static_cast<int32_t>(InputContentKind::Custom));
}

// Standard and Autocorrected do not force a line kind, so they stay true after the change; any
// other named kind becomes Custom.
void InputField::set_lineType(int32_t value)
{
    if (SetIfChanged(lineKind, value))
        SetCustomUnless(InputContentKind::Standard, InputContentKind::Autocorrected);
}

void InputField::set_inputType(int32_t value)
{
    if (SetIfChanged(inputType, value))
        SetCustom();
}

void InputField::set_keyboardType(int32_t value)
{
    if (SetIfChanged(keyboardType, value))
        SetCustom();
}

void InputField::set_characterValidation(int32_t value)
{
    if (SetIfChanged(validation, value))
        SetCustom();
}

// ---- Index model -----------------------------------------------------------------

int32_t InputField::ClampIndex(int32_t index) { return std::clamp(index, 0, ContentLength()); }

// Where the anchor appears with the composition counted in: an index of 4 with 2 characters being
// composed reads as 6. With no composition it equals the stored index.
int32_t InputField::ComposedAnchor() { return anchorIndex + CompositionLength(); }

// Stores the value clamped to 0..content length, so callers may pass one step too far, such as -1
// from MoveLeft at the start. The content must be stored first, as the clamp measures the present
// text.
void InputField::SetComposedAnchor(int32_t value) { anchorIndex = ClampIndex(value); }

int32_t InputField::ComposedFocus() { return focusIndex + CompositionLength(); }

void InputField::SetComposedFocus(int32_t value) { focusIndex = ClampIndex(value); }

// Moves both ends to the same place, which leaves a caret and no selection.
void InputField::set_caretPosition(int32_t value)
{
    set_selectionAnchorPosition(value);
    set_selectionFocusPosition(value);
}

// Ignored while an input method is composing, so a script cannot move the insertion point under
// unfinished text.
void InputField::set_selectionAnchorPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    anchorIndex = ClampIndex(value);
}

void InputField::set_selectionFocusPosition(int32_t value)
{
    if (CompositionLength() != 0)
        return;
    focusIndex = ClampIndex(value);
}

// ---- Events ----------------------------------------------------------------------

void InputField::RaiseValueChange()
{
    if (onValueChange.Get() != nullptr)
        onValueChange->Raise(GetText());
}

// Sends textValue and not GetText, as EndEditing has closed the keyboard by then and the stored
// text is the final one.
void InputField::RaiseSubmit()
{
    if (onSubmit.Get() != nullptr)
        onSubmit->Raise(textValue);
}

// Raises the change event whether or not the text differs. Scripts reach it as ForceLabelUpdate,
// so their listeners must expect an unchanged text.
void InputField::NotifyAndRefresh()
{
    RaiseValueChange();
    RefreshLabel();
}

// ---- Editing ---------------------------------------------------------------------

void InputField::SelectAll()
{
    // The anchor goes to the end and the focus to the start, so a following shift and arrow key
    // moves the start of the selection. Redrawing is left to the caller.
    SetComposedAnchor(ContentLength());
    SetComposedFocus(0);
}

// With shift just the focus moves, which extends the selection from the anchor; without it both
// ends go to 0.
void InputField::MoveToStart(bool shift)
{
    if (shift)
        SetComposedFocus(0);
    else
    {
        SetComposedAnchor(0);
        SetComposedFocus(ComposedAnchor());
    }
    RefreshLabel();
}

void InputField::MoveToEnd(bool shift)
{
    const int32_t length = ContentLength();
    if (shift)
        SetComposedFocus(length);
    else
    {
        SetComposedAnchor(length);
        SetComposedFocus(ComposedAnchor());
    }
    RefreshLabel();
}

void InputField::MoveLeft(bool shift, bool word)
{
    if (HasSelection() && !shift)
    {
        const int32_t start = std::min(ComposedAnchor(), ComposedFocus());
        SetComposedAnchor(start);
        SetComposedFocus(start);
        return;
    }
    // At the start of the text this is -1; the setters clamp it to 0.
    const int32_t target = word ? PreviousWordStart() : ComposedFocus() - 1;
    if (!shift)
        SetComposedAnchor(target);
    SetComposedFocus(target);
}

// Mirror of MoveLeft: a selection 2..5 collapses to 5, and a target past the end is clamped to the
// length.
void InputField::MoveRight(bool shift, bool word)
{
    if (HasSelection() && !shift)
    {
        const int32_t end = std::max(ComposedAnchor(), ComposedFocus());
        SetComposedAnchor(end);
        SetComposedFocus(end);
        return;
    }
    const int32_t target = word ? NextWordStart() : ComposedFocus() + 1;
    if (!shift)
        SetComposedAnchor(target);
    SetComposedFocus(target);
}

// Gives the index just after the next separator. In "ab cd" from 0 the search starts at 1, finds
// the space at 2 and returns 3; from 3 it finds none and returns the length, 5.
int32_t InputField::NextWordStart()
{
    const std::u16string content = Content();
    const int32_t length = static_cast<int32_t>(content.size());
    const int32_t from = ComposedFocus() + 1;
    if (from >= length)
        return length;
    for (int32_t i = std::max(from, 0); i < length; ++i)
        if (IsSeparator(content[static_cast<size_t>(i)]))
            return i + 1;
    return length;
}

// Starts two back so that a caret already at a word's start passes the separator before it. In "ab
// cd", focus 5 looks at 3, then finds the space at 2 and returns 3; focus 3 starts at 1, finds
// nothing and returns 0.
int32_t InputField::PreviousWordStart()
{
    const int32_t from = ComposedFocus() - 2;
    if (from < 0)
        return 0;
    const std::u16string content = Content();
    for (int32_t i = std::min(from, static_cast<int32_t>(content.size()) - 1); i >= 0; --i)
        if (IsSeparator(content[static_cast<size_t>(i)]))
            return i + 1;
    return 0;
}

// The ends may stand in either order, so the smaller one is the start. Both are clamped because a
// composition's length can push them past the content, where substr would throw.
Ref<System::String> InputField::SelectedText()
{
    if (!HasSelection())
        return System::String::Empty();
    const std::u16string content = Content();
    const int32_t length = static_cast<int32_t>(content.size());
    const int32_t start = std::clamp(std::min(ComposedAnchor(), ComposedFocus()), 0, length);
    const int32_t end = std::clamp(std::max(ComposedAnchor(), ComposedFocus()), 0, length);
    return FromU16(content.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

// Cuts the range out and raises no event, so that callers can join it with an insertion and
// announce the change once.
void InputField::DeleteSelection()
{
    if (!HasSelection())
        return;
    const std::u16string content = Content();
    const int32_t length = static_cast<int32_t>(content.size());
    const int32_t anchor = ComposedAnchor();
    const int32_t focus = ComposedFocus();
    const size_t start = static_cast<size_t>(std::clamp(std::min(anchor, focus), 0, length));
    const size_t end = static_cast<size_t>(std::clamp(std::max(anchor, focus), 0, length));
    StoreContent(content.substr(0, start) + content.substr(end));
    // Brings the larger index down to the smaller, leaving a caret at the cut. "hello" with anchor
    // 1 and focus 3 becomes "hlo" with both at 1.
    if (anchor < focus)
        SetComposedFocus(anchor);
    else
        SetComposedAnchor(focus);
}

// Deletes the selection or the character before the caret: "abc" with the caret at 2 becomes "ac"
// with the caret at 1. At the start of the text it returns with no event, since nothing changed.
void InputField::Backspace()
{
    if (HasSelection())
        DeleteSelection();
    else
    {
        const int32_t anchor = ComposedAnchor();
        if (anchor <= 0)
            return;
        std::u16string content = Content();
        // The composed anchor includes the length of text still being composed and can lie past
        // the content, where the erase would be out of range.
        if (anchor > static_cast<int32_t>(content.size()))
            return;
        content.erase(static_cast<size_t>(anchor - 1), 1);
        StoreContent(content);
        SetComposedAnchor(anchor - 1);
        SetComposedFocus(anchor - 1);
    }
    RaiseValueChange();
    RefreshLabel();
}

// Removes the character after the caret, so the indices stay where they are. With the caret at the
// end there is nothing to remove and no event is raised.
void InputField::DeleteForward()
{
    if (HasSelection())
        DeleteSelection();
    else
    {
        std::u16string content = Content();
        const int32_t anchor = ComposedAnchor();
        if (anchor < 0 || anchor >= static_cast<int32_t>(content.size()))
            return;
        content.erase(static_cast<size_t>(anchor), 1);
        StoreContent(content);
    }
    RaiseValueChange();
    RefreshLabel();
}

// The common last step for typed and pasted characters: it replaces the selection, keeps the limit
// and moves the caret on. A limit of 0 or less means no limit.
void InputField::InsertCharacter(char16_t c)
{
    // Done before the limit is tested, so in a full field typing over a selection still works: the
    // deleted characters make room.
    DeleteSelection();
    std::u16string content = Content();
    // The selection stays deleted even when the limit refuses the character.
    if (characterLimit > 0 && static_cast<int32_t>(content.size()) >= characterLimit)
        return;
    // The stored anchor is used here and not the composed one, as text being composed is not in
    // the content.
    const size_t at = static_cast<size_t>(std::clamp(anchorIndex, 0, static_cast<int32_t>(content.size())));
    content.insert(at, 1, c);
    StoreContent(content);
    // Comes after the content is stored, because the setters clamp to its length. Appending 'c' to
    // "ab" needs index 3, which would be cut to 2 against the old text.
    const int32_t next = ComposedAnchor() + 1;
    SetComposedAnchor(next);
    SetComposedFocus(next);
    RaiseValueChange();
}

// Filters one character and inserts what is left of it. A script validator takes the place of the
// built-in rule, and either may change the character or give 0 to refuse it. A refusal returns
// before InsertCharacter, so the selection stays.
void InputField::AppendCharacter(char16_t c)
{
    // Where an on-screen keyboard is supported, its text arrives through LateTick, so characters
    // from key events are dropped here.
    if (CurrentInputFieldPlatform().keyboardSupported)
        return;
    if (onValidateInput.Get() != nullptr)
        c = onValidateInput->Invoke(GetText(), ComposedAnchor(), c);
    else if (validation != static_cast<int32_t>(InputCharacterRule::None))
        c = ValidateCharacter(GetText(), ComposedAnchor(), c);
    if (c == 0)
        return;
    InsertCharacter(c);
}

// Sends pasted text through the same rule and limit as typing, one character at a time. Each
// character inserted raises its own change event, so pasting "abc" can raise three.
void InputField::AppendText(Ref<System::String> text)
{
    if (CurrentInputFieldPlatform().keyboardSupported || text.Get() == nullptr)
        return;
    const std::u16string characters = ToU16(text.Get());
    // Characters below the space are skipped, so line breaks and tabs in the pasted text are lost,
    // in multi-line fields too.
    for (char16_t c : characters)
        if (c >= u' ')
            AppendCharacter(c);
}

char16_t InputField::ValidateCharacter(Ref<System::String> textObject, int32_t pos, char16_t ch)
{
    return ValidateCharacterIn(ToU16(textObject.Get()), pos, ch);
}

// Answers with the character to insert, which may differ from the one given, or 0 to refuse it. It
// takes a plain string so that LateTick can check long texts without making a script string for
// each character.
char16_t InputField::ValidateCharacterIn(const std::u16string& text, int32_t pos, char16_t ch)
{
    // A disabled field filters nothing.
    if (validation == static_cast<int32_t>(InputCharacterRule::None) || !get_enabled())
        return ch;
    switch (static_cast<InputCharacterRule>(validation))
    {
        case InputCharacterRule::Integer:
        case InputCharacterRule::Decimal:
            // Nothing may go before a leading minus: with "-5" and the caret at 0, both a digit
            // and a second minus are refused.
            if (pos == 0 && !text.empty() && text[0] == u'-')
                return 0;
            // Settles every character from '0' upwards: '7' passes and 'a' is refused. Only lower
            // codes go on, among them the minus and the full stop.
            if (ch >= u'0')
                return ch <= u'9' ? ch : 0;
            if (ch == u'-' && pos == 0)
                return ch;
            // Both number rules share this case, so the rule is tested again: a full stop needs
            // the Decimal rule and a text that has none yet.
            if (ch == u'.' && validation == static_cast<int32_t>(InputCharacterRule::Decimal) &&
                text.find(u'.') == std::u16string::npos)
                return ch;
            return 0;
        case InputCharacterRule::Alphanumeric:
            return IsAsciiLetterOrDigit(ch) ? ch : 0;
        case InputCharacterRule::PersonName:
            return ValidatePersonName(text, pos, ch);
        case InputCharacterRule::EmailAddress:
            return ValidateEmail(text, pos, ch);
        // A rule number without a case of its own refuses all input.
        default:
            return 0;
    }
}

// Reads the clipboard by pasting into a scratch editor that is dropped afterwards; a missing
// content object gives empty text.
Ref<System::String> InputField::GetClipboardText()
{
    Ref<E::TextEditState> editor = Durnex::New<E::TextEditState>();
    editor->Paste();
    return editor->content.Get() != nullptr ? editor->content->get_text() : System::String::Empty();
}

// Works through a scratch editor, in order: the text is set and then wholly selected before the
// copy.
void InputField::SetClipboardText(Ref<System::String> value)
{
    Ref<E::TextEditState> editor = Durnex::New<E::TextEditState>();
    editor->content->set_text(value);
    editor->FocusGained();
    editor->SelectAll();
    editor->Copy();
}

// ---- Focus and the on-screen keyboard ----------------------------------------------

bool InputField::UsesHiddenMobileInput()
{
    // The field's own hideMobileInput counts for the three codes tested below; any other platform
    // hides the input regardless of it.
    const int32_t platform = CurrentInputFieldPlatform().platformCode;
    if (platform == 8 || platform == 11 || platform == 22)
        return hideMobileInput;
    return true;
}

// Only asks for editing, which starts in the next LateTick. Without a label, a font, a live object
// or interactability the request is dropped.
void InputField::ActivateField()
{
    if (IsNone(displayText) || displayText->get_font().Get() == nullptr || !IsLive() || !IsInteractable())
        return;
    // A field still in focus whose keyboard has gone inactive gets the same keyboard back, filled
    // with the stored text, since LateTick will not begin again while hasFocus is set.
    if (hasFocus && sharedKeyboard.Get() != nullptr && !sharedKeyboard->get_active())
    {
        sharedKeyboard->set_active(true);
        sharedKeyboard->set_text(textValue);
    }
    activatePending = true;
}

void InputField::BeginEditing()
{
    Ref<UIEventRouter> router = UIEventRouter::get_activeRouter();
    // This object must be the current selection, because GetText reads the keyboard only for the
    // selected object.
    if (router.Get() != nullptr && !SameObject(router->get_currentSelection(), get_ownerGameObject()))
        router->SetSelection(get_ownerGameObject());
    if (!EditsInPlace())
    {
        if (E::Input::get_touchAvailable())
            E::TouchScreenKeyboard::set_hideInput(UsesHiddenMobileInput());
        const auto layout = static_cast<E::TouchScreenKeyboardType>(keyboardType);
        // Password entry needs the longer call, whose last argument asks for hidden characters;
        // autocorrection is off there.
        if (inputType == static_cast<int32_t>(InputEntryKind::Password))
            sharedKeyboard = E::TouchScreenKeyboard::CreateAndShow(textValue, layout, false, IsMultiLine(), true);
        else
            sharedKeyboard = E::TouchScreenKeyboard::CreateAndShowPlain(
                textValue, layout, inputType == static_cast<int32_t>(InputEntryKind::AutoCorrect), IsMultiLine());
    }
    else
    {
        E::Input::set_imeCompositionMode(E::IMECompositionMode::On);
        // The whole text starts out selected, so the first character typed replaces it.
        SelectAll();
    }
    hasFocus = true;
    // Kept so that EndEditing can put the text back after a cancel.
    textAtFocus = GetText();
    canceled = false;
    ShowCaretNow();
    RefreshLabel();
}

// Reached from the Return and Escape keys, from losing the selection, from disabling and from
// scripts, so more than one call may come for the same edit. The focus test lets the first do the
// work and the others return.
void InputField::EndEditing()
{
    if (!hasFocus)
        return;
    focusTransitionDone = false;
    // Cleared before the old text is restored: SetText writes to the keyboard only for a field in
    // focus, so the restored text stays out of the closing keyboard.
    hasFocus = false;
    // The keyboard is closed whenever this field had it, interactable or
    // not: a keyboard left behind would keep every field from taking presses.
    const bool finish = !IsNone(displayText) && IsInteractable();
    if (finish && canceled)
        SetText(textAtFocus);
    if (sharedKeyboard.Get() != nullptr)
    {
        sharedKeyboard->set_active(false);
        sharedKeyboard = nullptr;
    }
    if (finish)
    {
        anchorIndex = 0;
        focusIndex = 0;
        // Raised after a cancel too, then with the restored text. `canceled` stays set until the
        // next BeginEditing, so a listener can tell the two apart.
        RaiseSubmit();
        E::Input::set_imeCompositionMode(E::IMECompositionMode::Auto);
    }
    MarkOverlayDirty();
}

// Runs the part of editing that must be polled: it starts pending activations and, with an
// on-screen keyboard, brings the text across and notices when the keyboard is done, canceled or
// gone.
void InputField::LateTick()
{
    if (activatePending)
    {
        // Cleared first, so a request made while the field already has focus is dropped and does
        // not restart the edit, which would overwrite textAtFocus.
        activatePending = false;
        if (!hasFocus)
        {
            BeginEditing();
            return;
        }
    }
    if (EditsInPlace() || !hasFocus)
        return;
    AlignCaretRect();
    if (sharedKeyboard.Get() == nullptr || !sharedKeyboard->get_active())
    {
        if (sharedKeyboard.Get() != nullptr && sharedKeyboard->get_wasCanceled())
            canceled = true;
        // Goes through OnLoseSelection and not straight to EndEditing, so that the base class
        // drops its selected state as well.
        OnLoseSelection(nullptr);
        return;
    }
    Ref<System::String> typed = sharedKeyboard->get_text();
    // The keyboard hands over its whole text, not single keys, so any difference means rebuilding
    // the content from the start.
    if (!System::String::Equals(typed.Get(), textValue.Get()))
    {
        const std::u16string source = ToU16(typed.Get());
        std::u16string kept;
        // Shared by both ways out of the loop. The limit applies after filtering, so refused
        // characters use up none of it: with the Integer rule and a limit of 3, "1a234" is kept as
        // "1234" and cut to "123".
        const auto cutToLimit = [this, &kept] {
            if (characterLimit > 0 && static_cast<int32_t>(kept.size()) > characterLimit)
                kept.resize(static_cast<size_t>(characterLimit));
        };
        // Each character is checked as if typed at the end of what was kept so far. With the
        // Integer rule "1a2" becomes "12".
        for (char16_t c : source)
        {
            if (c == u'\r' || c == 3)
                c = u'\n';
            // The text so far becomes a string only for a script's validator:
            // one a character costs the square of a long keyboard text.
            if (onValidateInput.Get() != nullptr)
                c = onValidateInput->Invoke(FromU16(kept), static_cast<int32_t>(kept.size()), c);
            else if (validation != static_cast<int32_t>(InputCharacterRule::None))
                c = ValidateCharacterIn(kept, static_cast<int32_t>(kept.size()), c);
            if (c == u'\n' && lineKind == static_cast<int32_t>(InputLineKind::MultiLineSubmit))
            {
                // A newline submits: what came before it is the content,
                // within the limit as any other keyboard text.
                cutToLimit();
                StoreContent(kept);
                sharedKeyboard->set_text(textValue);
                OnLoseSelection(nullptr);
                return;
            }
            if (c != 0)
                kept.push_back(c);
        }
        cutToLimit();
        StoreContent(kept);
        // The clamp may measure the keyboard's text, not yet rewritten. That is long enough, since
        // each typed character adds at most one to `kept`.
        SetComposedFocus(static_cast<int32_t>(kept.size()));
        SetComposedAnchor(static_cast<int32_t>(kept.size()));
        // Written back only when filtering or the limit changed something. It has to precede the
        // change event, because that passes GetText, which may still read the keyboard.
        if (!System::String::Equals(textValue.Get(), typed.Get()))
            sharedKeyboard->set_text(textValue);
        RaiseValueChange();
        RefreshLabel();
    }
    // Tested for null again because a change listener may have ended the editing, which empties
    // the shared keyboard.
    if (sharedKeyboard.Get() != nullptr && sharedKeyboard->get_done())
    {
        if (sharedKeyboard->get_wasCanceled())
            canceled = true;
        OnLoseSelection(nullptr);
    }
}

// Drains the event queue while the field has focus. The label is redrawn once after the batch,
// which is why most key handlers leave redrawing out.
void InputField::ProcessKeyEvents(Ref<UIEventData> record)
{
    if (!hasFocus)
        return;
    bool handled = false;
    // Events other than key presses are popped and dropped. After a finishing key the loop stops,
    // so later events stay in the queue and do not reach a field that has ended its edit.
    while (E::Event::PopEvent(eventScratch))
    {
        if (eventScratch->get_rawType() != E::EventType::KeyDown)
            continue;
        handled = true;
        if (HandleKey(eventScratch) == InputEditState::Finish)
        {
            EndEditing();
            break;
        }
    }
    if (handled)
        RefreshLabel();
    // Consumed even when no key arrived, as long as the field had focus on entry.
    if (record.Get() != nullptr)
        record->Consume();
}

void InputField::OnPressClick(Ref<PointerEventInfo> record)
{
    if (record.Get() != nullptr && record->pointerButton == PointerButton::Left)
        ActivateField();
}

// The test shared by presses and drags. The keyboard is static, so one opened by another field
// refuses them here too.
bool InputField::CanDragSelect(Ref<PointerEventInfo> record)
{
    return IsLive() && IsInteractable() && record.Get() != nullptr && record->pointerButton == PointerButton::Left &&
           !IsNone(displayText) && sharedKeyboard.Get() == nullptr;
}

void InputField::OnPressDown(Ref<PointerEventInfo> record)
{
    if (!CanDragSelect(record))
        return;
    Ref<UIEventRouter> router = UIEventRouter::get_activeRouter();
    if (router.Get() != nullptr)
        router->SetSelection(get_ownerGameObject(), record);
    // Read before the base class handles the press. A press on a field without focus places no
    // caret; one during editing does.
    const bool hadFocus = hasFocus;
    Selectable::OnPressDown(record);
    // With an on-screen keyboard a press only selects: editing starts in the
    // late update and the press goes on to others.
    if (!EditsInPlace() && (sharedKeyboard.Get() == nullptr || !sharedKeyboard->get_active()))
    {
        OnGainSelection(record);
        return;
    }
    // A press in a field being edited puts the caret at the character under it.
    if (hadFocus)
    {
        // CharacterIndexAt counts from the first character drawn, so the start of the visible part
        // is added: index 2 in a label that begins at character 10 means 12.
        const int32_t index = CharacterIndexAt(ScreenToFieldLocal(record->pointerPosition)) + drawStart;
        SetComposedAnchor(index);
        SetComposedFocus(index);
    }
    RefreshLabel();
    record->Consume();
}

void InputField::OnGainSelection(Ref<UIEventData> record)
{
    Selectable::OnGainSelection(record);
    ActivateField();
}

// Ends the edit first, so the submit event is raised before the base class handles the loss.
void InputField::OnLoseSelection(Ref<UIEventData> record)
{
    EndEditing();
    Selectable::OnLoseSelection(record);
}

// Lets a selected field be opened for editing by the submit action. During an edit it does
// nothing, as HandleKey deals with Return itself.
void InputField::OnSubmitAction(Ref<UIEventData>)
{
    if (IsLive() && IsInteractable() && !hasFocus)
        activatePending = true;
}

// Holds the highlighted look for as long as the edit lasts. The first pressed state is shown as it
// is and sets the flag; after that any state asked for becomes highlighted, until EndEditing
// clears the flag.
void InputField::ApplyStateTransition(int32_t state, bool instant)
{
    constexpr int32_t kHighlighted = 1, kPressed = 2;
    if (focusTransitionDone)
        state = kHighlighted;
    else if (state == kPressed)
        focusTransitionDone = true;
    Selectable::ApplyStateTransition(state, instant);
}

void InputField::OnDisable()
{
    blinkRoutine = nullptr;
    // Disabling alone does not stop a component's coroutines: a selecting
    // drag outside the label would otherwise go on moving the selection of a
    // field that no longer hears the drag end.
    if (dragRoutine.Get() != nullptr)
        StopCoroutine(dragRoutine);
    dragRoutine = nullptr;
    // These two flags are also the drag routine's loop condition, so clearing them ends it even if
    // it were to run again.
    dragActive = false;
    dragOutside = false;
    EndEditing();
    DisableDisplay();
    Selectable::OnDisable();
}

// ---- Keys ------------------------------------------------------------------------

bool InputField::IsInsertable(char16_t c)
{
    // Code 127 is the delete control character, not text; the Delete key itself is handled in
    // HandleKey.
    if (c == 127)
        return false;
    // Accepted before the font is asked, as a font need not have glyphs for tab and newline.
    if (c == u'\t' || c == u'\n')
        return true;
    if (IsNone(displayText))
        return false;
    Ref<E::Font> font = displayText->get_font();
    return font.Get() != nullptr && font->HasCharacter(c);
}

// Last stop for keys that are not commands. A single-line field drops tabs, carriage returns
// become newlines, and what the font cannot show is left out.
void InputField::CharacterInput(char16_t c)
{
    if (c == u'\t' && !IsMultiLine())
        return;
    if (c == u'\r' || c == 3)
        c = u'\n';
    if (IsInsertable(c))
        AppendCharacter(c);
    // A key event without a character during composition means the composed text may have changed,
    // so the label is redrawn although the content is the same.
    if (c == 0 && CompositionLength() != 0)
        RefreshLabel();
}

// Turns one key press into an edit or a caret move and reports whether editing should end. Keys
// that are no command here `break` out of the switch and are treated as characters at the bottom.
InputEditState InputField::HandleKey(Ref<E::Event> event)
{
    if (event.Get() == nullptr)
        return InputEditState::Continue;
    const int32_t modifiers = static_cast<int32_t>(event->get_modifiers());
    const int32_t platform = CurrentInputFieldPlatform().platformCode;
    // Shortcuts use Command on the platform codes tested here and Control on the others.
    const int32_t actionBit = platform == 0 || platform == 1 || platform == 3 ? static_cast<int32_t>(E::EventModifiers::Command)
                                                                              : static_cast<int32_t>(E::EventModifiers::Control);
    const bool shift = (modifiers & static_cast<int32_t>(E::EventModifiers::Shift)) != 0;
    const bool alt = (modifiers & static_cast<int32_t>(E::EventModifiers::Alt)) != 0;
    const bool action = (modifiers & actionBit) != 0;
    // With shift or alt held as well, A, C, V and X are not shortcuts and go on to CharacterInput.
    const bool actionOnly = action && !shift && !alt;
    const int32_t key = static_cast<int32_t>(event->get_keyCode());
    switch (key)
    {
        case 8: // Backspace
            Backspace();
            return InputEditState::Continue;
        case 13:  // Return
        case 271: // keypad Enter
            // Only MultiLineNewline takes Return as text: it breaks out and CharacterInput inserts
            // a newline. The other line kinds finish the edit.
            if (lineKind != static_cast<int32_t>(InputLineKind::MultiLineNewline))
                return InputEditState::Finish;
            break;
        case 27: // Escape
            // Must be set before finishing, since EndEditing reads it to decide whether the old
            // text comes back.
            canceled = true;
            return InputEditState::Finish;
        case 127: // Delete
            DeleteForward();
            return InputEditState::Continue;
        case 97: // A
            if (!actionOnly)
                break;
            SelectAll();
            return InputEditState::Continue;
        case 99: // C
            if (!actionOnly)
                break;
            // A field that hides its characters leaves the clipboard alone, yet the key counts as
            // handled and is not typed.
            if (!HidesCharacters())
                SetClipboardText(SelectedText());
            return InputEditState::Continue;
        case 118: // V
            if (!actionOnly)
                break;
            AppendText(GetClipboardText());
            return InputEditState::Continue;
        case 120: // X
            if (!actionOnly)
                break;
            if (!HidesCharacters())
            {
                // Copied before the deletion, which collapses the selection. DeleteSelection
                // raises no event, so the change is announced here.
                SetClipboardText(SelectedText());
                DeleteSelection();
                RaiseValueChange();
                RefreshLabel();
            }
            return InputEditState::Continue;
        case 273: // Up arrow
            MoveUp(shift);
            return InputEditState::Continue;
        case 274: // Down arrow
            MoveDown(shift);
            return InputEditState::Continue;
        case 275: // Right arrow
            // With the shortcut modifier held, the arrow moves by words.
            MoveRight(shift, action);
            return InputEditState::Continue;
        case 276: // Left arrow
            MoveLeft(shift, action);
            return InputEditState::Continue;
        case 278: // Home
            MoveToStart(shift);
            return InputEditState::Continue;
        case 279: // End
            MoveToEnd(shift);
            return InputEditState::Continue;
        default:
            break;
    }
    CharacterInput(event->get_character());
    return InputEditState::Continue;
}

// A selection without shift first collapses to its start and the move goes on from there, unlike
// MoveLeft, which stops after collapsing. A single-line field has no line above, so the caret goes
// to 0.
void InputField::MoveUp(bool shift, bool toLineStart)
{
    if (HasSelection() && !shift)
    {
        const int32_t start = std::min(ComposedAnchor(), ComposedFocus());
        SetComposedAnchor(start);
        SetComposedFocus(start);
    }
    const int32_t target = IsMultiLine() ? LineUpIndex(ComposedFocus(), toLineStart) : 0;
    if (!shift)
        SetComposedAnchor(target);
    SetComposedFocus(target);
}

// Mirror of MoveUp: it collapses to the selection's end first, and in a single-line field goes to
// the end of the text.
void InputField::MoveDown(bool shift, bool toLineEnd)
{
    if (HasSelection() && !shift)
    {
        const int32_t end = std::max(ComposedAnchor(), ComposedFocus());
        SetComposedAnchor(end);
        SetComposedFocus(end);
    }
    const int32_t target = IsMultiLine() ? LineDownIndex(ComposedFocus(), toLineEnd) : ContentLength();
    if (!shift)
        SetComposedAnchor(target);
    SetComposedFocus(target);
}

// ---- Label -----------------------------------------------------------------------

void InputField::OnEnable()
{
    Selectable::OnEnable();
    // The stored text may be null by the time the field is enabled; later code such as SetText
    // calls methods on it without a test.
    if (textValue.Get() == nullptr)
        textValue = System::String::Empty();
    drawStart = 0;
    drawEnd = ContentLength();
    EnableDisplay();
}

// ---- Selecting with a pointer ------------------------------------------------------

namespace
{
// Moves the selection's focus towards a pointer held outside the label, a
// line every tenth of a second in a multi-line field and a character every
// twentieth in a single-line one, until the drag ends or comes back in.
Durnex::Enumerator DragOutsidePasses(Ref<InputField> field, Ref<PointerEventInfo> record)
{
    // Checked again after each wait, so ending the drag, coming back over the label or losing the
    // label stops the routine. The parameters are held by value, since the coroutine outlives the
    // call that made it.
    while (field->dragActive && field->dragOutside && !IsNone(field->displayText))
    {
        Ref<E::RectTransform> labelRect = field->displayText->GetRectTransform();
        E::Vector2 local{};
        E::RectTransformUtility::ScreenToLocalPointInRect(labelRect, record->pointerPosition, record->pressCamera(), local);
        const E::Rect r = labelRect->get_rect();
        const bool multiLine = field->IsMultiLine();
        if (multiLine)
        {
            // The y axis points up, so above the top edge moves up a line and below the bottom
            // edge moves down. Each move passes shift as true, which keeps the anchor fixed and
            // extends the selection.
            if (local.y > r.y + r.height)
                field->MoveUp(true, true);
            else if (local.y < r.y)
                field->MoveDown(true, true);
        }
        else
        {
            if (local.x < r.x)
                field->MoveLeft(true, false);
            else if (local.x > r.x + r.width)
                field->MoveRight(true, false);
        }
        field->RefreshLabel();
        co_yield Durnex::New<E::WaitForSeconds>(multiLine ? 0.1F : 0.05F);
    }
    // Tells OnDragMove that no routine is running, so that the next time the pointer leaves the
    // label a new one can start.
    field->dragRoutine = nullptr;
}
} // namespace

void InputField::OnDragStart(Ref<PointerEventInfo> record)
{
    if (CanDragSelect(record))
        dragActive = true;
}

void InputField::OnDragMove(Ref<PointerEventInfo> record)
{
    if (!CanDragSelect(record))
        return;
    Ref<E::RectTransform> labelRect = displayText->GetRectTransform();
    E::Vector2 local{};
    E::RectTransformUtility::ScreenToLocalPointInRect(labelRect, record->pointerPosition, record->pressCamera(), local);
    // Just the focus follows the pointer; the anchor stays where the press put it, and the text
    // between them is the selection.
    SetComposedFocus(CharacterIndexAt(local) + drawStart);
    MarkOverlayDirty();
    dragOutside = !E::RectTransformUtility::RectangleContainsScreenPoint(labelRect, record->pointerPosition, record->pressCamera());
    // At most one routine runs at a time, however many moves arrive outside the label. The handle
    // is kept so that OnDisable can stop it.
    if (dragOutside && dragRoutine.Get() == nullptr)
        dragRoutine = StartCoroutine(Ref<System::Object>(DragOutsideRoutine(record).Object()));
    record->Consume();
}

// A left drag that ends is over even where the field no longer takes drags
// (made non-interactable, or a keyboard opened meanwhile): left active, the
// routine above would go on extending the selection for good.
void InputField::OnDragStop(Ref<PointerEventInfo> record)
{
    if (record.Get() != nullptr && record->pointerButton == PointerButton::Left)
        dragActive = false;
}

// Wraps the field in a Ref, which the coroutine keeps with the record between its passes.
Durnex::Enumerator InputField::DragOutsideRoutine(Ref<PointerEventInfo> record)
{
    return DragOutsidePasses(Ref<InputField>(this), record);
}
} // namespace ScriptUI

namespace ScriptUI
{
// Describes the enums, events and InputField to the script runtime and returns the finished
// InputField class. The strings are the names scripts see and can differ from the C++ ones:
// SetContentKind is registered as set_contentType.
Durnex::Class* RegisterInputFieldClasses(Durnex::Image* image, Durnex::Class* selectable)
{
    using namespace Durnex;
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    // Private to scripts but marked for saving, so these values are part of a field's stored
    // settings.
    const MemberOptions stored{.flags = kFieldPrivate, .attributes = {Attr(serializeField)}};
    // For state that lives only while the program runs, such as the selection, the focus and the
    // drag; it is not saved with the field.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    // Attaches a further name to a saved field. These strings have to match names in stored data,
    // so they must not be changed along with a member's name.
    const auto formerly = [](const char* name) { return Attr<E::Serialization::FormerlySerializedAsAttribute>(NewString(name)); };
    ClassBuilder<InputContentKind>(image, kScriptUINamespace, "InputContentKind")
        .Value("Standard", InputContentKind::Standard)
        .Value("Autocorrected", InputContentKind::Autocorrected)
        .Value("IntegerNumber", InputContentKind::IntegerNumber)
        .Value("DecimalNumber", InputContentKind::DecimalNumber)
        .Value("Alphanumeric", InputContentKind::Alphanumeric)
        .Value("PersonName", InputContentKind::PersonName)
        .Value("EmailAddress", InputContentKind::EmailAddress)
        .Value("Password", InputContentKind::Password)
        .Value("Pin", InputContentKind::Pin)
        .Value("Custom", InputContentKind::Custom)
        .Build();
    ClassBuilder<InputEntryKind>(image, kScriptUINamespace, "InputEntryKind")
        .Value("Standard", InputEntryKind::Standard)
        .Value("AutoCorrect", InputEntryKind::AutoCorrect)
        .Value("Password", InputEntryKind::Password)
        .Build();
    ClassBuilder<InputLineKind>(image, kScriptUINamespace, "InputLineKind")
        .Value("SingleLine", InputLineKind::SingleLine)
        .Value("MultiLineSubmit", InputLineKind::MultiLineSubmit)
        .Value("MultiLineNewline", InputLineKind::MultiLineNewline)
        .Build();
    ClassBuilder<InputCharacterRule>(image, kScriptUINamespace, "InputCharacterRule")
        .Value("None", InputCharacterRule::None)
        .Value("Integer", InputCharacterRule::Integer)
        .Value("Decimal", InputCharacterRule::Decimal)
        .Value("Alphanumeric", InputCharacterRule::Alphanumeric)
        .Value("PersonName", InputCharacterRule::PersonName)
        .Value("EmailAddress", InputCharacterRule::EmailAddress)
        .Build();
    ClassBuilder<InputEditState>(image, kScriptUINamespace, "InputEditState")
        .Value("Continue", InputEditState::Continue)
        .Value("Finish", InputEditState::Finish)
        .Build();
    ClassOf<ValidateCharacterCallback>();
    ClassBuilder<InputSubmitEvent>(image, kScriptUINamespace, "InputSubmitEvent")
        .Parent<E::ScriptEventOf<Ref<System::String>>>()
        .Serializable()
        .Constructor<&InputSubmitEvent::ctor>()
        .Build();
    ClassBuilder<InputValueChangedEvent>(image, kScriptUINamespace, "InputValueChangedEvent")
        .Parent<E::ScriptEventOf<Ref<System::String>>>()
        .Serializable()
        .Constructor<&InputValueChangedEvent::ctor>()
        .Build();
    ClassBuilder<InputField> field(image, kScriptUINamespace, "InputField");
    field.Parent(selectable).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Input Field"), 31));
    field.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::PressClick));
    field.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::SelectedTick));
    field.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::SubmitAction));
    for (UIHandlerKind kind : {UIHandlerKind::DragStart, UIHandlerKind::DragMove, UIHandlerKind::DragStop})
        field.Implements(UIEventDispatch::ReceiverClass(kind));
    // Registers the event handlers as public virtual methods, which lets script classes derived
    // from the field override them.
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    field.Implements(UIClass(UIClassKind::RebuildableElement));
    InputField::RegisterDisplayMembers(field);
    // Names and member pointers are paired by hand here, so a new member that scripts or saved
    // data need takes a line of its own. The Append name is registered twice, once for a single
    // character and once for a string.
    return field.Field("displayText", &InputField::displayText,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("text")}})
        .Field("placeholder", &InputField::placeholder, stored)
        .Field("contentKind", &InputField::contentKind, stored)
        .Field("inputType", &InputField::inputType,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("inputType")}})
        .Field("asteriskChar", &InputField::asteriskChar,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("asteriskChar")}})
        .Field("keyboardType", &InputField::keyboardType,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("keyboardType")}})
        .Field("lineKind", &InputField::lineKind, stored)
        .Field("hideMobileInput", &InputField::hideMobileInput,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("hideMobileInput")}})
        .Field("validation", &InputField::validation,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("validation")}})
        .Field("characterLimit", &InputField::characterLimit,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("characterLimit")}})
        .Field("onSubmit", &InputField::onSubmit,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("onSubmit"), formerly("m_OnSubmit")}})
        .Field("onValueChange", &InputField::onValueChange,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("onValueChange")}})
        .Field("onValidateInput", &InputField::onValidateInput,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("onValidateInput")}})
        .Field("selectionColor", &InputField::selectionColor,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("selectionColor")}})
        .Field("textValue", &InputField::textValue,
               {.flags = kFieldPrivate, .attributes = {Attr(serializeField), formerly("mValue")}})
        .Field("caretBlinkRate", &InputField::caretBlinkRate, stored)
        .Field("anchorIndex", &InputField::anchorIndex, {.flags = kRunTime})
        .Field("focusIndex", &InputField::focusIndex, {.flags = kRunTime})
        .Field("hasFocus", &InputField::hasFocus, {.flags = kRunTime})
        .Field("activatePending", &InputField::activatePending, {.flags = kRunTime})
        .Field("drawStart", &InputField::drawStart, {.flags = kRunTime})
        .Field("drawEnd", &InputField::drawEnd, {.flags = kRunTime})
        .Field("textAtFocus", &InputField::textAtFocus, {.flags = kRunTime})
        .Field("canceled", &InputField::canceled, {.flags = kRunTime})
        .Field("focusTransitionDone", &InputField::focusTransitionDone, {.flags = kRunTime})
        .Field("eventScratch", &InputField::eventScratch, {.flags = kRunTime})
        .Field("dragActive", &InputField::dragActive, {.flags = kRunTime})
        .Field("dragOutside", &InputField::dragOutside, {.flags = kRunTime})
        .Field("dragRoutine", &InputField::dragRoutine, {.flags = kRunTime})
        .StaticField("sharedKeyboard", &InputField::sharedKeyboard, {.flags = kFieldPrivate})
        .Constructor<&InputField::ctor>()
        .Method<&InputField::GetText>("get_text")
        .Method<&InputField::SetText>("set_text")
        .Method<&InputField::get_textComponent>("get_textComponent")
        .Method<&InputField::set_textComponent>("set_textComponent")
        .Method<&InputField::get_placeholder>("get_placeholder")
        .Method<&InputField::set_placeholder>("set_placeholder")
        .Method<&InputField::get_contentType>("get_contentType")
        .Method<&InputField::SetContentKind>("set_contentType")
        .Method<&InputField::get_lineType>("get_lineType")
        .Method<&InputField::set_lineType>("set_lineType")
        .Method<&InputField::get_inputType>("get_inputType")
        .Method<&InputField::set_inputType>("set_inputType")
        .Method<&InputField::get_keyboardType>("get_keyboardType")
        .Method<&InputField::set_keyboardType>("set_keyboardType")
        .Method<&InputField::get_characterValidation>("get_characterValidation")
        .Method<&InputField::set_characterValidation>("set_characterValidation")
        .Method<&InputField::get_asteriskChar>("get_asteriskChar")
        .Method<&InputField::set_asteriskChar>("set_asteriskChar")
        .Method<&InputField::get_characterLimit>("get_characterLimit")
        .Method<&InputField::set_characterLimit>("set_characterLimit")
        .Method<&InputField::get_shouldHideMobileInput>("get_shouldHideMobileInput")
        .Method<&InputField::set_shouldHideMobileInput>("set_shouldHideMobileInput")
        .Method<&InputField::get_selectionColor>("get_selectionColor")
        .Method<&InputField::set_selectionColor>("set_selectionColor")
        .Method<&InputField::get_onEndEdit>("get_onEndEdit")
        .Method<&InputField::set_onEndEdit>("set_onEndEdit")
        .Method<&InputField::get_onValueChange>("get_onValueChange")
        .Method<&InputField::set_onValueChange>("set_onValueChange")
        .Method<&InputField::get_onValidateInput>("get_onValidateInput")
        .Method<&InputField::set_onValidateInput>("set_onValidateInput")
        .Method<&InputField::get_caretBlinkRate>("get_caretBlinkRate")
        .Method<&InputField::set_caretBlinkRate>("set_caretBlinkRate")
        .Method<&InputField::IsMultiLine>("get_multiLine")
        .Method<&InputField::get_wasCanceled>("get_wasCanceled")
        .Method<&InputField::get_isFocused>("get_isFocused")
        .Method<&InputField::get_caretPosition>("get_caretPosition")
        .Method<&InputField::set_caretPosition>("set_caretPosition")
        .Method<&InputField::get_selectionAnchorPosition>("get_selectionAnchorPosition")
        .Method<&InputField::set_selectionAnchorPosition>("set_selectionAnchorPosition")
        .Method<&InputField::get_selectionFocusPosition>("get_selectionFocusPosition")
        .Method<&InputField::set_selectionFocusPosition>("set_selectionFocusPosition")
        .Method<&InputField::NotifyAndRefresh>("ForceLabelUpdate")
        .Method<&InputField::ValidateCharacter>("Validate", {.flags = kMethodFamily | kMethodVirtual})
        .Method<&InputField::AppendCharacter>("Append", {.flags = kMethodFamily | kMethodVirtual})
        .Method<&InputField::AppendText>("Append")
        .Method<&InputField::ActivateField>("ActivateInputField")
        .Method<&InputField::EndEditing>("DeactivateInputField")
        .Method<&InputField::ProcessEvent>("ProcessEvent")
        .Method<&InputField::LateUpdate>("LateUpdate", {.flags = kMethodFamily})
        .Method<&InputField::OnPressClick>("OnPressClick", overridable)
        .Method<&InputField::OnPressDown>("OnPressDown", overridable)
        .Method<&InputField::OnSelectedTick>("OnSelectedTick", overridable)
        .Method<&InputField::OnSubmitAction>("OnSubmitAction", overridable)
        .Method<&InputField::OnGainSelection>("OnGainSelection", overridable)
        .Method<&InputField::OnLoseSelection>("OnLoseSelection", overridable)
        .Method<&InputField::OnDragStart>("OnDragStart", overridable)
        .Method<&InputField::OnDragMove>("OnDragMove", overridable)
        .Method<&InputField::OnDragStop>("OnDragStop", overridable)
        .Build();
}
} // namespace ScriptUI
