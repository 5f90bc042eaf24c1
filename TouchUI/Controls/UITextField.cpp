// The text field's data, keyboard focus, editing rules and commit.
#include "TouchUI/Controls/UITextField.h"
#include <algorithm>
#include <cstdint>
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/ControlScriptCalls.h"
#include "TouchUI/Controls/ControlPartCalls.h"
#include "TouchUI/Controls/ControlSharedLogic.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"

using namespace OrvelEngine;
using ControlSharedLogic::Live;

namespace
{
// Characters of a UTF-8 text (continuation bytes are not counted).
int32_t CharCount(const std::string& s)
{
    // A character is counted at its lead byte, so "é", stored as C3 A9, adds one and not two.
    int32_t count = 0;
    for (unsigned char c : s)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// The first `count` characters of a UTF-8 text.
std::string FirstChars(const std::string& s, int32_t count)
{
    // The text is cut just before the lead byte of the character after the last one wanted, so no
    // multi-byte sequence is split. For "aéb" and a count of 2, the lead bytes stand at 0, 1 and
    // 3, and the cut falls at byte 3, which leaves "aé". A count at or past the length gives back
    // the whole text.
    int32_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == count)
            return s.substr(0, i);
    return s;
}

std::string Utf8Of(std::u16string_view s)
{
    // Each 16-bit unit is encoded by itself into one, two or three bytes.
    std::string out;
    for (char16_t c : s)
    {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            // Two bytes carry 5 and 6 bits: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, which is C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf16Of(const std::string& s)
{
    // The index moves on by the length of the sequence just read. The size checks keep the reads
    // inside the text, and a sequence cut short at the end stops the loop and is dropped.
    std::u16string out;
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80)
        {
            out.push_back(c);
            i += 1;
        }
        else if ((c & 0xE0) == 0xC0 && i + 1 < s.size())
        {
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
            i += 2;
        }
        else if (i + 2 < s.size())
        {
            out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)));
            i += 3;
        }
        else
            break;
    }
    return out;
}

// Holds a control's change callbacks back for the life of the guard.
class HeldChanges
{
public:
    // The copy has to be taken before the list is cleared. The destructor puts that copy back on
    // every way out of the scope, so callbacks added while the guard lives are overwritten.
    explicit HeldChanges(ChangeDelegate& list) : m_List(list), m_Held(list) { m_List.Clear(); }
    ~HeldChanges() { m_List = m_Held; }
    HeldChanges(const HeldChanges&) = delete;
    HeldChanges& operator=(const HeldChanges&) = delete;

private:
    ChangeDelegate& m_List;
    ChangeDelegate m_Held;
};
} // namespace

UITextField::UITextField()
{
    for (const char* name : KitLiterals::kTextFieldStateNames)
    {
        states.push_back(std::make_unique<StateAnimation>(name));
        states.back()->framesPerSecond = 15.0F;
    }
    // Only the second list starts with a transition, the caret's blink; the first stays empty.
    transitions[1].list.push_back(std::make_shared<KitoTransition>(KitLiterals::kCaretBlinkTransition));
}

void UITextField::SetDefaults()
{
    // The base goes first, so that the field's own values below win over any it sets.
    SpriteControlBase::SetDefaults();
    maskCharacter = Utf8Of(BitmapText::kDefaultMaskGlyph);
    cursorAnchor = static_cast<int32_t>(SpriteAnchor::LowerLeft);
    cursorOffset = Vector3{0.0F, 0.0F, -0.1F};
    focusEventKind = static_cast<int32_t>(InputEvent::Press);
    // No real rotation equals four zeros: its dot product with them is 0, so MovedSinceClipping
    // answers true until RememberPose has stored a first pose.
    lastRotation = Quaternion{0.0F, 0.0F, 0.0F, 0.0F};
}

void UITextField::ctor()
{
    SetDefaults();
    SpriteControlBase::ctor();
}

void UITextField::Finalize()
{
    // Swapping with an empty temporary releases the storage too, which clear() need not do.
    StateAnimationList().swap(states);
    for (TransitionGroup& group : transitions)
        std::vector<std::shared_ptr<KitoTransition>>().swap(group.list);
    std::string().swap(maskCharacter);
    std::string().swap(invokeMethod);
    commitDelegate = KeyFocusDelegate();
    validationDelegate = ValidationDelegate();
    focusDelegate = FocusDelegate();
    // Only the pointer is dropped here; the caret sprite itself is not destroyed.
    caret = nullptr;
    SpriteControlBase::Finalize();
}

