// What an input field shows. The label gets the window of the content that
// keeps the caret in view: the field lays the whole (processed) content out
// in its own generator, fits the window to the rect around the caret, and
// hands only that window to the label. The caret quad or the selection
// quads go to a renderer on a hidden sibling of the label, drawn after the
// label's glyphs in the registry's render-finish stage. The layout queries
// map between character indices, lines and local points of the label.
#include <algorithm>
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Layout/LayoutElement.h"

namespace ScriptUI
{
namespace
{
// A none string reads as empty, so callers need no null check. The characters are copied, which
// lets ShownContent insert and mask without touching the field's own text.
std::u16string DisplayChars(const System::String* s)
{
    if (s == nullptr)
        return std::u16string();
    // The length is passed along, so a zero character inside the text does not cut it short.
    return std::u16string(Durnex::StringChars(s), static_cast<size_t>(Durnex::StringLength(s)));
}

Ref<System::String> DisplayString(const std::u16string& s)
{
    return Durnex::NewStringUtf16(s.data(), static_cast<int32_t>(s.size()));
}

// Records of a generation, or an empty record for an index outside them.
E::UICharInfo GeneratedCharacter(const Ref<E::TextGenerator>& generator, int32_t index)
{
    Ref<E::TextGenerator::CharacterList> characters = generator->get_characters();
    // Callers may ask one past the last character (a caret at the end of the text), so the range
    // is checked here. The empty record has no width and takes nothing from the room a window is
    // fitted to.
    if (index < 0 || index >= characters->get_Count())
        return E::UICharInfo{E::Vector2{0.0F, 0.0F}, 0.0F};
    return characters->get_Item(index);
}

// The label's height in whole units, toward zero. A height a script or a
// file made larger than an int32 saturates (every line has room); one that
// is not a number leaves none. A floor far below any line keeps the window's
// subtraction of line heights from overflowing, and any negative room acts
// alike.
int32_t WholeRoom(float height)
{
    // This is 2 to the power 31. INT32_MAX has no exact float and would round up to this same
    // value, so the test below is "at or above": a height equal to it no longer fits the int32.
    constexpr float kLargest = 2147483648.0F;
    constexpr float kSmallest = -1073741824.0F;
    // Tested first, because a NaN fails both comparisons below and would reach the cast, whose
    // result is then undefined.
    if (std::isnan(height))
        return 0;
    if (height >= kLargest)
        return INT32_MAX;
    if (height <= kSmallest)
        return static_cast<int32_t>(kSmallest);
    return static_cast<int32_t>(height);
}

// A line outside the generation gives start 0 and height 0. Callers that need a real line start
// check or clamp the number first, as LineStartIndex does.
E::UILineInfo GeneratedLine(const Ref<E::TextGenerator>& generator, int32_t line)
{
    Ref<E::TextGenerator::LineList> lines = generator->get_lines();
    if (line < 0 || line >= lines->get_Count())
        return E::UILineInfo{0, 0};
    return lines->get_Item(line);
}

// Blinks while the field has focus and a positive rate. Rate and start time are read again on
// every pass, so a new rate or a ShowCaretNow takes effect in the running routine and no second
// one is needed.
Durnex::Enumerator CaretBlinkRoutine(Ref<InputField> field)
{
    field->caretVisible = true;
    co_yield nullptr;
    while (field->hasFocus && field->caretBlinkRate > 0.0F)
    {
        // The loop condition has just shown the rate to be above zero, so this never divides by
        // zero. A rate of 2 gives a period of 0.5 seconds.
        const float period = 1.0F / field->caretBlinkRate;
        // The caret is on for the first half of each period counted from blinkStart. With rate 2
        // and a start at 10.0, the time 10.3 is 0.3 into the period, past 0.25, so the caret is
        // off; at 10.6 it is 0.1 into the next one and on again.
        const bool on = std::fmod(E::Time::get_unscaledTime() - field->blinkStart, period) < period / 2.0F;
        // The quads are rebuilt only when the phase flips, not on every pass.
        if (on != field->caretVisible)
        {
            field->caretVisible = on;
            field->RebuildOverlay();
        }
        co_yield nullptr;
    }
    // StartBlinking starts a routine only while this handle is none. Left set, it would keep the
    // caret from blinking after the next focus.
    field->blinkRoutine = nullptr;
}

// One name for three types lets AlignCaretRect compare positions, anchors and rotations in a
// single expression.
bool CaretPlacementDiffers(E::Vector3 a, E::Vector3 b) { return a != b; }
bool CaretPlacementDiffers(E::Vector2 a, E::Vector2 b) { return a != b; }
bool CaretPlacementDiffers(E::Quaternion a, E::Quaternion b) { return E::Quaternion::op_Inequality(a, b); }
} // namespace

// ---- Label -----------------------------------------------------------------------

Ref<E::TextGenerator> InputField::GetInputGenerator()
{
    // Made at first use and kept apart from the label's generator: this one holds the layout of
    // the whole shown content, the label's only that of the window. An index here minus drawStart
    // is the index there.
    if (inputGenerator.Get() == nullptr)
        inputGenerator = Durnex::New<E::TextGenerator>();
    return inputGenerator;
}

// Builds the text as the user sees it: the content, with the input method's unfinished composition
// put in at the anchor. Content "abcd" with the anchor at 2 and the composition "xy" gives
// "abxycd".
std::u16string InputField::ShownContent()
{
    std::u16string shown = DisplayChars(GetText().Get());
    const std::u16string composition = DisplayChars(E::Input::get_compositionString().Get());
    if (!composition.empty())
    {
        // The anchor may lie past the content after the text was replaced by a shorter one; insert
        // would throw on such a position.
        const size_t at = static_cast<size_t>(std::clamp(anchorIndex, 0, static_cast<int32_t>(shown.size())));
        shown.insert(at, composition);
    }
    // Masked after the composition went in, so its characters are hidden too: "abxycd" becomes six
    // mask characters. The length stays the same, so indices into the shown text still hold.
    if (inputType == static_cast<int32_t>(InputEntryKind::Password))
        shown.assign(shown.size(), asteriskChar);
    return shown;
}

// Lays the content out in the field's own generator. False means that nothing was laid out and the
// generator still holds its previous content, so RefreshLabel then leaves the window alone.
bool InputField::LayOutShownContent(const std::u16string& shown)
{
    if (IsNone(displayText) || IsNone(displayText->get_font()) || labelRefreshGuard || shown.empty())
        return false;
    // The generation gets the label's own size, so its lines break at the same width as the
    // label's.
    const E::Rect r = displayText->GetRectTransform()->get_rect();
    E::TextSettingsRecord settings = displayText->GenerationSettingsFor(E::Vector2{r.width, r.height});
    // Characters past the rect are laid out too: the window is chosen from them.
    settings.keepLayingOut = true;
    // While this is set, RefreshLabel and this method return at once. A callback raised during the
    // generation therefore cannot start another one inside it.
    labelRefreshGuard = true;
    GetInputGenerator()->GenerateIfChanged(DisplayString(shown), settings);
    labelRefreshGuard = false;
    return true;
}

// Brings the label in line with the content, the composition and the caret: shows or hides the
// placeholder, lays the content out, moves the window if needed, then gives the label the window's
// characters and queues the overlay. EnableDisplay also hooks it to the label's vertices-dirty
// event.
void InputField::RefreshLabel()
{
    if (IsNone(displayText) || IsNone(displayText->get_font()) || labelRefreshGuard)
        return;
    std::u16string processed = ShownContent();
    // Judged on the shown text, so the placeholder goes away as soon as a composition starts,
    // before any character is in the content.
    const bool empty = processed.empty();
    if (!IsNone(placeholder))
        placeholder->set_enabled(empty);
    if (!hasFocus)
    {
        // Without focus the window starts over at the first character. The end is only a first
        // guess, which FitDrawRange cuts to the room.
        drawStart = 0;
        drawEnd = textValue.Get() != nullptr ? textValue->get_Length() : 0;
    }
    if (LayOutShownContent(processed))
    {
        // The window's ends go in and come out by reference. The old window is the starting point,
        // so the text scrolls only when the caret leaves it or the room changes.
        FitDrawRange(inputGenerator, ComposedFocus(), drawStart, drawEnd);
        const int32_t length = static_cast<int32_t>(processed.size());
        // The ends are forced into 0 <= from <= to <= length, as substr throws on a start past the
        // end. With 3 characters and a window of 5 to 9 both become 3, and the label gets an empty
        // text.
        const int32_t from = std::clamp(drawStart, 0, length);
        const int32_t to = std::clamp(std::min(drawEnd, length), from, length);
        processed = processed.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        // A refresh restarts the blink with the caret on, so it stays visible while the user
        // types.
        ShowCaretNow();
    }
    // With no layout done, the shown text is empty here, since the other reasons for a refusal
    // were ruled out at the top. The label is then cleared.
    displayText->set_text(DisplayString(processed));
    MarkOverlayDirty();
}

// Moves the window from start up to, not including, end so that it takes in the character index c.
// Three cases: the caret is at or past the end, before the start, or inside. A multi-line field
// counts whole lines against the height, a single-line one counts character widths against the
// width.
void InputField::FitDrawRange(Ref<E::TextGenerator> g, int32_t c, int32_t& start, int32_t& end)
{
    const E::Rect extents = g->get_rectExtents();
    const int32_t lineCount = g->get_lineCount();
    if (IsMultiLine())
    {
        int32_t h = WholeRoom(extents.height);
        const int32_t cl = LineOfCharacter(c, g);
        if (end <= c)
        {
            end = LineEndIndex(g, cl);
            bool full = false;
            for (int32_t i = cl; i >= 0 && i < lineCount; --i)
            {
                h -= GeneratedLine(g, i).height;
                if (h < 0)
                {
                    // Tells the loop below that the room ran out above the caret's line, so
                    // nothing may be added under it.
                    full = true;
                    break;
                }
                start = LineStartIndex(g, i);
            }
            // Room left under the first line: the lines after the caret's are shown too.
            for (int32_t i = cl + 1; !full && i < lineCount; ++i)
            {
                h -= GeneratedLine(g, i).height;
                if (h < 0)
                    break;
                end = LineEndIndex(g, i);
            }
            return;
        }
        // The caret is above the window: its line becomes the first. Otherwise the old start
        // stays, and only the end is worked out anew.
        if (c < start)
            start = LineStartIndex(g, cl);
        int32_t sl = LineOfCharacter(start, g);
        int32_t el = sl;
        end = LineEndIndex(g, el);
        h -= GeneratedLine(g, el).height;
        // Lines are added below first, then above.
        for (;;)
        {
            // The line number moves on before the test, but start and end change only once the
            // line fits, so a break leaves whole lines in the window. Once the last line is in,
            // leftover room goes to lines above, which brings earlier text back into view after a
            // deletion at the end.
            if (el < lineCount - 1)
            {
                ++el;
                if (h < GeneratedLine(g, el).height)
                    break;
                end = LineEndIndex(g, el);
                h -= GeneratedLine(g, el).height;
            }
            else if (sl > 0)
            {
                --sl;
                if (h < GeneratedLine(g, sl).height)
                    break;
                start = LineStartIndex(g, sl);
                h -= GeneratedLine(g, sl).height;
            }
            else
                break;
        }
        return;
    }
    float w = extents.width;
    const int32_t visible = g->get_visibleCharacterCount();
    // The caret is right of the window: the window ends at the caret and is filled backwards. With
    // a width of 50 and characters of 10, a caret at 8 takes characters 7 down to 3 and uses the
    // room up exactly; character 2 would go below zero, so the window is 3 to 8.
    if (end <= c)
    {
        end = std::min(c, visible);
        start = 0;
        for (int32_t i = end - 1; i >= 0; --i)
        {
            w -= GeneratedCharacter(g, i).charWidth;
            if (w < 0.0F)
            {
                start = i + 1;
                return;
            }
        }
        // Everything up to the caret fits: the characters after it are shown
        // as far as the room goes (a paste or a composition moves the caret
        // past the old end with the rest of the text still to show).
        for (int32_t i = end; i < visible; ++i)
        {
            w -= GeneratedCharacter(g, i).charWidth;
            if (w < 0.0F)
                break;
            end = i + 1;
        }
        return;
    }
    // The caret is left of the window: the window begins right at it.
    if (c < start)
        start = c;
    // The end is worked out again from the start each time, since the text or the width may have
    // changed. From start 3 with a width of 50 and characters of 10, characters 3 to 7 fit and the
    // window ends at 8.
    end = visible;
    for (int32_t i = start; i < visible; ++i)
    {
        w -= GeneratedCharacter(g, i).charWidth;
        if (w < 0.0F)
        {
            end = i;
            break;
        }
    }
}

// Only queues the work. The quads are made when the registry calls RebuildAt, so a change can mark
// the overlay before the label has its new layout.
void InputField::MarkOverlayDirty() { CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<System::Object>(this)); }

