/*
 * Makes the sound effects and runs them in place on blocks of interleaved stereo floats.
 * AudioKitCreateEffect picks a class, whose constructor declares its parameter ranges and
 * defaults, and then sets one parameter so that Configure runs before the first block. After that
 * SetParameter checks and stores a value and calls Configure again, while values that need no
 * preparation are read by Process at the start of each block. Filter histories, delay lines and
 * sweep phases live in the effect object and carry over from block to block, so one object must
 * serve one continuous stream.
 */
#include "Platform/AudioKit/AudioKitEffect.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Platform/AudioKit/AudioKitDecoder.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kRate = static_cast<float>(kAudioKitSampleRate);

// Second-order filter (direct form 1), one state per output channel.
struct Biquad
{
    // These defaults pass the signal through unchanged until Design has run.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};

    // Replaces the coefficients only. The history stays, so a cutoff moved while sound plays
    // carries on from the last samples instead of restarting from silence.
    void Design(bool highPass, float cutoff, float resonance)
    {
        // Keeps the cutoff below half the sample rate, where sin(w) is still positive. At half the
        // rate alpha would reach zero, and past it turn negative, making the filter unstable.
        double f = std::min<double>(cutoff, kRate * 0.49);
        // A resonance of 1 gives a q of 0.707, the flattest response without a peak; higher values
        // raise a peak at the cutoff.
        double q = 0.70710678 * resonance;
        double w = 2.0 * 3.14159265358979 * f / kRate;
        double alpha = std::sin(w) / (2.0 * q);
        double c = std::cos(w);
        double a0 = 1 + alpha;
        if (highPass)
        {
            b0 = (1 + c) / 2 / a0;
            b1 = -(1 + c) / a0;
            b2 = (1 + c) / 2 / a0;
        }
        else
        {
            b0 = (1 - c) / 2 / a0;
            b1 = (1 - c) / a0;
            b2 = (1 - c) / 2 / a0;
        }
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }

    void Process(float* buffer, uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                double x = buffer[2 * i + ch];
                double y = b0 * x + b1 * x1[ch] + b2 * x2[ch] - a1 * y1[ch] - a2 * y2[ch];
                if (!std::isfinite(y))
                {
                    // A NaN or an infinity in the block would stay in the
                    // history for good: the filter starts again from silence.
                    x = y = 0;
                    x1[ch] = x2[ch] = y1[ch] = y2[ch] = 0;
                }
                // The older slot is filled first; the other way round both would hold the newest
                // sample. The history keeps y in double precision before the clamp, so saturating
                // the output does not disturb the recursion.
                x2[ch] = x1[ch];
                x1[ch] = x;
                y2[ch] = y1[ch];
                y1[ch] = y;
                // A resonant peak past the float range saturates.
                buffer[2 * i + ch] = static_cast<float>(std::clamp(y, -kFloatMax, kFloatMax));
            }
    }

    static constexpr double kFloatMax = std::numeric_limits<float>::max();
};

class FilterEffect final : public AudioKitEffect
{
public:
    explicit FilterEffect(bool highPass) : m_HighPass(highPass)
    {
        // Each entry is minimum, maximum, initial value. Their order fixes the parameter indices:
        // Configure reads 0 as the cutoff in Hz and 1 as the resonance.
        static const Range ranges[] = {{10, 22000, 5000}, {1, 10, 1}};
        DefineParameters(ranges, 2);
    }
    void Process(float* buffer, uint32_t frames) override { m_Filter.Process(buffer, frames); }

protected:
    void Configure() override { m_Filter.Design(m_HighPass, Parameter(0), Parameter(1)); }

private:
    bool m_HighPass;
    Biquad m_Filter;
};