UITextField* UITextField::Create(const std::string& name, Vector3 position)
{
    // The cast gives null when the created control is not a text field, so callers have to check
    // the result.
    return dynamic_cast<UITextField*>(ControlScriptCalls::CreateControlObject(name, position, nullptr, "UITextField"));
}

UITextField* UITextField::Create(const std::string& name, Vector3 position, Quaternion rotation)
{
    return dynamic_cast<UITextField*>(ControlScriptCalls::CreateControlObject(name, position, &rotation, "UITextField"));
}

TransitionGroup* UITextField::GetTransitions(int32_t index)
{
    // The list stays part of the field, so the pointer is good only as long as the field is. An
    // index outside 0 and 1 gives null.
    return index >= 0 && index < kStateCount ? &transitions[static_cast<size_t>(index)] : nullptr;
}

std::vector<TransitionGroup*> UITextField::get_Transitions()
{
    return {&transitions[0], &transitions[1]};
}

// --- Keyboard focus ------------------------------------------------------------------

// Indices past either end count one byte per character, as the keyboard
// may hand them over.
int32_t UITextField::KeyboardIndexOf(const std::string& text, int32_t characters)
{
    // Zero and negative positions pass through unchanged. For "aé", which is 2 characters in 3
    // bytes, position 1 gives byte 1, 2 gives 3, and 5 gives 3 + 3 = 6.
    if (characters <= 0)
        return characters;
    const int32_t whole = CharCount(text);
    // Saturated: an insertion point near the top of the range must not wrap
    // round to a byte index before the text.
    if (characters >= whole)
        return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(text.size()) + (characters - whole), INT32_MAX));
    return static_cast<int32_t>(FirstChars(text, characters).size());
}

int32_t UITextField::CharacterIndexOf(const std::string& text, int32_t keyboardIndex)
{
    // The reverse of KeyboardIndexOf: for "aé", byte 3 gives 2 and byte 6 gives 2 + 3 = 5. An
    // index inside a sequence counts that character as passed, so byte 2 also gives 2.
    if (keyboardIndex <= 0)
        return keyboardIndex;
    const int32_t size = static_cast<int32_t>(text.size());
    if (keyboardIndex >= size)
        return CharCount(text) + (keyboardIndex - size);
    return CharCount(text.substr(0, static_cast<size_t>(keyboardIndex)));
}

std::string UITextField::ReadTextForKeyboard(KeyboardSettings& settings)
{
    settings.keyboardType = keyboardType;
    settings.autoCorrect = autoCorrect;
    settings.multiline = multiline;
    settings.secure = password;
    settings.alert = alert;
    settings.hideInput = hideInput;
    // The insertion point counts characters and the keyboard counts bytes, so it is converted on
    // the way out and back again in WriteTextFromKeyboard.
    settings.caretIndex = KeyboardIndexOf(get_Text(), insertionPoint);
    ShowCursor();
    return get_Text();
}

bool UITextField::AcceptFocus()
{
    // The manager offers the focus after the press, whose callbacks may
    // have destroyed the field.
    if (deleted || focusOnEventKind)
        return false;
    // An unusable field refuses the focus and also clears a flag left from before.
    hasFocus = usable;
    return usable;
}

void UITextField::OnFocusLost()
{
    // The commit comes before the flag is cleared, so its callbacks still see the field as
    // focused.
    if (commitWhenFocusLost)
        Commit();
    hasFocus = false;
    HideCursor();
}

void UITextField::Commit()
{
    // The named method is called before the commit callbacks. A target that is gone or an empty
    // name skips only that call.
    if (Live(invokeTarget) && !invokeMethod.empty())
        ControlScriptCalls::Invoke(*invokeTarget, invokeMethod, 0.0F);
    commitDelegate.Invoke(this);
}

