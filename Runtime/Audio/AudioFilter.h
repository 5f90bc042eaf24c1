#pragma once
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"

class AudioKitDSP;

// The consistency clamp of a filter or zone field. A NaN from a damaged file
// would pass the clamp and then be refused by the kit, leaving the unit at
// the kit's own value: it takes the field's default instead.
inline float ClampOrDefault(float value, float low, float high, float fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

// The base of the built-in filter components: each owns one kit DSP unit of
// its type and feeds it its parameters. A filter does nothing by itself: the
// audio source on its game object chains the unit into its wet group, the
// listener puts it on the global FX_IgnoreVol group. Enabled filters run,
// disabled ones are bypassed.
class AudioFilter : public Behaviour
{
    ORVEL_OBJECT_CLASS(AudioFilter, Behaviour, 181)
    ORVEL_OBJECT_TRANSFERS()
public:
    // The DSP type of a filter without a unit.
    static constexpr int kNoDSPType = 0x10000;

    AudioFilter(MemoryLabel label, ObjectCreationMode mode, int dspType = kNoDSPType);
    ~AudioFilter() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The behaviour's step, then the parameters go to the unit.
    void AwakeAfterLoad(AwakeMode mode) override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    // The unit, made on first use (null when it cannot be made).
    AudioKitDSP* GetDSP();
    AudioKitDSP* PeekDSP() const { return m_DSP; }
    void CreateDSP();
    void ReleaseDSP();
    int GetDSPType() const { return m_DSPType; }

protected:
    // Sets a parameter of the unit when there is one.
    void SetParameter(int index, float value);

private:
    int m_DSPType;
    AudioKitDSP* m_DSP = nullptr;
};