// A feedback delay: a ring of stereo frames in which only the first m_Delay frames are in use, so
// the ring's length is the echo time.
class EchoEffect final : public AudioKitEffect
{
public:
    EchoEffect()
    {
        static const Range ranges[] = {{10, kMaxDelayMs, 500}, {0, 1, 0.5f}, {0, 16, 0}, {0, 1, 1}, {0, 1, 1}};
        DefineParameters(ranges, 5);
        // Made once for the longest delay: a delay changed on the mixer's
        // thread takes no memory there.
        m_Line.assign(size_t(kMaxDelayMs * kRate / 1000.0f + 1) * 2, 0.0f);
    }

    void Process(float* buffer, uint32_t frames) override
    {
        // At least one frame, since the delay is the divisor that wraps m_Index, and at most what
        // the line holds. At 44100 Hz the default 500 ms gives 22050 frames.
        uint32_t delay = std::max<uint32_t>(1, static_cast<uint32_t>(Parameter(0) * kRate / 1000.0f));
        delay = std::min<uint32_t>(delay, static_cast<uint32_t>(m_Line.size() / 2));
        // A new length would make old samples come back at the wrong time, so the part about to be
        // used is silenced and the echoes under way are dropped. m_Delay starts at 0, so the first
        // block comes through here too.
        if (delay != m_Delay)
        {
            std::fill_n(m_Line.begin(), size_t(delay) * 2, 0.0f);
            m_Delay = delay;
            m_Index = 0;
        }
        float decay = Parameter(1), dry = Parameter(3), wet = Parameter(4);
        for (uint32_t i = 0; i < frames; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                // The line keeps finite samples only: a NaN or an infinity
                // would echo for good.
                float x = AudioKitCleanSample(buffer[2 * i + ch]);
                // The slot about to be overwritten was written one full delay ago, so it must be
                // read first. With a decay of 0.5 and wet of 1, a single click of 1.0 returns as
                // 1.0, then 0.5, then 0.25.
                float delayed = m_Line[2 * m_Index + ch];
                m_Line[2 * m_Index + ch] = AudioKitCleanSample(x + delayed * decay);
                buffer[2 * i + ch] = dry * x + wet * delayed;
            }
            m_Index = (m_Index + 1) % delay;
        }
    }

private:
    static constexpr float kMaxDelayMs = 5000;
    AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer> m_Line;
    uint32_t m_Delay = 0;
    uint32_t m_Index = 0;
};

// A waveshaper without memory: each sample depends only on itself and the level, so there is
// nothing to configure or to carry between blocks.
class DistortionEffect final : public AudioKitEffect
{
public:
    DistortionEffect()
    {
        static const Range ranges[] = {{0, 1, 0.5f}};
        DefineParameters(ranges, 1);
    }

    void Process(float* buffer, uint32_t frames) override
    {
        // A level of 1 would divide by zero in the next step; the cap holds k to about 1998.
        float level = std::min(Parameter(0), 0.999f);
        float k = 2 * level / (1 - level);
        for (uint32_t i = 0; i < frames * 2; ++i)
        {
            float x = buffer[i];
            // Lifts quiet samples while full scale stays at full scale. At level 0.5, k is 2: an
            // input of 0.5 becomes 3 * 0.5 / 2 = 0.75, and 1.0 stays 1.0. At level 0 the signal is
            // unchanged.
            buffer[i] = (1 + k) * x / (1 + k * std::fabs(x));
        }
    }
};

// Mixes the dry signal with three copies read from a short ring, their delays swept by one sine at
// phases a third of a turn apart.
class ChorusEffect final : public AudioKitEffect
{
public:
    ChorusEffect()
    {
        static const Range ranges[] = {{0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f},
                                       {0.1f, 100, 40}, {0, 20, 0.8f}, {0, 1, 0.03f}};
        DefineParameters(ranges, 7);
        m_Line.assign(kLineFrames * 2, 0.0f);
    }

