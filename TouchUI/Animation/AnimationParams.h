#pragma once
// The edited description of one transition element: how its animation
// waits, runs, loops and eases, the values it animates with, and the
// transition that owns it (which receives the animation's end). One record
// serves every kind; each kind reads only the fields it needs. By and To use
// the first value of a type (the change, or the end); FromTo the first as
// the start and the second as the end.
//
// It is also the script record "AnimationParams" that scenes carry inside a
// transition's element list: every field but the owner is saved under its
// own name. Records are made both by the runtime (loaded from a scene) and
// by plain C++ (edited in code); the text lives in a C++ string, and its
// saved form is filled just before writing and read back just after reading.
#include <string>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/KitoAnimation.h"

class IEditorFields;
class KitoTransition;

class AnimationParams : public System::Object
{
public:
    explicit AnimationParams(KitoTransition* owner = nullptr) : transition(owner) {}

    // Every field but the owner.
    void CopyFrom(const AnimationParams& source);
    KitoTransition* get_Transition() const { return transition; }
    void set_Transition(KitoTransition* owner) { transition = owner; }

    // Draws and edits the record for an element of the kind on `subject`
    // through the editor's fields and the immediate-mode GUI: the timing,
    // the looping toggles (only for endless runs), easing and mode (only for
    // the tweens), then the kind's own values. The compact layout of a
    // transition list puts them in rows; `inspector` gives one per line. An
    // edit marks the owning transition customized.
    void DrawEditor(AnimationKind kind, OrvelEngine::GameObject* subject, IEditorFields* gui, bool inspector);

    // The record's second names (see KitAliases.h).
    void Copy(const AnimationParams& other) { CopyFrom(other); }
    OrvelEngine::Color& color() { return colour1; }
    OrvelEngine::Color& colorB() { return colour2; }
    OrvelEngine::Vector3& vectorA() { return vector1; }
    OrvelEngine::Vector3& vectorB() { return vector2; }
    OrvelEngine::Vector3& vectorC() { return vector3; }
    float& numberA() { return float1; }
    float& numberB() { return float2; }

    // The saved text around serialization, and the C++ heap the collector
    // does not reach.
    void OnBeforeSerialize();
    void OnAfterDeserialize();
    void Finalize() override;

    AnimationMode mode = AnimationMode::To;
    float delay = 0.0F;
    float duration = 0.0F;
    bool pingPong = false;
    bool restartOnRepeat = false;
    bool repeatDelay = false;
    EasingKind easing = EasingKind::Linear;
    KitoTransition* transition = nullptr;
    OrvelEngine::Color colour1{1.0F, 1.0F, 1.0F, 1.0F};
    OrvelEngine::Color colour2{1.0F, 1.0F, 1.0F, 1.0F};
    OrvelEngine::Vector3 vector1{};
    OrvelEngine::Vector3 vector2{};
    OrvelEngine::Vector3 vector3{};
    float float1 = 0.0F;
    float float2 = 0.0F;
    std::string textValue;
    // Saved as "textValue"; empty between serializations.
    Durnex::Ref<System::String> savedTextValue;
};
