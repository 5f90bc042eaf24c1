// The parameter record's editor: draws a transition element's settings
// through the editor's fields and the immediate-mode GUI.
#include <algorithm>
#include <string>
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationLiterals.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/EditorGui.h"
#include "TouchUI/Animation/IEditorFields.h"
#include "TouchUI/Animation/KitoTransition.h"

using namespace OrvelEngine;
namespace Text = AnimationLiterals::EditorText;

namespace
{
// The indent that starts the compact layout's second row.
constexpr float kRowIndent = 15.0F;
// Used only by the compact layout, which adds a slider beside the weight field.
constexpr float kWeightSliderWidth = 200.0F;

// True for exactly the kinds whose value section in DrawEditor looks at the mode. A new kind that
// depends on the mode must be listed here as well, or its easing and mode fields are not drawn.
bool IsTween(AnimationKind kind)
{
    switch (kind)
    {
        case AnimationKind::SpriteTint:
        case AnimationKind::MaterialTint:
        case AnimationKind::TextTint:
        case AnimationKind::Slide:
        case AnimationKind::Grow:
        case AnimationKind::Spin:
        case AnimationKind::SoundVolume:
        case AnimationKind::SoundPitch:
        case AnimationKind::ScreenSlide:
        case AnimationKind::SpriteAlpha:
        case AnimationKind::TextAlpha:
        case AnimationKind::SpinEuler: return true;
        default: return false;
    }
}

// The enumeration is checked before the cast because static_cast would turn any number into an E
// without complaint.
template<class E>
E Unbox(const BoxedEnum& boxed)
{
    if (!boxed.Is<E>())
        AnimationScriptCalls::RaiseInvalidCast("the field answered a value of another enumeration");
    return static_cast<E>(boxed.value);
}

// The vector a positional kind edits, read from and written to its subject.
class SubjectVector
{
public:
    // Borrows both pointers for the length of one draw. The placement matters only for ScreenSlide
    // and is null for the other kinds.
    SubjectVector(AnimationKind kind, GameObject* subject, ScreenPlacement* placement)
        : m_Kind(kind), m_Subject(subject), m_Placement(placement)
    {
    }

    Vector3 Read()
    {
        if (m_Kind == AnimationKind::ScreenSlide)
            return AnimationScriptCalls::PlacementScreenPosition(m_Placement);
        Transform* transform = SubjectTransform();
        switch (m_Kind)
        {
            case AnimationKind::Slide: return AnimationScriptCalls::LocalPosition(transform);
            case AnimationKind::Grow: return AnimationScriptCalls::LocalScale(transform);
            // Spin and SpinEuler both end here, so the two rotation kinds are edited as local
            // Euler angles.
            default: return AnimationScriptCalls::LocalEulerAngles(transform);
        }
    }

    void Write(Vector3 value)
    {
        if (m_Kind == AnimationKind::ScreenSlide)
        {
            // The position is set before the placement is told to position itself; in the reverse
            // order that call would run ahead of the new value.
            AnimationScriptCalls::SetPlacementScreenPosition(m_Placement, value);
            AnimationScriptCalls::PositionPlacement(m_Placement);
            return;
        }
        Transform* transform = SubjectTransform();
        switch (m_Kind)
        {
            case AnimationKind::Slide: AnimationScriptCalls::SetLocalPosition(transform, value); break;
            case AnimationKind::Grow: AnimationScriptCalls::SetLocalScale(transform, value); break;
            default: AnimationScriptCalls::SetLocalEulerAngles(transform, value); break;
        }
    }

private:
    // The subject is checked here, when a button needs its transform, and not when the row is
    // drawn. A record without a live object can therefore still have its vectors typed in.
    Transform* SubjectTransform()
    {
        if (!AnimationScriptCalls::IsLive(m_Subject))
            AnimationScriptCalls::RaiseNullReference("the element's object is missing");
        return AnimationScriptCalls::TransformOf(m_Subject);
    }