    void Process(float* buffer, uint32_t frames) override
    {
        float dry = Parameter(0);
        float wets[3] = {Parameter(1), Parameter(2), Parameter(3)};
        float baseDelay = Parameter(4) * kRate / 1000.0f;
        float depth = Parameter(6);
        double step = 2.0 * kPi * Parameter(5) / kRate;
        for (uint32_t i = 0; i < frames; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                m_Line[2 * m_Write + ch] = AudioKitCleanSample(buffer[2 * i + ch]);
            for (int ch = 0; ch < 2; ++ch)
            {
                float sum = dry * buffer[2 * i + ch];
                for (int tap = 0; tap < 3; ++tap)
                {
                    double phase = m_Phase + tap * 2.0 * kPi / 3.0;
                    // The depth is a share of the base delay: 40 ms at 0.03 swings between 38.8
                    // and 41.2 ms. The clamp keeps the read at least one frame behind the write
                    // and inside the ring.
                    double delay = std::clamp<double>(baseDelay * (1.0 + depth * std::sin(phase)), 1.0, kLineFrames - 2);
                    double read = m_Write - delay;
                    if (read < 0)
                        read += kLineFrames;
                    // The delay is rarely a whole number of frames, so two neighbours are blended.
                    // Writing at 100 with a delay of 10.25 reads at 89.75: a quarter of frame 89
                    // and three quarters of frame 90. Rounding instead would make the sweep
                    // audible as steps.
                    uint32_t i0 = static_cast<uint32_t>(read);
                    double frac = read - i0;
                    uint32_t i1 = (i0 + 1) % kLineFrames;
                    sum += wets[tap] * static_cast<float>(m_Line[2 * i0 + ch] * (1 - frac) + m_Line[2 * i1 + ch] * frac);
                }
                buffer[2 * i + ch] = sum;
            }
            m_Write = (m_Write + 1) % kLineFrames;
            // Wrapped each frame so that the phase stays small and precise however long the effect
            // runs.
            m_Phase = std::fmod(m_Phase + step, 2.0 * kPi);
        }
    }

private:
    // The longest sweep, 100 ms at depth 1, reaches 200 ms: 8820 frames at 44100 Hz, out of 11025
    // here.
    static constexpr uint32_t kLineFrames = 44100 / 4;  // 100 ms at full depth plus headroom
    AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer> m_Line;
    uint32_t m_Write = 0;
    double m_Phase = 0;
};

class ReverbEffect final : public AudioKitEffect
{
public:
    ReverbEffect()
    {
        static const Range ranges[] = {
            {-10000, 0, 0},      // dry level (mB)
            {-10000, 0, -10000}, // room (mB)
            {-10000, 0, 0},      // room HF (mB)
            {0.1f, 20, 1},       // decay time (s)
            {0.1f, 2, 0.5f},     // decay HF ratio
            {-10000, 1000, -10000}, // reflections level (mB)
            {0, 0.3f, 0.02f},    // reflections delay (s)
            {-10000, 2000, 0},   // reverb level (mB)
            {0, 0.1f, 0.04f},    // reverb delay (s)
            {0, 100, 100},       // diffusion (%)
            {0, 100, 100},       // density (%)
            {20, 20000, 5000},   // HF reference (Hz)
            {-10000, 0, 0},      // room LF (mB)
            {20, 10000, 250},    // LF reference (Hz)
        };
        DefineParameters(ranges, 14);
        // Room for the longest block (16384 frames): the mixer's copy of a block takes no memory.
        m_Input.reserve(size_t(16384) * 2);
    }

    void Process(float* buffer, uint32_t frames) override
    {
        // The core needs the untouched input, but the dry gain is about to scale the buffer in
        // place and the core then adds its output to it.
        m_Input.assign(buffer, buffer + size_t(frames) * 2);
        float dry = AudioKitMillibelsToGain(Parameter(0));
        for (uint32_t i = 0; i < frames * 2; ++i)
            buffer[i] *= dry;
        // With the room level at its default of -10000 this is exactly 0, so the core is skipped
        // and its lines stand still.
        float wet = AudioKitMillibelsToGain(Parameter(1)) * AudioKitMillibelsToGain(Parameter(7)) * 0.25f;
        if (wet > 0)
            m_Core.Process(m_Input.data(), buffer, frames, wet);
    }

protected:
    void Configure() override { m_Core.SetDecay(Parameter(3), Parameter(4), Parameter(9)); }

private:
    AudioKitReverbCore m_Core;
    AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer> m_Input;
};
}