// ---- Caret and selection overlay ---------------------------------------------------

void InputField::RebuildAt(RebuildStage stage)
{
    // Earlier stages are passed over: the quads read character positions from the label's
    // generator, which must hold the new window by then.
    if (stage == RebuildStage::RenderFinish)
        RebuildOverlay();
}

// Makes the caret's object at first need, puts it where the label is, and hands it the new quads.
// It is reached from the registry's stage and also straight from the blink routine.
void InputField::RebuildOverlay()
{
    // The platform's own input box shows the text and its caret.
    if (!UsesHiddenMobileInput())
        return;
    // Made late, as it needs the label's parent, and made again if the renderer was destroyed.
    if (IsNone(caretRenderer) && !IsNone(displayText))
    {
        Ref<System::String> name =
            System::String::Concat(get_ownerGameObject()->get_name().Get(), Durnex::NewString(kCaretNameSuffix).Get());
        Ref<E::GameObject> caret = Durnex::New<E::GameObject>(name);
        caret->set_hideFlags(E::HideFlags::DontSave);
        caretRect = caret->AddComponent<E::RectTransform>();
        Ref<E::Transform> caretTransform = caret->get_transform();
        // Sharing the label's parent is what lets AlignCaretRect copy local positions and anchors
        // as they are.
        caretTransform->SetParent(displayText->get_transform()->get_parentTransform());
        // First among the siblings means drawn before the label, so the selection lies behind the
        // glyphs and does not cover them.
        caretTransform->SetAsFirstSibling();
        caret->set_layer(get_ownerGameObject()->get_layer());
        caretRenderer = caret->AddComponent<E::CanvasRenderer>();
        caretRenderer->SetMaterial(UIGraphic::SharedDefaultMaterial(), nullptr);
        // Layout groups leave the caret where the label is.
        caret->AddComponent<LayoutElement>()->set_ignoreLayout(true);
        AlignCaretRect();
    }
    // Still none when there is no label to stand beside.
    if (IsNone(caretRenderer))
        return;
    // Editing in place has no late update that follows the label, so the
    // caret takes the label's placement at every rebuild (unchanged costs a compare).
    AlignCaretRect();
    BuildOverlay(overlayVertices);
    const int32_t count = overlayVertices->get_Count();
    // An empty list is submitted too: it takes away the last quads when the caret blinks off or
    // the focus is lost.
    if (count == 0)
        caretRenderer->SubmitVertexArray(nullptr, 0);
    else
        caretRenderer->SubmitVertexArray(overlayVertices->ToArray(), count);
    // The list is kept for the next rebuild. Not cleared, it would draw the old quads together
    // with the new ones.
    overlayVertices->Clear();
}

