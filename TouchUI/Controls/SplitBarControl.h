#pragma once
// What the progress bar and the slider share: a horizontal bar whose look
// is split at a point between 0 and 1. The control's own sprite keeps the
// part before the split (cut from the right), a remainder sprite made at
// start as a child keeps the part after it (cut from the left), and two
// groups of layer sprites follow either part. The remainder sprite (and the
// slider's knob) follow the control's size, hiding, colour, clipping and
// container.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "TouchUI/Controls/ControlSceneFields.h"
#include "TouchUI/Controls/SpriteControlBase.h"

class SplitBarControl : public SpriteControlBase
{
public:
    // Fields, in declaration order (zero on creation; see SetDefaults).
    bool noRemainderSprite;
    StateSprite* remainderSprite;
    StateAnimationList states;
    std::vector<SpriteRoot*> barLayers;
    std::vector<SpriteRoot*> remainderLayers;
    std::vector<int32_t> barLayerStates;
    std::vector<int32_t> remainderLayerStates;

    // The lists as scenes carry them (null outside serialization).
    Durnex::Ref<StateAnimationRecord::Table> savedStates;
    Durnex::Ref<ControlSceneFields::Sprites> savedBarLayers;
    Durnex::Ref<ControlSceneFields::Sprites> savedRemainderLayers;
    void SaveBarFields();
    void LoadBarFields();

    void Finalize() override;

    StateAnimationList& get_StateTable() override { return states; }
    void set_StateTable(StateAnimationList value) override { states = std::move(value); }
    StateAnimationList& get_States() { return states; }
    void set_States(StateAnimationList value) { states = std::move(value); }

    // The bar keeps `a` on the left, the remainder and its layers 1 - a on
    // the right.
    void ApplySplit(float a);
    // A value kept in 0..1; a value that is no number (0 / 0 from a caller)
    // counts as 0, where the split already shows it.
    static float ClampValue(float v) { return v > 0.0F ? (v < 1.0F ? v : 1.0F) : 0.0F; }

    void Start() override;
    void SetSize(float w, float h) override;
    void ResetUVs() override;
    void Hide(bool hide) override;
    void SetColor(OrvelEngine::Color c) override;
    void RemoveClipping() override;
    void set_ClipOn(bool value) override;
    void set_ClipArea(Rect3D r) override;
    void set_Container(IControlContainer* value) override;

protected:
    // The sprites the control made for itself besides the remainder.
    virtual void EachOwnPart(const std::function<void(SpriteRoot&)>&) {}
    // Start's steps of the concrete control, while playing: before the
    // layers, after the layers (the knob), and once the remainder exists.
    virtual void BeforeLayers() {}
    virtual void MakeOwnParts() {}
    virtual void FinishStart() = 0;
    // Gone before a new start makes them again.
    virtual void ForgetOwnParts() {}
    // The object of every made part, in the order a container gets them.
    void AddPartsTo(IControlContainer* to);
    void EachPart(const std::function<void(SpriteRoot&)>& visit);
    // Sprite settings a made part takes from the control; the error when a
    // batched control has no manager.
    void ShareSpriteSettings(SpriteRoot& part, int32_t order);
    void CopyStateInto(StateSprite& sprite, int32_t stateIndex);

private:
    void BuildLayerStates(std::vector<SpriteRoot*>& layers, std::vector<int32_t>& table, const char* stateName);
    void MakeRemainder();
};