float AudioKitMillibelsToGain(float millibels)
{
    // The bottom of the scale means silence, where the formula would still give 0.00001. Above it,
    // every 2000 millibels is a factor of ten: -2000 gives 0.1 and 0 gives 1.
    if (millibels <= -10000)
        return 0;
    return std::pow(10.0f, millibels / 2000.0f);
}

// Called from the effects' constructors. It stores the defaults without running Configure, which
// AudioKitCreateEffect brings about afterwards.
void AudioKitEffect::DefineParameters(const Range* ranges, int count)
{
    m_ParameterCount = std::min(count, kMaxParameters);
    for (int i = 0; i < m_ParameterCount; ++i)
    {
        m_Ranges[i] = ranges[i];
        m_Values[i] = ranges[i].initial;
    }
}

int AudioKitEffect::CheckParameter(int index, float value) const
{
    // Both limits are allowed. The range test is written as a negation so that a NaN, for which
    // every comparison is false, is refused.
    if (index < 0 || index >= m_ParameterCount || !(value >= m_Ranges[index].minimum && value <= m_Ranges[index].maximum))
        return kAudioKitErrInvalidParam;
    return kAudioKitOk;
}

// A refused value leaves the old one in force and does not run Configure.
int AudioKitEffect::SetParameter(int index, float value)
{
    if (CheckParameter(index, value) != kAudioKitOk)
        return kAudioKitErrInvalidParam;
    m_Values[index] = value;
    Configure();
    return kAudioKitOk;
}

int AudioKitEffect::GetParameter(int index, float* value) const
{
    if (index < 0 || index >= m_ParameterCount || !value)
        return kAudioKitErrInvalidParam;
    *value = m_Values[index];
    return kAudioKitOk;
}

// Lists the same types as the switch in AudioKitCreateEffect; a type added to one must be added to
// the other.
bool AudioKitIsEffectType(int type)
{
    switch (type)
    {
    case kAudioKitDSPLowPass:
    case kAudioKitDSPHighPass:
    case kAudioKitDSPEcho:
    case kAudioKitDSPDistortion:
    case kAudioKitDSPChorus:
    case kAudioKitDSPReverb: return true;
    default: return false;
    }
}

AudioKitEffect* AudioKitCreateEffect(int type)
{
    AudioKitEffect* effect = nullptr;
    switch (type)
    {
    case kAudioKitDSPLowPass: effect = AudioKitNew<FilterEffect>(kAudioKitMemoryDSPBuffer, false); break;
    case kAudioKitDSPHighPass: effect = AudioKitNew<FilterEffect>(kAudioKitMemoryDSPBuffer, true); break;
    case kAudioKitDSPEcho: effect = AudioKitNew<EchoEffect>(kAudioKitMemoryDSPBuffer); break;
    case kAudioKitDSPDistortion: effect = AudioKitNew<DistortionEffect>(kAudioKitMemoryDSPBuffer); break;
    case kAudioKitDSPChorus: effect = AudioKitNew<ChorusEffect>(kAudioKitMemoryDSPBuffer); break;
    case kAudioKitDSPReverb: effect = AudioKitNew<ReverbEffect>(kAudioKitMemoryDSPBuffer); break;
    default: return nullptr;
    }
    // Set the initial state from the defaults.
    if (effect && effect->ParameterCount() > 0)
    {
        // Writing parameter 0 back to itself changes no value but makes SetParameter run
        // Configure, which works from all the parameters, so one call is enough.
        float first = 0;
        effect->GetParameter(0, &first);
        effect->SetParameter(0, first);
    }
    return effect;
}