    AnimationKind m_Kind;
    GameObject* m_Subject;
    ScreenPlacement* m_Placement;
};

// A vector field in a row of its own, optionally with the buttons that take
// the subject's current value and that show the field's value on it.
Vector3 VectorRow(IEditorFields& fields, EditorGui& imgui, SubjectVector& onSubject, const char* label, Vector3 value,
                  bool withButtons)
{
    imgui.BeginRow();
    value = fields.EditVector3(label, value);
    if (withButtons)
    {
        if (imgui.LayoutButton(Text::kUseCurrent))
        {
            // The value is replaced in code and not through the field, so the changed flag is
            // raised by hand; DrawEditor relies on it to mark the transition customized.
            value = onSubject.Read();
            imgui.set_changed(true);
        }
        // Writes the value as it stands after this pass's field edit. Only the subject is altered,
        // so the record's vector stays the same and no flag is raised here.
        if (imgui.LayoutButton(Text::kSet))
            onSubject.Write(value);
    }
    imgui.EndRow();
    return value;
}
} // namespace

void AnimationParams::DrawEditor(AnimationKind kind, GameObject* subject, IEditorFields* gui, bool inspector)
{
    if (gui == nullptr)
        AnimationScriptCalls::RaiseNullReference("the animation record's editor was given no fields to draw with");
    // Tested up front, although the owner is only written to at the very end, so that a record
    // without one is reported before any field is drawn.
    if (transition == nullptr)
        AnimationScriptCalls::RaiseNullReference("the animation record has no transition");
    EditorGui* imgui = GetEditorGui();
    // Returns before any field is read back, so the record keeps its values.
    if (imgui == nullptr)
    {
        AnimationScriptCalls::LogError(Text::kNoGui);
        return;
    }
    IEditorFields& fields = *gui;

    // The flag is shared with whatever was drawn earlier. It is remembered and cleared here so
    // that, at the end, it tells only of edits made to this record.
    const bool changedBefore = imgui->get_changed();
    imgui->set_changed(false);

    delay = fields.EditFloat(Text::kDelay, delay);
    if (!inspector)
        imgui->AddSpace(0.0F);
    duration = fields.EditFloat(Text::kDuration, duration);
    // A negative duration stands for an endless run: -1 shows the looping toggles, while 0 or 2
    // hides them. Hidden toggles keep their stored values. The test uses the duration just edited,
    // so the toggles follow it within the same call.
    if (duration < 0.0F)
    {
        repeatDelay = imgui->LayoutToggle(repeatDelay, Text::kRepeatDelay, Text::kRepeatDelayTip);
        pingPong = imgui->LayoutToggle(pingPong, Text::kPingPong, Text::kPingPongTip);
    }
    if (!inspector)
    {
        // This closes a row that was not begun in this method, so a caller using the compact
        // layout must have one open. The second row, begun next, is closed before the kind's own
        // values.
        imgui->EndRow();
        imgui->BeginRow();
        imgui->AddSpace(kRowIndent);
    }
    const bool tween = IsTween(kind);
    if (tween)
    {
        // The enumeration travels through the field as a boxed value, and Unbox checks its type on
        // the way back. Kinds that are not tweens skip this block and keep whatever easing and
        // mode they hold.
        easing = Unbox<EasingKind>(fields.EditEnum(Text::kEasing, BoxedEnum::Of(easing)));
        if (!inspector)
            imgui->AddSpace(kRowIndent);
        mode = Unbox<AnimationMode>(fields.EditEnum(Text::kMode, BoxedEnum::Of(mode)));
        if (duration < 0.0F)
            restartOnRepeat = imgui->LayoutToggle(restartOnRepeat, Text::kRestartOnRepeat, Text::kRestartOnRepeatTip);
    }
    if (!inspector)
        imgui->EndRow();

    switch (kind)
    {
        case AnimationKind::ClipPlay:
            textValue = fields.EditText(Text::kClip, textValue);
            if (!inspector)
                imgui->BeginRow();
            // Typed weights are limited to 0 through 1, so 1.7 becomes 1 and -0.2 becomes 0. In
            // the compact layout the slider then starts from the limited value, and its answer is
            // the one kept.
            float1 = std::clamp(fields.EditFloat(Text::kWeight, float1), 0.0F, 1.0F);
            if (!inspector)
            {
                imgui->AddSpace(kRowIndent);
                float1 = imgui->LayoutSlider(float1, 0.0F, 1.0F, kWeightSliderWidth);
                imgui->EndRow();
            }
            break;
        case AnimationKind::SpriteTint:
        case AnimationKind::MaterialTint:
        case AnimationKind::TextTint:
        case AnimationKind::SpriteAlpha:
        case AnimationKind::TextAlpha:
            // To and By share the single field on colour1. colour2 is neither shown nor changed
            // then, so its value is still there when the mode returns to FromTo.
            if (mode == AnimationMode::FromTo)
            {
                colour1 = fields.EditColor(Text::kColorFrom, colour1);
                colour2 = fields.EditColor(Text::kColorTo, colour2);
            }
            else
                colour1 = fields.EditColor(Text::kColor, colour1);
            break;
        case AnimationKind::Slide:
        case AnimationKind::Grow:
        case AnimationKind::Spin:
        case AnimationKind::SpinEuler:
        case AnimationKind::ScreenSlide:
        {
            ScreenPlacement* placement = nullptr;
            if (kind == AnimationKind::ScreenSlide)
            {
                // The subject is tested first because the lookup needs a live object; a dead one
                // is treated like an object without a placement.
                placement = AnimationScriptCalls::IsLive(subject) ? AnimationScriptCalls::PlacementOn(subject) : nullptr;
                if (!AnimationScriptCalls::IsLive(placement))
                {
                    const std::string name = AnimationScriptCalls::IsLive(subject) ? AnimationScriptCalls::ObjectName(subject) : std::string();
                    AnimationScriptCalls::LogError(std::string(Text::kNoPlacementBefore) + name + Text::kNoPlacementAfter);
                    // Leaves the switch but not the method, so edits made above to the delay,
                    // duration, easing or mode still reach the customized mark and the GUI flag.
                    break;
                }
            }
            SubjectVector onSubject(kind, subject, placement);
            // FromTo edits both vectors, while To and By use vector1 alone. By passes false for
            // the buttons because its vector is a change to apply, not a state that could be taken
            // from the subject or shown on it.
            if (mode == AnimationMode::FromTo)
            {
                vector1 = VectorRow(fields, *imgui, onSubject, Text::kVectorFrom, vector1, true);
                vector2 = VectorRow(fields, *imgui, onSubject, Text::kVectorTo, vector2, true);
            }
            else if (mode == AnimationMode::To)
                vector1 = VectorRow(fields, *imgui, onSubject, Text::kVectorDestination, vector1, true);
            else
                vector1 = VectorRow(fields, *imgui, onSubject, Text::kVectorAmount, vector1, false);
            break;
        }
        case AnimationKind::KickPosition:
        case AnimationKind::JitterPosition:
        case AnimationKind::KickScale:
        case AnimationKind::KickRotation:
            vector1 = fields.EditVector3(Text::kMagnitude, vector1);
            break;
        case AnimationKind::WobblePosition:
        case AnimationKind::WobbleRotation:
            vector1 = fields.EditVector3(Text::kMagnitude, vector1);
            // The wobble kinds hold their oscillations as a vector, one number per axis, whereas
            // the swing kinds below hold one number in float1.
            vector2 = fields.EditVector3(Text::kOscillations, vector2);
            break;
        case AnimationKind::SwingPosition:
        case AnimationKind::SwingRotation:
            vector1 = fields.EditVector3(Text::kMagnitude, vector1);
            float1 = fields.EditFloat(Text::kOscillations, float1);
            break;
        case AnimationKind::SoundVolume:
        case AnimationKind::SoundPitch:
        {
            // Volume and pitch share float1 and float2, and only the labels differ. Values are
            // stored as the field returns them, with no limit applied here.
            const bool volume = kind == AnimationKind::SoundVolume;
            if (mode == AnimationMode::FromTo)
            {
                float1 = fields.EditFloat(volume ? Text::kVolumeFrom : Text::kPitchFrom, float1);
                float2 = fields.EditFloat(volume ? Text::kVolumeTo : Text::kPitchTo, float2);
            }
            else
                float1 = fields.EditFloat(volume ? Text::kVolume : Text::kPitch, float1);
            break;
        }
        default:
            // Not a kind: the GUI's flag is left as the edits above set it.
            return;
    }

    const bool changedNow = imgui->get_changed();
    // The mark is only ever set here; a pass without edits leaves an earlier one standing.
    if (changedNow)
        transition->customized = true;
    // Joins the remembered flag with this record's own. If an earlier control had changed and
    // nothing was edited here, the flag goes back to true while the transition stays unmarked.
    imgui->set_changed(changedBefore || changedNow);
}
