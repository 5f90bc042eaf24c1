#pragma once
#include <cstdint>
#include "Platform/AudioKit/AudioKitMemory.h"

constexpr int kAudioKitMaxEffectParameters = 16;

// The signal processing of a built-in DSP type over interleaved stereo blocks.
class AudioKitEffect
{
public:
    virtual ~AudioKitEffect() = default;
    virtual void Process(float* buffer, uint32_t frameCount) = 0;

    int ParameterCount() const { return m_ParameterCount; }
    // kAudioKitErrInvalidParam for an unknown index or a value outside the
    // range. The ranges never change: any thread may check.
    int CheckParameter(int index, float value) const;
    int SetParameter(int index, float value);
    int GetParameter(int index, float* value) const;

protected:
    struct Range
    {
        float minimum, maximum, initial;
    };
    void DefineParameters(const Range* ranges, int count);
    // Called after a parameter changed.
    virtual void Configure() {}
    float Parameter(int index) const { return m_Values[index]; }

private:
    static constexpr int kMaxParameters = kAudioKitMaxEffectParameters;
    Range m_Ranges[kMaxParameters] = {};
    float m_Values[kMaxParameters] = {};
    int m_ParameterCount = 0;
};

// Whether the type names an effect processed here; its creation answers
// nullptr for another type, or when the memory is refused.
bool AudioKitIsEffectType(int type);
AudioKitEffect* AudioKitCreateEffect(int type);
void AudioKitDestroyEffect(AudioKitEffect* effect);

// A small room reverb (comb and all-pass filters) shared by the reverb DSP and
// the reverb zones.
class AudioKitReverbCore
{
public:
    AudioKitReverbCore();
    void SetDecay(float decaySeconds, float hfRatio, float diffusion);
    // Adds the reverberated input (stereo) times wet to out.
    void Process(const float* in, float* out, uint32_t frameCount, float wet);
    void Clear();

private:
    static constexpr int kCombs = 4;
    static constexpr int kAllPasses = 2;
    struct Line
    {
        AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer> data;
        uint32_t index = 0;
        float feedback = 0;
        float damp = 0;
        float store = 0;
    };
    Line m_Combs[2][kCombs];
    Line m_AllPasses[2][kAllPasses];
    float m_AllPassGain = 0.5f;
};

// Millibels to a linear gain.
float AudioKitMillibelsToGain(float millibels);