void AudioKitDestroyEffect(AudioKitEffect* effect)
{
    // Must name the same memory kind that AudioKitCreateEffect allocated with.
    AudioKitDelete(effect, kAudioKitMemoryDSPBuffer);
}

AudioKitReverbCore::AudioKitReverbCore()
{
    static const uint32_t combLengths[kCombs] = {1116, 1188, 1277, 1356};
    static const uint32_t allPassLengths[kAllPasses] = {556, 441};
    for (int ch = 0; ch < 2; ++ch)
    {
        // The right channel's lines are 23 samples longer, so its echoes fall at other times than
        // the left's and the tail sounds wide.
        uint32_t spread = ch ? 23 : 0;
        for (int i = 0; i < kCombs; ++i)
            m_Combs[ch][i].data.assign(combLengths[i] + spread, 0.0f);
        for (int i = 0; i < kAllPasses; ++i)
            m_AllPasses[ch][i].data.assign(allPassLengths[i] + spread, 0.0f);
    }
    // Must follow the sizing of the lines, since the feedback is worked out from each comb's
    // length.
    SetDecay(1.0f, 0.5f, 100);
}

void AudioKitReverbCore::SetDecay(float decaySeconds, float hfRatio, float diffusion)
{
    decaySeconds = std::max(decaySeconds, 0.1f);
    for (auto& channel : m_Combs)
        for (Line& comb : channel)
        {
            // Feedback that decays by 60 dB over the decay time.
            float loopSeconds = comb.data.size() / kRate;
            // Longer combs go round less often and so lose more per trip, which makes them all
            // fade together. At 44100 Hz a comb of 1116 samples takes 0.0253 s; for a decay of 1 s
            // its feedback is about 0.84.
            comb.feedback = std::pow(10.0f, -3.0f * loopSeconds / decaySeconds);
            // A lower ratio dulls the tail faster: 0.5 gives 0.25, and 1 or more gives no damping.
            comb.damp = std::clamp(1.0f - hfRatio, 0.0f, 0.9f) * 0.5f;
        }
    m_AllPassGain = 0.3f + 0.4f * std::clamp(diffusion, 0.0f, 100.0f) / 100.0f;
}

// Adds to out rather than replacing it. Each channel feeds its own combs side by side, and their
// sum then passes through the all-passes one after another.
void AudioKitReverbCore::Process(const float* in, float* out, uint32_t frameCount, float wet)
{
    for (uint32_t i = 0; i < frameCount; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            // The lines keep finite values only: a NaN, an infinity, or a sum
            // past the float range would ring in them for good.
            float x = AudioKitCleanSample(in[2 * i + ch]) * 0.5f;
            float sum = 0;
            for (Line& comb : m_Combs[ch])
            {
                float y = comb.data[comb.index];
                // A one-pole low-pass inside the loop: treble loses a little more on every trip,
                // as it does in a real room.
                comb.store = AudioKitCleanSample(y * (1 - comb.damp) + comb.store * comb.damp);
                comb.data[comb.index] = AudioKitCleanSample(x + comb.store * comb.feedback);
                comb.index = (comb.index + 1) % comb.data.size();
                sum += y;
            }
            for (Line& pass : m_AllPasses[ch])
            {
                float buffered = pass.data[pass.index];
                float y = buffered - sum;
                pass.data[pass.index] = AudioKitCleanSample(sum + buffered * m_AllPassGain);
                pass.index = (pass.index + 1) % pass.data.size();
                sum = y;
            }
            out[2 * i + ch] += wet * sum;
        }
}

// Silences the tail but keeps the decay settings. The indices may stay where they are, since every
// position in a zeroed ring is alike.
void AudioKitReverbCore::Clear()
{
    for (auto& channel : m_Combs)
        for (Line& comb : channel)
        {
            std::fill(comb.data.begin(), comb.data.end(), 0.0f);
            comb.store = 0;
        }
    for (auto& channel : m_AllPasses)
        for (Line& pass : channel)
            std::fill(pass.data.begin(), pass.data.end(), 0.0f);
}