std::string UITextField::WriteTextFromKeyboard(const std::string& typed, int32_t& caretIndex)
{
    // The typed text passes the line break rule, then the validators, then the length limit, and
    // whatever the field holds at the end is answered to the keyboard. Either branch tells the
    // change callbacks once, after text and insertion point agree.
    std::string incoming = typed;
    if (!multiline)
    {
        // A typed line break ends the editing; the new text is dropped.
        for (char lineBreak : {'\n', '\r'})
            if (incoming.find(lineBreak) != std::string::npos)
            {
                // Without a key target, the focus test at the end of this method finds the focus
                // gone and commits there, unless commitWhenFocusLost leaves that to OnFocusLost.
                if (UIManager::Exists())
                    UIManager::get_instance()->set_KeyTarget(nullptr);
                incoming = get_Text();
            }
    }
    // The validators get the caret as the keyboard counts it, in bytes. They run before the length
    // check, so the limit holds for their answer too.
    if (!validationDelegate.IsEmpty())
        incoming = validationDelegate.Invoke(this, incoming, caretIndex);
    // A maxLength below 1 means no limit.
    if (maxLength >= 1 && CharCount(incoming) > maxLength)
    {
        {
            HeldChanges held(changeDelegate);
            // A text that is too long is refused whole, not shortened: with a limit of 5, "hellox"
            // leaves "hello" in place. The current text is cut only when it is itself over the
            // limit, as after the limit was lowered.
            const std::string current = get_Text();
            set_Text(CharCount(current) > maxLength ? FirstChars(current, maxLength) : current);
        }
        // One character back in the keyboard's text.
        const int32_t at = CharacterIndexOf(incoming, caretIndex);
        // A caret at the bottom of the range stays there instead of wrapping to the top.
        const int32_t back = at > INT32_MIN ? at - 1 : at;
        // In the "hellox" case the caret comes in at 6 and goes back to 5, for the keyboard and
        // for the field alike.
        caretIndex = KeyboardIndexOf(incoming, back);
        // This has to follow set_Text, which may move the insertion point to the end itself. The
        // clamp is valid because maxLength is at least 1 here.
        insertionPoint = std::clamp(back, 0, maxLength);
        // set_Text has just worked this flag out from the kept text, which fits, and so cleared
        // it; it must be raised afterwards.
        lengthExceeded = true;
        changeDelegate.Invoke(this);
        // A field its change callback destroyed plays nothing.
        if (!deleted && Live(fullSound))
            ControlScriptCalls::PlayOneShot(fullSound);
    }
    else
    {
        {
            // set_Text ends by telling the change callbacks. Held back here, they run once below,
            // when the insertion point is right too.
            HeldChanges held(changeDelegate);
            set_Text(incoming);
        }
        // The keyboard's caret decides, whatever position set_Text chose.
        insertionPoint = CharacterIndexOf(incoming, caretIndex);
        if (Live(keySound))
            ControlScriptCalls::PlayOneShot(keySound);
        changeDelegate.Invoke(this);
    }
    // A change callback that destroyed the field leaves it nothing to commit.
    if (deleted)
        return get_Text();
    if (Live(caret) && caret->IsHidden() && hasFocus)
        ShowCursor();
    PlaceCursor(true);
    // With commitWhenFocusLost set, OnFocusLost does the commit, so the test below keeps one
    // editing from being committed twice.
    const bool focusGone = !UIManager::Exists() || UIManager::get_instance()->get_KeyTarget() == nullptr;
    if (focusGone && !commitWhenFocusLost)
        Commit();
    return get_Text();
}

// --- Text ------------------------------------------------------------------------------

void UITextField::set_Text(const std::string& value)
{
    // A text set during play before the field has started runs Start first, so the text object,
    // collider and caret are set up before the value arrives.
    if (ControlScriptCalls::IsPlaying() && !started)
        Start();
    // This must be read before the base replaces the text. A caret at the end stays at the end:
    // "abc" with the point at 3, changed to "abcde", moves it to 5, while a point at 1 stays at 1.
    const bool caretAtEnd = text.empty() || insertionPoint == CharCount(get_Text());
    const bool hadTextObject = Live(textObject);
    SpriteControlBase::set_Text(value);
    // A text set from code is only flagged when too long, never cut; the limit is enforced on the
    // keyboard's path.
    if (maxLength >= 1)
        lengthExceeded = CharCount(value) > maxLength;
    if (!hadTextObject && Live(textObject))
    {
        // The text starts at the box's upper left corner, inside the margins and measured from the
        // centre: a box of 200 by 40 with margins 10 and 5 puts it at (-90, 15).
        textObject->get_transform()->set_localPosition(Vector3{margins.x - width / 2.0F, height / 2.0F - margins.y, 0.0F});
        textObject->dropUnknownGlyphs = true;
        textObject->colorTags = false;
        textObject->allowLineBreaks = multiline;
    }
    // The clipping is worked out again only when the field has moved, turned or been scaled since
    // the last time.
    if (MovedSinceClipping())
    {
        RememberPose();
        UpdateClipping();
    }
    if (caretAtEnd)
        insertionPoint = CharCount(get_Text());
    PlaceCursor(true);
    // The callbacks come last, so they find the new text with its insertion point and caret
    // already placed.
    changeDelegate.Invoke(this);
}

