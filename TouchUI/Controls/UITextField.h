#pragma once
// The kit's editable text box: a sprite control whose sprite is the box,
// with a child text object showing the text and a child caret sprite at the
// insertion point. The UI manager gives it the keyboard focus when it is
// touched, opens the on-screen keyboard with the field's settings and hands
// every change of the keyboard's text back; the field validates the text,
// keeps it within its length, keeps a single line on one line, plays its
// typing sounds, tells its change callbacks, and on commit calls a named
// method and its commit callbacks. Its text area inside the margins clips
// the text and the caret, and the text scrolls to keep the insertion point
// inside it: sideways for one line, a line at a time for several.
//
// The field never logs or hands on its text beyond the keyboard and its
// callbacks: a password stays between them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/Controls/SpriteControlBase.h"

class UITextField;

typedef KitCallbackList<UITextField*> FocusDelegate;
typedef KitCallbackList<IUIObject*> KeyFocusDelegate;

// Filters every new text of a field: answers the text to accept and may move
// the insertion point. With several callbacks the last one's text counts.
class ValidationDelegate
{
public:
    typedef std::string (*Function)(void* receiver, UITextField* field, const std::string& text, int32_t& insertionPoint);
    struct Entry
    {
        void* receiver;
        Function function;
        bool operator==(const Entry& other) const { return receiver == other.receiver && function == other.function; }
    };
    void Set(Entry entry) { m_Entries.assign(1, entry); }
    void Add(Entry entry) { m_Entries.push_back(entry); }
    void Remove(Entry entry)
    {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (*it == entry)
            {
                m_Entries.erase(it);
                return;
            }
    }
    bool IsEmpty() const { return m_Entries.empty(); }
    // Walks the entries there were when it began, as the kit's callback
    // lists do: one removed meanwhile is not called, the ones after it are,
    // and one added meanwhile waits for the next text.
    std::string Invoke(UITextField* field, const std::string& text, int32_t& insertionPoint) const
    {
        const std::vector<Entry> walked = m_Entries;
        std::string result = text;
        for (const Entry& entry : walked)
            if (std::find(m_Entries.begin(), m_Entries.end(), entry) != m_Entries.end())
                result = entry.function(entry.receiver, field, text, insertionPoint);
        return result;
    }

private:
    std::vector<Entry> m_Entries;
};

// The edit-time snapshot of a field: the control's settings plus the
// margins and the multiline flag, which it checks first.
class TextFieldSnapshot : public SpriteControlSnapshot
{
public:
    void Capture(SpriteRoot* s) override;
    bool HasChanged(SpriteRoot* s) override;

    OrvelEngine::Vector2 margins{};
    bool multiline = false;
};

class UITextField : public SpriteControlBase, public IKeyFocusable
{
public:
    static constexpr int32_t kStateCount = 2;

    // Fields, in declaration order (see SetDefaults for the defaults).
    StateAnimationList states;
    std::array<TransitionGroup, kStateCount> transitions;
    OrvelEngine::Vector2 margins;
    Rect3D clipRect;
    OrvelEngine::Vector2 topLeft;
    OrvelEngine::Vector2 bottomRight;
    int32_t maxLength;
    bool multiline;
    bool password;
    std::string maskCharacter;
    OrvelEngine::Vector2 cursorSize;
    int32_t cursorAnchor;
    OrvelEngine::Vector3 cursorOffset;
    bool cursorOnHandhelds;
    bool lengthExceeded;
    int32_t keyboardType;
    bool autoCorrect;
    bool alert;
    bool hideInput;
    OrvelEngine::DurnexBehaviour* invokeTarget;
    std::string invokeMethod;
    KeyFocusDelegate commitDelegate;
    ValidationDelegate validationDelegate;
    OrvelEngine::AudioSource* keySound;
    OrvelEngine::AudioSource* fullSound;
    bool focusOnEventKind;
    bool commitWhenFocusLost;
    int32_t focusEventKind;
    StateSprite* caret;
    FocusDelegate focusDelegate;
    int32_t insertionPoint;
    OrvelEngine::Vector3 lastPosition;
    OrvelEngine::Quaternion lastRotation;
    OrvelEngine::Vector3 lastScale;
    bool hasFocus;
    OrvelEngine::Vector3 initialTextPosition;
    // The text area has been computed: until then nothing scrolls.
    bool textAreaReady;

