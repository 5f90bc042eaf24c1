#pragma once
#include <string>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/Shared/SetIfChanged.h"

// OrvelEngine.UI.InputField ("UI/Input Field"): single- or multi-line text
// entry shown through a Text it does not own, with an optional placeholder
// shown while the content is empty. This file holds the content model: the
// content presets and the settings they force, the two selection ends (as
// indices that count the input method's composition string), the editing
// operations, the per-character validation, the change and submit events and
// the selection by pointer presses and drags. InputFieldDisplay.cpp holds
// what the field shows: the label window that keeps the caret in view, the
// caret and selection overlay, the blinking and the layout queries between
// indices, lines and local points.
namespace Durnex
{
template<class T>
class ClassBuilder;
}

namespace ScriptUI
{
enum class InputContentKind : int32_t
{
    Standard = 0,
    Autocorrected = 1,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    PersonName = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
    Custom = 9,
};

enum class InputEntryKind : int32_t
{
    Standard = 0,
    AutoCorrect = 1,
    Password = 2,
};

enum class InputLineKind : int32_t
{
    SingleLine = 0,
    MultiLineSubmit = 1,
    MultiLineNewline = 2,
};

enum class InputCharacterRule : int32_t
{
    None = 0,
    Integer = 1,
    Decimal = 2,
    Alphanumeric = 3,
    PersonName = 4,
    EmailAddress = 5,
};

enum class InputEditState : int32_t
{
    Continue = 0,
    Finish = 1,
};

namespace Detail
{
struct ValidateCharacterCallbackName
{
    static constexpr const char* kNamespace = "OrvelEngine.UI";
    static constexpr const char* kName = "ValidateCharacterCallback";
    static Durnex::Image* PlainImage();
};
} // namespace Detail

// (text, insert index, character) -> the character to insert, 0 to refuse it.
using ValidateCharacterCallback =
    Durnex::Delegate<char16_t(Ref<System::String>, int32_t, char16_t), Detail::ValidateCharacterCallbackName>;

class InputSubmitEvent : public E::ScriptEventOf<Ref<System::String>>
{
public:
    void ctor() { ScriptEventOf::ctor(); }
};

class InputValueChangedEvent : public E::ScriptEventOf<Ref<System::String>>
{
public:
    void ctor() { ScriptEventOf::ctor(); }
};

// What the field asks of the platform: its code (Application.platform) and
// whether it has an on-screen keyboard. One replaceable function, so tests
// reach other platforms and in-place editing; the engine's answers stay.
struct InputFieldPlatform
{
    int32_t platformCode;
    bool keyboardSupported;
};
using InputFieldPlatformFunction = InputFieldPlatform (*)();
// Null restores the engine's answers.
void SetInputFieldPlatformFunction(InputFieldPlatformFunction function);
InputFieldPlatform CurrentInputFieldPlatform();

class InputField : public Selectable,
                   public IPressClickReceiver,
                   public ISelectedTickReceiver,
                   public ISubmitActionReceiver,
                   public IDragStartReceiver,
                   public IDragMoveReceiver,
                   public IDragStopReceiver,
                   public IRebuildableElement
{
public:
    // Caret and overlay state (InputFieldDisplay.cpp), registered first.
    Ref<E::RectTransform> caretRect;
    Ref<Durnex::Array<E::UIVertex>> caretVertices;
    Ref<E::TextGenerator> inputGenerator;
    Ref<E::CanvasRenderer> caretRenderer;
    bool labelRefreshGuard;
    Ref<VertexList> overlayVertices;
    bool caretVisible;
    Ref<E::Coroutine> blinkRoutine;
    float blinkStart;

    // Stored settings.
    Ref<Text> displayText;
    Ref<UIGraphic> placeholder;
    int32_t contentKind;
    int32_t inputType;
    char16_t asteriskChar;
    int32_t keyboardType;
    int32_t lineKind;
    bool hideMobileInput;
    int32_t validation;
    int32_t characterLimit;
    Ref<InputSubmitEvent> onSubmit;
    Ref<InputValueChangedEvent> onValueChange;
    Ref<ValidateCharacterCallback> onValidateInput;
    E::Color selectionColor;
    Ref<System::String> textValue;
    float caretBlinkRate;

    // Run-time state.
    int32_t anchorIndex;
    int32_t focusIndex;
    bool hasFocus;
    bool activatePending;
    int32_t drawStart;
    int32_t drawEnd;
    Ref<System::String> textAtFocus;
    bool canceled;
    bool focusTransitionDone;
    Ref<E::Event> eventScratch;
    // Selecting with a pointer: a drag is under way, and its pointer lies
    // outside the label (then `dragRoutine` extends the selection).
    bool dragActive;
    bool dragOutside;
    Ref<E::Coroutine> dragRoutine;

    // The one on-screen keyboard, of whichever field is editing.
    static Ref<E::TouchScreenKeyboard> sharedKeyboard;
    // ' ', '.', ','.
    static const char16_t kWordSeparators[3];

    void ctor();

    // Content and settings.
    Ref<System::String> GetText();
    void SetText(Ref<System::String> value);
    Ref<Text> get_textComponent() { return displayText; }
    void set_textComponent(Ref<Text> value) { SetIfChanged(displayText, value); }
    Ref<UIGraphic> get_placeholder() { return placeholder; }
    void set_placeholder(Ref<UIGraphic> value) { SetIfChanged(placeholder, value); }
    int32_t get_contentType() { return contentKind; }
    void SetContentKind(int32_t kind);
    int32_t get_lineType() { return lineKind; }
    void set_lineType(int32_t value);
    int32_t get_inputType() { return inputType; }
    void set_inputType(int32_t value);
    int32_t get_keyboardType() { return keyboardType; }
    void set_keyboardType(int32_t value);
    int32_t get_characterValidation() { return validation; }
    void set_characterValidation(int32_t value);
    char16_t get_asteriskChar() { return asteriskChar; }
    void set_asteriskChar(char16_t value) { SetIfChanged(asteriskChar, value); }
    int32_t get_characterLimit() { return characterLimit; }
    void set_characterLimit(int32_t value) { SetIfChanged(characterLimit, value); }
    bool get_shouldHideMobileInput() { return hideMobileInput; }
    void set_shouldHideMobileInput(bool value) { SetIfChanged(hideMobileInput, value); }
    E::Color get_selectionColor() { return selectionColor; }
    void set_selectionColor(E::Color value) { SetIfChanged(selectionColor, value); }
    Ref<InputSubmitEvent> get_onEndEdit() { return onSubmit; }
    void set_onEndEdit(Ref<InputSubmitEvent> value) { SetIfChanged(onSubmit, value); }
    Ref<InputValueChangedEvent> get_onValueChange() { return onValueChange; }
    void set_onValueChange(Ref<InputValueChangedEvent> value) { SetIfChanged(onValueChange, value); }
    Ref<ValidateCharacterCallback> get_onValidateInput() { return onValidateInput; }
    void set_onValidateInput(Ref<ValidateCharacterCallback> value) { SetIfChanged(onValidateInput, value); }
    float get_caretBlinkRate() { return caretBlinkRate; }
    void set_caretBlinkRate(float value) { SetCaretBlinkRate(value); }
    bool IsMultiLine() { return lineKind == 1 || lineKind == 2; }
    bool get_wasCanceled() { return canceled; }
    bool get_isFocused() { return hasFocus; }

    // The selection ends, counting the composition string.
    int32_t ComposedAnchor();
    void SetComposedAnchor(int32_t value);
    int32_t ComposedFocus();
    void SetComposedFocus(int32_t value);
    int32_t ClampIndex(int32_t index);
    bool HasSelection() { return ComposedAnchor() != ComposedFocus(); }
    int32_t get_caretPosition() { return ComposedFocus(); }
    void set_caretPosition(int32_t value);
    int32_t get_selectionAnchorPosition() { return ComposedAnchor(); }
    void set_selectionAnchorPosition(int32_t value);
    int32_t get_selectionFocusPosition() { return ComposedFocus(); }
    void set_selectionFocusPosition(int32_t value);

    // Events.
    void RaiseValueChange();
    void RaiseSubmit();
    void NotifyAndRefresh();

    // Editing.
    void SelectAll();
    void MoveToStart(bool shift);
    void MoveToEnd(bool shift);
    void MoveLeft(bool shift, bool word);
    void MoveRight(bool shift, bool word);
    int32_t NextWordStart();
    int32_t PreviousWordStart();
    Ref<System::String> SelectedText();
    void DeleteSelection();
    void Backspace();
    void DeleteForward();
    void InsertCharacter(char16_t c);
    virtual void AppendCharacter(char16_t c);
    void AppendText(Ref<System::String> text);
    char16_t ValidateCharacter(Ref<System::String> text, int32_t pos, char16_t ch);

    static Ref<System::String> GetClipboardText();
    static void SetClipboardText(Ref<System::String> value);

    // Focus and the on-screen keyboard.
    void ActivateField();
    void BeginEditing();
    void EndEditing();
    bool UsesHiddenMobileInput();
    void SetUsesHiddenMobileInput(bool value) { SetIfChanged(hideMobileInput, value); }
    bool EditsInPlace() { return !CurrentInputFieldPlatform().keyboardSupported; }
    // Starts pending editing; on the keyboard path reads the keyboard's text back.
    void LateTick();
    void LateUpdate() { LateTick(); }

    // Pops the GUI's queued key events while the field has focus.
    void ProcessKeyEvents(Ref<UIEventData> record);
    void OnSelectedTick(Ref<UIEventData> record) override { ProcessKeyEvents(record); }
    void OnPressClick(Ref<PointerEventInfo> record) override;
    // Live, interactable, a left press, a label, and no on-screen keyboard open.
    bool CanDragSelect(Ref<PointerEventInfo> record);
    void OnPressDown(Ref<PointerEventInfo> record) override;
    void OnGainSelection(Ref<UIEventData> record) override;
    void OnLoseSelection(Ref<UIEventData> record) override;
    void OnSubmitAction(Ref<UIEventData> record) override;
    void ApplyStateTransition(int32_t state, bool instant) override;
    void OnDisable() override;

    // Keys (both editing paths; characters go in only in place).
    InputEditState HandleKey(Ref<E::Event> event);
    void ProcessEvent(Ref<E::Event> event) { HandleKey(event); }
    bool IsInsertable(char16_t c);
    void MoveUp(bool shift) { MoveUp(shift, true); }
    void MoveDown(bool shift) { MoveDown(shift, true); }
    // Multi-line: a line up or down (or to the first or last line's end);
    // single-line: to the start or the end.
    void MoveUp(bool shift, bool toLineStart);
    void MoveDown(bool shift, bool toLineEnd);

    // Selecting with a pointer.
    void OnDragStart(Ref<PointerEventInfo> record) override;
    void OnDragMove(Ref<PointerEventInfo> record) override;
    void OnDragStop(Ref<PointerEventInfo> record) override;
    // While a drag lies outside the label: moves the selection's focus a line
    // (multi-line) or a character (single-line) towards the pointer per pass.
    Durnex::Enumerator DragOutsideRoutine(Ref<PointerEventInfo> record);

    void OnEnable() override;

    // ---- Display (InputFieldDisplay.cpp) ----
    // The name of the caret object is the field's object name and this.
    static constexpr const char* kCaretNameSuffix = " (caret)";

    // Shows the window of the content that keeps the caret in view, and the
    // placeholder only while the content is empty.
    virtual void RefreshLabel();
    Ref<E::TextGenerator> GetInputGenerator();
    // Keeps the caret index inside [start, end) of what fits the rect.
    void FitDrawRange(Ref<E::TextGenerator> generator, int32_t caret, int32_t& start, int32_t& end);
    void MarkOverlayDirty();
    // The caret quad or the selection quads, onto the caret object made on first use.
    void RebuildOverlay();
    void AlignCaretRect();
    void BuildOverlay(Ref<VertexList> vertices);
    void BuildCaretQuad(Ref<VertexList> vertices, E::Vector2 offset);
    void BuildSelectionQuads(Ref<VertexList> vertices, E::Vector2 offset);
    void MakeCaretVertices();

    // Layout queries; the generator is the label's unless one is given.
    // A screen point as a local point of the label (through its canvas's camera).
    E::Vector2 ScreenToFieldLocal(E::Vector2 screenPoint);
    // The character boundary nearest a local point of the label.
    int32_t CharacterIndexAt(E::Vector2 localPoint);
    int32_t LineAtHeight(E::Vector2 localPoint, Ref<E::TextGenerator> generator);
    int32_t LineOfCharacter(int32_t index, Ref<E::TextGenerator> generator);
    int32_t LineOfCharacter(int32_t index) { return LineOfCharacter(index, GetInputGenerator()); }
    static int32_t LineStartIndex(Ref<E::TextGenerator> generator, int32_t line);
    static int32_t LineEndIndex(Ref<E::TextGenerator> generator, int32_t line);
    static int32_t BeforeLineBreak(Ref<E::TextGenerator> generator, int32_t line);
    // On the field's own layout of the whole shown text: the index a line up or down.
    int32_t LineUpIndex(int32_t index, bool toLineStart);
    int32_t LineDownIndex(int32_t index, bool toLineEnd);

    // Blinking, on unscaled time.
    void SetCaretBlinkRate(float value);
    void StartBlinking();
    void ShowCaretNow();

    // The label callbacks registered while enabled, and what disabling undoes.
    void EnableDisplay();
    void DisableDisplay();

    // Rebuild element: the overlay at the render-finish stage.
    void RebuildAt(RebuildStage stage) override;
    Ref<E::Transform> ElementTransform() override { return get_transform(); }
    bool IsElementDestroyed() override { return IsGone(); }
    static void RegisterDisplayMembers(Durnex::ClassBuilder<InputField>& field);

private:
    void ApplyContentKind();
    void CharacterInput(char16_t c);
    // ValidateCharacter on a text already at hand.
    char16_t ValidateCharacterIn(const std::u16string& text, int32_t pos, char16_t ch);
    // A password or PIN field never puts its characters on the clipboard.
    bool HidesCharacters() { return inputType == static_cast<int32_t>(InputEntryKind::Password); }
    void SetCustom();
    void SetCustomUnless(InputContentKind first, InputContentKind second);
    void StoreContent(const std::u16string& content);
    std::u16string Content();
    int32_t ContentLength();
    // The whole content as shown: the composition at the caret, a password as asterisks.
    std::u16string ShownContent();
    // Lays the shown content out in the field's own generator (past the rect
    // too); false where there is no label font or nothing to lay out.
    bool LayOutShownContent(const std::u16string& shown);
};

Durnex::Class* RegisterInputFieldClasses(Durnex::Image* image, Durnex::Class* selectable);
} // namespace ScriptUI
