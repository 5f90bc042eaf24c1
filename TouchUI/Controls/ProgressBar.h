#pragma once
// The kit's progress bar: a bar split at a value between 0 and 1, without
// input or states of its own. Every assignment of the value applies the
// split, changed or not; nobody is told.
#include <string>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Controls/SplitBarControl.h"

class ProgressBar : public SplitBarControl
{
public:
    static constexpr int32_t kStateCount = 2;

    // Fields, in declaration order.
    float value;

    ProgressBar();
    void ctor();
    void SetDefaults();

    static ProgressBar* Create(const std::string& name, OrvelEngine::Vector3 position);
    static ProgressBar* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);

    float get_Value() const { return value; }
    void set_Value(float v);
    void ApplySplit() { SplitBarControl::ApplySplit(value); }
    void OnBeforeSerialize() { SaveBarFields(); }
    void OnAfterDeserialize() { LoadBarFields(); }

    void Copy(SpriteRoot* source) override;
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;

protected:
    void FinishStart() override;
};