    // The settings as scenes carry them (null outside serialization).
    Durnex::Ref<StateAnimationRecord::Table> savedStates;
    Durnex::Ref<ControlSceneFields::Groups> savedTransitions;
    Durnex::Ref<System::String> savedMaskCharacter;
    Durnex::Ref<OrvelEngine::DurnexBehaviour> savedInvokeTarget;
    Durnex::Ref<System::String> savedInvokeMethod;
    Durnex::Ref<OrvelEngine::AudioSource> savedKeySound;
    Durnex::Ref<OrvelEngine::AudioSource> savedFullSound;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    UITextField();
    void ctor();
    void SetDefaults();
    void Finalize() override;

    static UITextField* Create(const std::string& name, OrvelEngine::Vector3 position);
    static UITextField* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    // The keyboard focus.
    std::string ReadTextForKeyboard(KeyboardSettings& settings) override;
    std::string WriteTextFromKeyboard(const std::string& text, int32_t& caretIndex) override;
    void OnFocusLost() override;
    // A field destroyed while its keyboard was open commits nothing.
    void OnKeyboardClosed() override
    {
        if (!deleted)
            Commit();
    }
    std::string get_Text() override { return text; }
    bool get_clearPlaceholder() override { return lengthExceeded; }
    bool AcceptFocus() override;
    void Commit();

    void set_Text(const std::string& value) override;
    bool get_password() const { return password; }
    void set_password(bool value);
    bool get_lengthExceeded() const { return lengthExceeded; }
    bool get_hasFocus() const { return hasFocus; }

    void SetCommitDelegate(KeyFocusDelegate::Entry d) { commitDelegate.Set(d); }
    void AddCommitDelegate(KeyFocusDelegate::Entry d) { commitDelegate.Add(d); }
    void RemoveCommitDelegate(KeyFocusDelegate::Entry d) { commitDelegate.Remove(d); }
    void SetFocusDelegate(FocusDelegate::Entry d) { focusDelegate.Set(d); }
    void AddFocusDelegate(FocusDelegate::Entry d) { focusDelegate.Add(d); }
    void RemoveFocusDelegate(FocusDelegate::Entry d) { focusDelegate.Remove(d); }
    void SetValidationDelegate(ValidationDelegate::Entry d) { validationDelegate.Set(d); }
    void AddValidationDelegate(ValidationDelegate::Entry d) { validationDelegate.Add(d); }
    void RemoveValidationDelegate(ValidationDelegate::Entry d) { validationDelegate.Remove(d); }

    // The text area, clipping, caret and scrolling.
    void SetMargins(OrvelEngine::Vector2 value);
    void UpdateClipping();
    void MakeCursor();
    void ShowCursor();
    void HideCursor();
    void PlaceCursor() { PlaceCursor(true); }
    void PlaceCursor(bool scroll);
    void ScrollToInsertionPoint(bool scroll);
    void PositionInsertionPoint(OrvelEngine::Vector3 worldPoint);
    void MoveInsertionPointUp();
    void MoveInsertionPointDown();

    // Overrides of the control.
    bool get_isUsable() override { return usable; }
    void set_isUsable(bool value) override { usable = value; }
    StateAnimationList& get_StateTable() override { return states; }
    void set_StateTable(StateAnimationList value) override { states = std::move(value); }
    TransitionGroup* GetTransitions(int32_t index) override;
    std::vector<TransitionGroup*> get_Transitions() override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Awake() override;
    void Start() override;
    // A field destroyed while it holds the focus gives the focus up.
    void OnDestroy() override;
    void Hide(bool hide) override;
    void RemoveClipping() override;
    void set_ClipOn(bool value) override;
    void set_ClipArea(Rect3D r) override;
    void set_Container(IControlContainer* value) override;
    void ResetUVs() override;
    void Copy(SpriteRoot* source) override;
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;

protected:
    SettingsSnapshot* NewSnapshot() override { return new TextFieldSnapshot(); }

private:
    KitoTransition* Blink();
    OrvelEngine::Vector3 InsertionPointInField();
    int32_t InsertionIndexInText();
    void MoveInsertionPointBy(float lines);
    bool MovedSinceClipping();
    void RememberPose();
    void ReapplyTextClipping();
    // The keyboard's caret counts bytes of its UTF-8 text; the field's
    // insertion point counts characters.
    static int32_t KeyboardIndexOf(const std::string& text, int32_t characters);
    static int32_t CharacterIndexOf(const std::string& text, int32_t keyboardIndex);
};