// Compares before writing, so a label that has not moved causes no transform changes. One
// difference is enough to copy the whole placement.
void InputField::AlignCaretRect()
{
    if (IsNone(displayText) || IsNone(caretRect))
        return;
    Ref<E::RectTransform> label = displayText->GetRectTransform();
    const bool differs = CaretPlacementDiffers(caretRect->get_localPosition(), label->get_localPosition()) ||
                         CaretPlacementDiffers(caretRect->get_localRotation(), label->get_localRotation()) ||
                         CaretPlacementDiffers(caretRect->get_localScale(), label->get_localScale()) ||
                         CaretPlacementDiffers(caretRect->get_anchorMin(), label->get_anchorMin()) ||
                         CaretPlacementDiffers(caretRect->get_anchorMax(), label->get_anchorMax()) ||
                         CaretPlacementDiffers(caretRect->get_anchoredPosition(), label->get_anchoredPosition()) ||
                         CaretPlacementDiffers(caretRect->get_sizeDelta(), label->get_sizeDelta()) ||
                         CaretPlacementDiffers(caretRect->get_pivot(), label->get_pivot());
    if (!differs)
        return;
    caretRect->set_localPosition(label->get_localPosition());
    caretRect->set_localRotation(label->get_localRotation());
    caretRect->set_localScale(label->get_localScale());
    // The anchors go in before the anchored position and the size delta, because both of those are
    // measured from the anchors.
    caretRect->set_anchorMin(label->get_anchorMin());
    caretRect->set_anchorMax(label->get_anchorMax());
    caretRect->set_anchoredPosition(label->get_anchoredPosition());
    caretRect->set_sizeDelta(label->get_sizeDelta());
    caretRect->set_pivot(label->get_pivot());
}