void UITextField::set_password(bool value)
{
    password = value;
    // Before there is a text object only the flag is kept, and Start applies it.
    if (Live(textObject))
        textObject->set_Masked(value);
}

// --- Input -------------------------------------------------------------------------

void UITextField::OnInputRef(POINTER_INFO& ptr)
{
    if (deleted)
        return;
    if (usable && !hidden)
    {
        // Input listeners hear the event before the focus callbacks, and may hide, disable or
        // destroy the field, so the conditions are tested again below.
        inputDelegate.Invoke(ptr);
        // A field a callback destroyed takes no focus.
        if (!deleted && usable && !hidden && static_cast<int32_t>(ptr.eventKind) == focusEventKind)
            focusDelegate.Invoke(this);
    }
    SpriteControlBase::OnInputRef(ptr);
}

// --- Lifecycle ---------------------------------------------------------------------

void UITextField::Awake()
{
    SpriteControlBase::Awake();
    // Set after the base's Awake so that it replaces any other anchor: the text position is worked
    // out from the upper left corner.
    textAnchor = static_cast<int32_t>(SpriteAnchor::UpperLeft);
}

void UITextField::OnDestroy()
{
    // The manager would hand its keys and its next focus change to a field
    // that is gone; it lets go of it and closes the keyboard instead.
    if (UIManager::Exists())
        UIManager::get_instance()->ForgetKeyTarget(this);
    SpriteControlBase::OnDestroy();
}

void UITextField::Start()
{
    // set_Text may already have run Start, and a second run would repeat the setup.
    if (started)
        return;
    SpriteControlBase::Start();
    if (!Live(textObject))
    {
        // Made by a first text that is not empty.
        set_Text(KitLiterals::kTextFieldStartText);
        set_Text("");
    }
    if (Live(textObject))
    {
        textObject->maskGlyph = Utf16Of(maskCharacter);
        textObject->allowLineBreaks = multiline;
        textObject->set_Masked(password);
        initialTextPosition = textObject->get_transform()->get_localPosition();
    }
    SetMargins(margins);
    // Editing begins behind the last character.
    insertionPoint = CharCount(get_Text());
    if (ControlScriptCalls::IsPlaying())
    {
        if (!Live(collider))
            AddCollider();
        const int32_t platform = Application::get_platform();
        // On phones and tablets a caret is made only if cursorOnHandhelds asks for it, so caret
        // may stay null and its users have to check it.
        const bool handheld = platform == kHandheldPlatformPhone || platform == kHandheldPlatformTablet;
        if (!handheld || cursorOnHandhelds)
            MakeCursor();
    }
    RememberPose();
    UpdateClipping();
    // The hiding is applied again now that the parts made above exist.
    if (batched && hidden)
        Hide(true);
}

void UITextField::RememberPose()
{
    Transform* own = get_transform();
    lastPosition = own->get_position();
    lastRotation = own->get_rotation();
    lastScale = own->get_lossyScale();
}

bool UITextField::MovedSinceClipping()
{
    Transform* own = get_transform();
    const auto far = [](Vector3 a, Vector3 b) {
        const Vector3 d = a - b;
        // This compares squared distances: about 1e-10 is a move of 0.00001 units, so rounding
        // noise does not count as movement.
        return d.x * d.x + d.y * d.y + d.z * d.z >= 9.9999994e-11F;
    };
    const Quaternion r = own->get_rotation();
    // For unit quaternions this is the cosine of half the angle between them, so the limit of
    // 0.999999 below is passed by a turn of roughly 0.16 degrees.
    const float dot = r.x * lastRotation.x + r.y * lastRotation.y + r.z * lastRotation.z + r.w * lastRotation.w;
    return far(own->get_position(), lastPosition) || dot <= 0.999999F || far(own->get_lossyScale(), lastScale);
}

// --- Scenes ------------------------------------------------------------------------

