#pragma once
// The draggable thumb of the kit's slider: a button that a drag moves along
// its local x axis between its rest position and the rest position plus the
// slider's travel, reporting every move to its slider as a value from 0 (at
// rest) to 1 (at the far end). The slider makes and configures it.
#include <cstdint>
#include <string>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Controls/Button.h"

class Slider;

class SliderKnob : public Button
{
public:
    // Fields, in declaration order (zero on creation).
    OrvelEngine::Vector3 restPosition;
    Slider* slider;
    float travelLength;
    // The plane of the last hit test: a point on it and its normal.
    OrvelEngine::Vector3 dragPlanePoint;
    OrvelEngine::Vector3 dragPlaneNormal;
    float hitDistance;
    OrvelEngine::Vector3 dragReference;

    static SliderKnob* Create(const std::string& name, OrvelEngine::Vector3 position);
    static SliderKnob* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    OrvelEngine::Vector3 get_RestPosition() const { return restPosition; }
    void set_RestPosition(OrvelEngine::Vector3 value) { restPosition = value; }
    Slider* get_Slider() const { return slider; }
    void set_Slider(Slider* value) { slider = value; }
    float get_TravelLength() const { return travelLength; }
    void set_TravelLength(float value) { travelLength = value; }

    // 0 at the rest position, 1 at the far end; 0 when there is no travel.
    float GetValue();
    // Places the knob at the value along its travel (not clamped).
    void SetValue(float value);
    // Starts the sprite and shows its first frame.
    void PrepareSprite();
    // Where a pointer ray meets the knob's plane, in the slider's space.
    OrvelEngine::Vector3 LocalHitPoint(const OrvelEngine::Ray& ray);

    void Awake() override;
    void OnInputRef(POINTER_INFO& ptr) override;
    void Copy(SpriteRoot* source) override;
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;
};