// Adds the caret quad, or the selection's quads when there is a selection. Without focus it adds
// nothing, and RebuildOverlay then empties the renderer.
void InputField::BuildOverlay(Ref<VertexList> vertices)
{
    if (!hasFocus || IsNone(displayText))
        return;
    const E::Rect r = displayText->GetRectTransform()->get_rect();
    const E::Vector2 pivot = Text::AnchorPivot(displayText->get_alignment());
    const E::Vector2 reference{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    const E::Vector2 snapped = displayText->SnapPointToPixels(reference);
    // The reference point's pixel shift plus its distance inside the rect; the next lines take off
    // the nearest whole number. A width of 100, a pivot of 0.5 and a shift of 0.3 give 50.3, and
    // 0.3 is left. The result lies from -0.5 up to, not including, 0.5.
    E::Vector2 offset{snapped.x - reference.x + r.width * pivot.x, snapped.y - reference.y + r.height * pivot.y};
    // Only the fraction of a pixel by which the label's glyphs were shifted.
    offset.x -= std::floor(offset.x + 0.5F);
    offset.y -= std::floor(offset.y + 0.5F);
    if (!HasSelection())
        BuildCaretQuad(vertices, offset);
    else
        BuildSelectionQuads(vertices, offset);
}

// The colour and texture coordinates are set once here; BuildCaretQuad then writes only the
// positions on each rebuild.
void InputField::MakeCaretVertices()
{
    caretVertices = Durnex::Array<E::UIVertex>::New(4);
    E::UIVertex vertex = E::UIVertex::get_simpleVert();
    vertex.color = E::Color32::FromColor(displayText->GetColor());
    vertex.uv0 = E::Vector2{0.0F, 0.0F};
    for (int32_t i = 0; i < 4; ++i)
        caretVertices->Data()[i] = vertex;
}

void InputField::BuildCaretQuad(Ref<VertexList> vertices, E::Vector2 offset)
{
    // In the dark half of a blink no quad is added, and so the caret disappears.
    if (!caretVisible)
        return;
    if (caretVertices.Get() == nullptr)
        MakeCaretVertices();
    float height = static_cast<float>(displayText->get_fontSize());
    // From an index into the whole shown content to one into the label's window: an anchor at 12
    // with the window starting at 9 is character 3 of the label. An anchor before the window is
    // held at 0.
    const int32_t i = std::max(0, ComposedAnchor() - drawStart);
    Ref<E::TextGenerator> g = displayText->GetGenerator();
    if (g.Get() == nullptr)
        return;
    const float pixelsPerUnit = displayText->PixelsPerUnit();
    // The best-fit size is in generator pixels and needs the division; the plain font size is used
    // as it is.
    if (displayText->get_autoSize())
        height = static_cast<float>(g->get_fontSizeUsedForBestFit()) / pixelsPerUnit;
    E::Vector2 start{0.0F, 0.0F};
    // An index equal to the visible count is still looked up, since the caret may stand behind the
    // last character.
    if (!(i > 0 && i > g->get_visibleCharacterCount()))
        start = GeneratedCharacter(g, i).cursorPos;
    const E::Rect r = displayText->GetRectTransform()->get_rect();
    // Character positions are generator pixels: both axes go to units (on
    // a canvas drawn at more than a pixel a unit the line top is y / scale).
    const float x = std::min(start.x / pixelsPerUnit, r.x + r.width);
    const float y = start.y / pixelsPerUnit;
    // The cursor position is the top of the line, so the quad hangs down from it by the height and
    // is one unit wide. The corners run from bottom left counter-clockwise, as for the selection.
    const E::Vector3 corners[4] = {{x, y - height, 0.0F}, {x + 1.0F, y - height, 0.0F}, {x + 1.0F, y, 0.0F}, {x, y, 0.0F}};
    const bool shifted = offset != E::Vector2{0.0F, 0.0F};
    for (int32_t k = 0; k < 4; ++k)
    {
        E::UIVertex& vertex = caretVertices->Data()[k];
        vertex.position = corners[k];
        if (shifted)
        {
            vertex.position.x += offset.x;
            vertex.position.y += offset.y;
        }
        vertices->Add(vertex);
    }
    E::Input::set_compositionCursorPos(E::Vector2{x, static_cast<float>(E::Screen::get_height()) - y});
}

// Walks the selected characters in the label's window and adds one quad for each line they touch.
void InputField::BuildSelectionQuads(Ref<VertexList> vertices, E::Vector2 offset)
{
    // Both ends become window indices. A selection that begins left of or above the window is cut
    // to start at its first character; one that runs past it is stopped by the visible count in
    // the loop.
    const int32_t a = std::max(0, ComposedAnchor() - drawStart);
    const int32_t f = std::max(0, ComposedFocus() - drawStart);
    int32_t start = std::min(a, f);
    const int32_t stop = std::max(a, f);
    Ref<E::TextGenerator> g = displayText->GetGenerator();
    if (g.Get() == nullptr)
        return;
    const float pixelsPerUnit = displayText->PixelsPerUnit();
    int32_t line = LineOfCharacter(start, g);
    float height = static_cast<float>(displayText->get_fontSize());
    if (displayText->get_autoSize())
        height = static_cast<float>(g->get_fontSizeUsedForBestFit()) / pixelsPerUnit;
    Ref<E::TextGenerator> laidOut = GetInputGenerator();
    // The line height comes from the first line of the whole content's layout. It is in generator
    // pixels, which is why the quad's lower edge divides it by pixelsPerUnit.
    if (laidOut->get_lineCount() >= 1)
        height = static_cast<float>(GeneratedLine(laidOut, 0).height);
    if (displayText->get_autoSize())
        height = static_cast<float>(laidOut->get_fontSizeUsedForBestFit());
    int32_t lineEnd = LineEndIndex(g, line);
    const E::Rect r = displayText->GetRectTransform()->get_rect();
    const float right = r.x + r.width;
    E::UIVertex vertex = E::UIVertex::get_simpleVert();
    vertex.uv0 = E::Vector2{0.0F, 0.0F};
    vertex.color = E::Color32::FromColor(selectionColor);
    const int32_t visible = g->get_visibleCharacterCount();
    for (int32_t i = start; i < stop && i < visible; ++i)
    {
        // A quad is closed only at the last character of a line or of the selection. With lines
        // starting at 0, 6 and 12, a selection of 3 to 9 closes at character 5 and again at 8: one
        // quad over 3 to 5, one over 6 to 8.
        if (i + 1 != lineEnd && i + 1 != stop)
            continue;
        // One quad over the part of this line that the selection covers.
        const E::UICharInfo first = GeneratedCharacter(g, start);
        const E::UICharInfo last = GeneratedCharacter(g, i);
        const E::Vector2 s{first.cursorPos.x / pixelsPerUnit, first.cursorPos.y / pixelsPerUnit};
        E::Vector2 e{(last.cursorPos.x + last.charWidth) / pixelsPerUnit, s.y - height / pixelsPerUnit};
        // A right edge that falls outside the rect on either side is moved to the rect's right
        // edge.
        if (e.x > right || e.x < r.x)
            e.x = right;
        const E::Vector2 corners[4] = {{s.x, e.y}, {e.x, e.y}, {e.x, s.y}, {s.x, s.y}};
        for (const E::Vector2& corner : corners)
        {
            vertex.position = E::Vector3{corner.x + offset.x, corner.y + offset.y, 0.0F};
            vertices->Add(vertex);
        }
        // The next quad starts on the character after this one, and the line's end moves on with
        // it; otherwise the following lines would never be closed.
        start = i + 1;
        ++line;
        lineEnd = LineEndIndex(g, line);
    }
}

// ---- Layout queries ----------------------------------------------------------------

E::Vector2 InputField::ScreenToFieldLocal(E::Vector2 screenPoint)
{
    // Without a label or a canvas there is no space to convert to, and the point comes back
    // unchanged.
    if (IsNone(displayText))
        return screenPoint;
    Ref<E::Canvas> canvas = displayText->GetCanvas();
    if (IsNone(canvas))
        return screenPoint;
    Ref<E::Transform> label = displayText->get_transform();
    // In this mode screen coordinates serve directly as world coordinates, so no camera is asked.
    if (canvas->get_renderMode() == 0)
    {
        const E::Vector3 local = label->InverseTransformPoint(E::Vector3{screenPoint.x, screenPoint.y, 0.0F});
        return E::Vector2{local.x, local.y};
    }
    Ref<E::Camera> camera = canvas->get_worldCamera();
    if (IsNone(camera))
        return E::Vector2{0.0F, 0.0F};
    const E::Ray ray = camera->ScreenPointToRay(E::Vector3{screenPoint.x, screenPoint.y, 0.0F});
    // The label's plane: through its position, with its forward axis as the normal. The pointer's
    // ray is cut with it to find the world point under the pointer.
    const E::PlaneEquation plane = E::PlaneEquation::Make(label->get_forwardAxis(), label->get_position());
    // A ray along the plane meets it at distance 0, the camera's own place.
    float distance = 0.0F;
    plane.IntersectRay(ray, distance);
    const E::Vector3 point{ray.m_Origin.x + ray.m_Direction.x * distance, ray.m_Origin.y + ray.m_Direction.y * distance,
                           ray.m_Origin.z + ray.m_Direction.z * distance};
    const E::Vector3 local = label->InverseTransformPoint(point);
    return E::Vector2{local.x, local.y};
}

// Gives an index into the label's window, not into the whole content. A point above the first line
// gives 0, one below the last gives the visible count.
int32_t InputField::CharacterIndexAt(E::Vector2 p)
{
    if (IsNone(displayText))
        return 0;
    Ref<E::TextGenerator> g = displayText->GetGenerator();
    const int32_t lineCount = g.Get() != nullptr ? g->get_lineCount() : 0;
    if (lineCount == 0)
        return 0;
    const int32_t line = LineAtHeight(p, g);
    if (line < 0)
        return 0;
    const int32_t visible = g->get_visibleCharacterCount();
    if (line >= lineCount)
        return visible;
    const float pixelsPerUnit = displayText->PixelsPerUnit();
    const int32_t end = LineEndIndex(g, line);
    for (int32_t i = GeneratedLine(g, line).startCharIdx; i < end && i < visible; ++i)
    {
        const E::UICharInfo character = GeneratedCharacter(g, i);
        // With the left edge at 20 and a width of 10, a point at 24 is 4 from the left and 6 from
        // the right and gives this index; one at 26 goes on to the next character.
        const float x = character.cursorPos.x / pixelsPerUnit;
        // The nearer edge of the character: its left one gives its index.
        if (p.x - x < x + character.charWidth / pixelsPerUnit - p.x)
            return i;
    }
    return BeforeLineBreak(g, line);
}

int32_t InputField::LineAtHeight(E::Vector2 p, Ref<E::TextGenerator> g)
{
    if (!IsMultiLine() || IsNone(displayText))
        return 0;
    const E::Rect r = displayText->GetRectTransform()->get_rect();
    float top = r.y + r.height;
    if (p.y > top)
        return -1;
    const float pixelsPerUnit = displayText->PixelsPerUnit();
    const int32_t lineCount = g->get_lineCount();
    for (int32_t i = 0; i < lineCount; ++i)
    {
        const float lineHeight = static_cast<float>(GeneratedLine(g, i).height) / pixelsPerUnit;
        if (p.y <= top && p.y > top - lineHeight)
            return i;
        top -= lineHeight;
    }
    return lineCount;
}

int32_t InputField::LineOfCharacter(int32_t index, Ref<E::TextGenerator> g)
{
    if (!IsMultiLine())
        return 0;
    const int32_t lineCount = g->get_lineCount();
    for (int32_t i = 0; i + 1 < lineCount; ++i)
        if (GeneratedLine(g, i + 1).startCharIdx > index)
            return i;
    return std::max(lineCount - 1, 0);
}

// A line number outside the layout is moved to the nearest line, so the result is always a real
// line start, or 0 with no lines.
int32_t InputField::LineStartIndex(Ref<E::TextGenerator> g, int32_t line)
{
    const int32_t lineCount = g->get_lineCount();
    if (lineCount == 0)
        return 0;
    return GeneratedLine(g, std::clamp(line, 0, lineCount - 1)).startCharIdx;
}

// The end is exclusive: the start of the next line, or the visible count for the last line and for
// any number past it.
int32_t InputField::LineEndIndex(Ref<E::TextGenerator> g, int32_t line)
{
    line = std::max(line, 0);
    if (line + 1 < g->get_lineCount())
        return GeneratedLine(g, line + 1).startCharIdx;
    return g->get_visibleCharacterCount();
}

// Past the last character of a line the caret stands before the line's
// break, as a line up does: the next line's start would draw it on the
// line after. The last line ends at the end of the text.
int32_t InputField::BeforeLineBreak(Ref<E::TextGenerator> g, int32_t line)
{
    // For a line from 6 to 12 this gives 11. The lower limit keeps the result from falling onto
    // the line above.
    const int32_t end = LineEndIndex(g, line);
    return line >= 0 && line + 1 < g->get_lineCount() ? std::max(end - 1, LineStartIndex(g, line)) : end;
}

// Both lay the shown text out first: a composition or an edit since the
// label's last refresh moves the lines.
int32_t InputField::LineUpIndex(int32_t index, bool toLineStart)
{
    LayOutShownContent(ShownContent());
    Ref<E::TextGenerator> g = GetInputGenerator();
    if (index < 0 || index >= g->get_visibleCharacterCount())
        return 0;
    // The caret keeps its horizontal place: the answer is the first character of the line above
    // that starts at or right of this x. Indices here are into the whole shown content, not the
    // label's window.
    const float x = GeneratedCharacter(g, index).cursorPos.x;
    const int32_t l = LineOfCharacter(index, g);
    if (l < 1)
        return toLineStart ? 0 : index;
    const int32_t lineStart = GeneratedLine(g, l).startCharIdx;
    // With a line above from 0 to 6, characters of 10 and x at 30, character 3 is the first to
    // reach it. A shorter line never does, and the caret goes before its break.
    for (int32_t i = GeneratedLine(g, l - 1).startCharIdx; i < lineStart - 1; ++i)
        if (GeneratedCharacter(g, i).cursorPos.x >= x)
            return i;
    return lineStart - 1;
}

// The mirror of LineUpIndex: the same horizontal place on the line below. On the last line the
// caret goes to the end of the content or stays, as toLineEnd says.
int32_t InputField::LineDownIndex(int32_t index, bool toLineEnd)
{
    LayOutShownContent(ShownContent());
    Ref<E::TextGenerator> g = GetInputGenerator();
    const int32_t length = ContentLength();
    if (index < 0 || index >= g->get_visibleCharacterCount())
        return length;
    const float x = GeneratedCharacter(g, index).cursorPos.x;
    const int32_t l = LineOfCharacter(index, g);
    if (l + 1 >= g->get_lineCount())
        return toLineEnd ? length : index;
    const int32_t end = LineEndIndex(g, l + 1);
    for (int32_t i = GeneratedLine(g, l + 1).startCharIdx; i < end; ++i)
        if (GeneratedCharacter(g, i).cursorPos.x >= x)
            return i;
    return BeforeLineBreak(g, l + 1);
}

// ---- Blinking ----------------------------------------------------------------------

void InputField::SetCaretBlinkRate(float value)
{
    // A field without focus only stores the rate; ShowCaretNow starts the blinking once there is
    // focus.
    if (SetIfChanged(caretBlinkRate, value) && hasFocus)
        StartBlinking();
}

// Keeps at most one routine running. With a rate of zero or less no routine is started, and the
// caret is left on for good.
void InputField::StartBlinking()
{
    if (!hasFocus)
        return;
    if (caretBlinkRate > 0.0F)
    {
        if (blinkRoutine.Get() == nullptr)
            blinkRoutine = StartCoroutine(Ref<System::Object>(CaretBlinkRoutine(Ref<InputField>(this)).Object()));
    }
    else if (!caretVisible)
    {
        // Shown at once, not at the next edit.
        caretVisible = true;
        MarkOverlayDirty();
    }
}

// Setting the start time to now puts the blink at the beginning of its lit half, also when the
// routine is already running.
void InputField::ShowCaretNow()
{
    if (!hasFocus)
        return;
    caretVisible = true;
    blinkStart = E::Time::get_unscaledTime();
    StartBlinking();
}

// ---- Lifecycle ---------------------------------------------------------------------

void InputField::EnableDisplay()
{
    if (IsNone(displayText))
        return;
    // Any change of the label's vertices, such as a new colour, font or size, queues the overlay
    // and fits the window again.
    displayText->AddVerticesDirtyCallback(DirtyCallback::Create<&InputField::MarkOverlayDirty>(Ref<InputField>(this)));
    displayText->AddVerticesDirtyCallback(DirtyCallback::Create<&InputField::RefreshLabel>(Ref<InputField>(this)));
    // Done at once, because changes made while the display was off reached no callback.
    RefreshLabel();
}

// The callbacks come off before the registry entry does, so a change of the label cannot queue the
// field again afterwards. The delegates are made anew here, so removal depends on equal target and
// method, not on the same object.
void InputField::DisableDisplay()
{
    if (!IsNone(displayText))
    {
        displayText->RemoveVerticesDirtyCallback(DirtyCallback::Create<&InputField::MarkOverlayDirty>(Ref<InputField>(this)));
        displayText->RemoveVerticesDirtyCallback(DirtyCallback::Create<&InputField::RefreshLabel>(Ref<InputField>(this)));
    }
    CanvasRebuildRegistry::UnregisterFromRebuild(Ref<System::Object>(this));
    // The caret's object stays for the next time the field is enabled; only its quads are taken
    // away.
    if (!IsNone(caretRenderer))
        caretRenderer->SubmitVertexArray(Durnex::Array<E::UIVertex>::New(0), 0);
}

void InputField::RegisterDisplayMembers(Durnex::ClassBuilder<InputField>& field)
{
    using namespace Durnex;
    // Display state is rebuilt while running, so none of it is saved with the field.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    field.Field("caretRect", &InputField::caretRect, {.flags = kRunTime})
        .Field("caretVertices", &InputField::caretVertices, {.flags = kRunTime})
        .Field("inputGenerator", &InputField::inputGenerator, {.flags = kRunTime})
        .Field("caretRenderer", &InputField::caretRenderer, {.flags = kRunTime})
        .Field("labelRefreshGuard", &InputField::labelRefreshGuard, {.flags = kRunTime})
        .Field("overlayVertices", &InputField::overlayVertices, {.flags = kRunTime})
        .Field("caretVisible", &InputField::caretVisible, {.flags = kRunTime})
        .Field("blinkRoutine", &InputField::blinkRoutine, {.flags = kRunTime})
        .Field("blinkStart", &InputField::blinkStart, {.flags = kRunTime})
        .Method<&InputField::RebuildAt>("RebuildAt", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&InputField::ElementTransform>("ElementTransform", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&InputField::IsElementDestroyed>("IsElementDestroyed", {.flags = kMethodPublic | kMethodVirtual});
}
} // namespace ScriptUI