void UITextField::OnBeforeSerialize()
{
    // What is saved here is read back by OnAfterDeserialize; a field added to one has to be added
    // to the other.
    SaveControlFields();
    savedStates = ControlSceneFields::SaveStates(states);
    savedTransitions = ControlSceneFields::SaveGroups(transitions.size(), [this](size_t i) -> TransitionGroup& { return transitions[i]; });
    savedMaskCharacter = ControlSceneFields::SaveString(maskCharacter);
    savedInvokeTarget = ControlSceneFields::SaveRef(invokeTarget);
    savedInvokeMethod = ControlSceneFields::SaveString(invokeMethod);
    savedKeySound = ControlSceneFields::SaveRef(keySound);
    savedFullSound = ControlSceneFields::SaveRef(fullSound);
}

void UITextField::OnAfterDeserialize()
{
    LoadControlFields();
    ControlSceneFields::LoadStates(savedStates, states);
    // The lists are loaded into the fixed array in place; an index past its end is answered with
    // null.
    ControlSceneFields::LoadGroups(savedTransitions,
                                   [this](size_t i) { return i < transitions.size() ? &transitions[i] : nullptr; });
    ControlSceneFields::LoadString(savedMaskCharacter, maskCharacter);
    ControlSceneFields::LoadRef(savedInvokeTarget, invokeTarget);
    ControlSceneFields::LoadString(savedInvokeMethod, invokeMethod);
    ControlSceneFields::LoadRef(savedKeySound, keySound);
    ControlSceneFields::LoadRef(savedFullSound, fullSound);
}

// --- Edit time -------------------------------------------------------------------

void TextFieldSnapshot::Capture(SpriteRoot* s)
{
    SpriteControlSnapshot::Capture(s);
    if (auto* field = dynamic_cast<UITextField*>(s))
    {
        margins = field->margins;
        multiline = field->multiline;
    }
}

bool TextFieldSnapshot::HasChanged(SpriteRoot* s)
{
    auto* field = dynamic_cast<UITextField*>(s);
    // A sprite that is not a text field gets only the base's check.
    if (field == nullptr)
        return SpriteControlSnapshot::HasChanged(s);
    if (field->margins.x != margins.x || field->margins.y != margins.y || field->width != width || field->height != height)
    {
        // Setting the margins to their own value works the text area out again for the new size,
        // and the clipping then follows it.
        field->SetMargins(field->margins);
        field->UpdateClipping();
        return true;
    }
    if (field->multiline != multiline)
    {
        if (field->textObject != nullptr)
        {
            field->textObject->allowLineBreaks = field->multiline;
            field->SetMargins(field->margins);
        }
        return true;
    }
    return SpriteControlSnapshot::HasChanged(s);
}

// --- Copying -------------------------------------------------------------------------

void UITextField::Copy(SpriteRoot* source)
{
    CopyWithFlags(source, kCopyEveryPart);
}

void UITextField::CopyWithFlags(SpriteRoot* source, int32_t flags)
{
    // The base copies its share first, then each flag below selects one group of the field's own
    // settings. A source of another kind stops after the base's part.
    SpriteControlBase::CopyWithFlags(source, flags);
    auto* other = dynamic_cast<UITextField*>(source);
    if (other == nullptr)
        return;
    if ((flags & kCopyOptions) != 0)
    {
        maxLength = other->maxLength;
        multiline = other->multiline;
        password = other->password;
        maskCharacter = other->maskCharacter;
        focusOnEventKind = other->focusOnEventKind;
        focusEventKind = other->focusEventKind;
        margins = other->margins;
        keyboardType = other->keyboardType;
        autoCorrect = other->autoCorrect;
        alert = other->alert;
        hideInput = other->hideInput;
        keySound = other->keySound;
        fullSound = other->fullSound;
    }
    if ((flags & kCopyHandlers) != 0)
    {
        invokeTarget = other->invokeTarget;
        invokeMethod = other->invokeMethod;
    }
    if ((flags & kCopyVisuals) != 0)
    {
        // Either field may have no caret, so its look is copied only when both do; the cursor
        // settings are copied regardless.
        if (Live(caret) && Live(other->caret))
            caret->Copy(other->caret);
        cursorSize = other->cursorSize;
        cursorOffset = other->cursorOffset;
        cursorAnchor = other->cursorAnchor;
        cursorOnHandhelds = other->cursorOnHandhelds;
    }
    if ((flags & kCopyStatus) != 0)
    {
        insertionPoint = other->insertionPoint;
        set_Text(other->get_Text());
    }
    // This runs whatever the flags were, so the text area matches the margins and size the field
    // has now.
    SetMargins(margins);
}
