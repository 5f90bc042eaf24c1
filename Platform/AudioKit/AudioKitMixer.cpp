#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/AudioKit/AudioKitInternal.h"

namespace
{
constexpr float kSpeedOfSound = 340.0f;
constexpr double kDegreesToRadians = 3.14159265358979 / 180.0;

AudioKitVector Sub(const AudioKitVector& a, const AudioKitVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const AudioKitVector& a, const AudioKitVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const AudioKitVector& a) { return std::sqrt(Dot(a, a)); }
AudioKitVector Scale(const AudioKitVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
AudioKitVector Cross(const AudioKitVector& a, const AudioKitVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
AudioKitVector Normalized(const AudioKitVector& a)
{
    float length = Length(a);
    return length > 0 ? Scale(a, 1.0f / length) : AudioKitVector{0, 0, 0};
}

// min / (min + scale * (d - min)) beyond the minimum, d held at the maximum.
// A scale of 0 fades nothing, even at an endless distance (0 * infinity); a
// minimum of 0 is silence anywhere beyond it, even where the product is too
// small for a float (0 / 0).
float InverseDistanceGain(float distance, float minDistance, float maxDistance, float rolloffScale)
{
    const float d = std::min(distance, maxDistance);
    if (d <= minDistance || rolloffScale == 0)
        return 1.0f;
    if (minDistance == 0)
        return 0.0f;
    return minDistance / (minDistance + rolloffScale * (d - minDistance));
}

// Speeds, scale and distance factor large enough for their sums to pass the
// float range give infinity over infinity (or infinity times zero) there; in
// doubles the ratio is defined. Clamped as the float ratio is.
float DopplerRatioInDoubles(const AudioKitVector& sourceVelocity, const AudioKitVector& listenerVelocity,
                            const AudioKitVector& direction, double k, double c)
{
    auto along = [&](const AudioKitVector& v) {
        return double(v.x) * direction.x + double(v.y) * direction.y + double(v.z) * direction.z;
    };
    const double ratio = (c + along(listenerVelocity) * k) / std::max(c + along(sourceVelocity) * k, 0.001);
    return static_cast<float>(std::clamp(ratio, 0.1, 10.0));
}

struct ChannelGains
{
    float left[kAudioKitMaxInputChannels];
    float right[kAudioKitMaxInputChannels];
    float rate = 1;  // source frames per output frame
    float audibility = 0;
};

// The source never overlaps the mix buffers; size_t indices and restrict let
// these loops vectorise.
void AddStereo(float* __restrict target, const float* __restrict source, size_t frames, float left, float right)
{
    for (size_t j = 0; j < frames; ++j)
    {
        target[2 * j] += source[2 * j] * left;
        target[2 * j + 1] += source[2 * j + 1] * right;
    }
}

void AddMono(float* __restrict target, const float* __restrict source, size_t frames, float left, float right)
{
    for (size_t j = 0; j < frames; ++j)
    {
        target[2 * j] += source[j] * left;
        target[2 * j + 1] += source[j] * right;
    }
}

}

// The kit's lock is held once by the mixing thread on every path here (the
// device callback, the real-time thread and MixFrames). Custom units' reads
// (script filters among them) run with it released, so that calls from other
// threads go on while a read takes its time; what those calls release in the
// meantime is freed by the mixer once the read is over.
void AudioKitSystemImpl::Mix(float* out, uint32_t frameCount, bool manualClock)
{
    std::unique_lock<std::recursive_mutex> guard(lock);
    if (!initialized)
    {
        if (out)
            std::memset(out, 0, sizeof(float) * 2 * frameCount);
        return;
    }
    float block[2 * 16384];
    uint32_t done = 0;
    while (done < frameCount && initialized)
    {
        uint32_t n = std::min(frameCount - done, dspBufferLength);
        MixBlock(block, n, manualClock);
        if (out)
            std::memcpy(out + size_t(done) * 2, block, sizeof(float) * 2 * n);
        done += n;
        // The WAV sink writes outside the mix: no kit call waits on the disk.
        guard.unlock();
        {
            std::lock_guard<std::mutex> sink(wavLock);
            if (wavFile && !wavFailed)
            {
                const size_t samples = size_t(n) * 2;
                const size_t written = std::fwrite(block, sizeof(float), samples, wavFile);
                wavFrames += written / 2;
                wavFailed = written != samples;
            }
        }
        guard.lock();
    }
    if (done < frameCount && out)
        std::memset(out + size_t(done) * 2, 0, sizeof(float) * 2 * (frameCount - done));
}

bool AudioKitSystemImpl::SizeBlockBuffers(AudioKitChannelGroupImpl* group) const
{
    const size_t samples = size_t(dspBufferLength) * 2;
    return group->buffer.size() >= samples || AudioKitTryResize(group->buffer, samples);
}

bool AudioKitSystemImpl::SizeScratch(AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer>& scratch, size_t samples)
{
    if (scratch.size() >= samples)
        return true;
    // Zeroed as a whole, as a fresh one would be; refused, it is left as it was.
    if (!AudioKitTryResize(scratch, samples))
        return false;
    std::fill(scratch.begin(), scratch.end(), 0.0f);
    return true;
}

float* AudioKitSystemImpl::ScratchOf(AudioKitVectorOf<float, kAudioKitMemoryDSPBuffer>& scratch, size_t samples)
{
    // Sized before the mixer runs (SizeScratch): a block never grows it, and
    // a render that needs more goes in spans that fit.
    samples = std::min(samples, scratch.size());
    std::fill_n(scratch.data(), samples, 0.0f);
    return scratch.data();
}

bool AudioKitSystemImpl::ReadUnlocked(AudioKitDSPImpl* dsp, float* in, float* out, uint32_t frames)
{
    const AudioKitDSPReadCallback read = dsp->description.read;
    pinnedDSP = dsp;
    lock.unlock();
    read(dsp, in, out, frames, 2, 2);
    lock.lock();
    pinnedDSP = nullptr;
    DrainCommands();  // channel changes made meanwhile, in their order
    if (dsp->released)
    {
        AudioKitDestroyEffect(dsp->effect);
        AudioKitDelete(dsp, kAudioKitMemoryNormal);
        return false;
    }
    return true;
}

void AudioKitSystemImpl::RunDSPChain(AudioKitChannelGroupImpl* group, float* buffer, uint32_t frames)
{
    // By index: the chain may change while a read runs unlocked.
    for (size_t i = 0; i < group->dsps.size() && !group->released; ++i)
    {
        AudioKitDSPImpl* dsp = group->dsps[i];
        if (dsp->bypass || !dsp->active)
            continue;
        if (dsp->effect)
            dsp->effect->Process(buffer, frames);
        else if (dsp->description.read)
        {
            // The output already holds the input: a read that writes nothing passes the block.
            float* in = ScratchOf(dsp->scratch, size_t(frames) * 2);
            std::memcpy(in, buffer, sizeof(float) * size_t(frames) * 2);
            if (!ReadUnlocked(dsp, in, buffer, frames))
                --i;  // released: the chain closed up behind it
        }
    }
}

bool AudioKitSystemImpl::SumGroup(AudioKitChannelGroupImpl* group, uint32_t frames, int depth)
{
    if (depth > 64)
        return true;
    const size_t samples = size_t(frames) * 2;
    group->walkedAt = dspClock.load() + 1;
    for (size_t c = 0; c < group->children.size(); ++c)
    {
        AudioKitChannelGroupImpl* child = group->children[c];
        // A group moved here during an unlocked read has been summed already.
        if (child->walkedAt != group->walkedAt && !SumGroup(child, frames, depth + 1))
        {
            --c;  // released meanwhile: its children moved to the master group
            continue;
        }
        if (group->released)
            break;
        for (size_t i = 0; i < samples; ++i)
            group->buffer[i] += child->buffer[i];
    }
    RunDSPChain(group, group->buffer.data(), frames);
    if (group->released)
        return false;
    float volume = group->mute ? 0.0f : group->volume;
    if (volume != 1.0f)
        for (size_t i = 0; i < samples; ++i)
            group->buffer[i] *= volume;
    return true;
}

bool AudioKitSystemImpl::PrepareChannel(size_t index, uint32_t frameCount, uint64_t blockStart, const AudioKitVector& listenerRight,
                                        bool zonesActive, AudioKitRenderJob& job)
{
    AudioKitChannelSlot& slot = channels[index];
    if (!slot.active || slot.paused)
        return false;
    if (slot.endClock && slot.endClock <= blockStart)
    {
        EndChannel(slot);
        return false;
    }
    uint32_t first = 0;
    if (slot.startClock > blockStart)
    {
        if (slot.startClock >= blockStart + frameCount)
            return false;
        first = static_cast<uint32_t>(slot.startClock - blockStart);
    }
    uint32_t last = frameCount;
    bool endsInBlock = false;
    if (slot.endClock && slot.endClock < blockStart + frameCount)
    {
        last = static_cast<uint32_t>(slot.endClock - blockStart);
        endsInBlock = true;
    }
    if (last <= first)
    {
        if (endsInBlock)
            EndChannel(slot);
        return false;
    }
    const uint32_t frames = last - first;

    // Gains: volume, 3D distance, cone, pan; the rate with doppler.
    float pan = slot.pan;
    float gain = slot.mute ? 0.0f : slot.volume;
    float doppler = 1;
    if (slot.mode & kAudioKitMode3D)
    {
        AudioKitVector offset = Sub(slot.position3D, listenerPosition);
        float distance = Length(offset);
        AudioKitVector direction = distance > 0 ? Scale(offset, 1.0f / distance) : AudioKitVector{0, 0, 0};
        // Places far apart on either side overflow the offset itself: an
        // infinity times zero. Such a source is as centred as one whose
        // distance alone overflowed.
        if (!std::isfinite(Dot(direction, direction)))
            direction = {0, 0, 0};
        float distanceGain;
        if ((slot.mode & kAudioKitMode3DCustomRolloff) && rolloffCallback)
        {
            distanceGain = rolloffCallback(AudioKitChannel(this, HandleOf(index)), distance);
            DrainCommands();  // what the callback changed holds from this block on
            if (!slot.active)
                return false;  // the callback stopped the channel
            if (!(distanceGain >= 0) || !std::isfinite(distanceGain))
                distanceGain = 0;
        }
        else
            distanceGain = InverseDistanceGain(distance, slot.minDistance, slot.maxDistance, rolloffScale);
        float coneGain = 1;
        if (slot.coneInside < 360 && distance > 0)
        {
            AudioKitVector axis = Normalized(slot.coneOrientation);
            float cosine = std::clamp(Dot(axis, Scale(direction, -1)), -1.0f, 1.0f);
            float angle = static_cast<float>(2.0 * std::acos(cosine) / kDegreesToRadians);
            if (angle >= slot.coneOutside)
                coneGain = slot.coneOutsideVolume;
            else if (angle > slot.coneInside)
                coneGain = 1 + (slot.coneOutsideVolume - 1) * (angle - slot.coneInside) / (slot.coneOutside - slot.coneInside);
        }
        float pan3D = Dot(direction, listenerRight) * static_cast<float>(std::cos(slot.spread * 0.5 * kDegreesToRadians));
        if (slot.dopplerLevel > 0 && dopplerScale > 0 && distance > 0)
        {
            float c = kSpeedOfSound * distanceFactor;
            float k = slot.dopplerLevel * dopplerScale;
            float sourceAway = Dot(slot.velocity, direction);
            float listenerToward = Dot(listenerVelocity, direction);
            float ratio = (c + listenerToward * k) / std::max(c + sourceAway * k, 0.001f);
            if (std::isnan(ratio))
                ratio = DopplerRatioInDoubles(slot.velocity, listenerVelocity, direction, slot.dopplerLevel * double(dopplerScale),
                                              kSpeedOfSound * double(distanceFactor));
            doppler = std::clamp(ratio, 0.1f, 10.0f);
        }
        float level = slot.panLevel;
        gain *= 1 + (distanceGain * coneGain - 1) * level;
        pan = pan + (pan3D - pan) * level;
        doppler = 1 + (doppler - 1) * level;
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    float left = std::min(1.0f, 1 - pan) * gain;
    float right = std::min(1.0f, 1 + pan) * gain;
    slot.audibility = gain;

    float send = zonesActive && slot.reverbRoom > -10000 ? AudioKitMillibelsToGain(static_cast<float>(std::min(slot.reverbRoom, 0))) : 0.0f;

    if (slot.dsp)
    {
        // A unit played as the channel's source: its read fills a silent block.
        AudioKitDSPImpl* dsp = slot.dsp;
        const uint32_t generation = slot.generation;
        float* source = ScratchOf(sourceScratch, size_t(frames) * 2);
        if (!dsp->bypass && dsp->active)
        {
            if (dsp->effect)
                dsp->effect->Process(source, frames);
            else if (dsp->description.read)
            {
                float* in = ScratchOf(dsp->scratch, size_t(frames) * 2);
                if (!ReadUnlocked(dsp, in, source, frames))
                    return false;  // the unit was released meanwhile
                // The channel may have been stopped while the lock was free.
                if (!slot.active || slot.generation != generation)
                    return false;
            }
        }
        AudioKitChannelGroupImpl* group = slot.group ? slot.group : master;
        float* target = group->buffer.data() + size_t(first) * 2;
        float* sendTarget = reverbSend.data() + size_t(first) * 2;
        for (uint32_t j = 0; j < frames; ++j)
        {
            float l = source[2 * j] * left, r = source[2 * j + 1] * right;
            target[2 * j] += l;
            target[2 * j + 1] += r;
            if (send > 0)
            {
                sendTarget[2 * j] += l * send;
                sendTarget[2 * j + 1] += r * send;
            }
        }
        if (endsInBlock)
            EndChannel(slot);
        return false;
    }

    // A sound channel: rendered from these values with the lock released.
    job.index = index;
    job.generation = slot.generation;
    job.sound = slot.sound;
    job.group = slot.group ? slot.group : master;
    job.first = first;
    job.frames = frames;
    job.position = slot.position;
    // The rate is held to the longest step a span renders (no rate within
    // the caps comes near it), and one that is negative or not a number
    // holds the channel still: it moves on by what was rendered, so its
    // position stays a frame count however its rate got past the caps.
    const double longestStep = double(sourceScratch.size() / size_t(std::max(slot.sound->format.channels, 1))) - 4.0;
    const double rate = double(slot.frequency) / kAudioKitSampleRate * doppler;
    job.rate = !(rate >= 0) ? 0.0 : std::min(rate, longestStep);
    job.left = left;
    job.right = right;
    job.send = send;
    job.loop = (slot.mode & kAudioKitModeLoopNormal) != 0;
    job.endsInBlock = endsInBlock;
    return true;
}

void AudioKitSystemImpl::RenderJob(const AudioKitRenderJob& job, bool manualClock)
{
    // A resampled read takes rate * frames source frames: a fast one goes in
    // spans that fit the source scratch, each from where the last left off.
    const size_t channelsOf = size_t(job.sound->format.channels);
    double capacity = double(sourceScratch.size() / std::max<size_t>(channelsOf, 1)) - 4.0;
    // A stream's spans also fit its ring, which holds what one span reads.
    if (job.sound->stream)
        capacity = std::min(capacity, double(AudioKitStreamRingFrames(job.sound->stream)) - 4.0);
    bool wait = manualClock;
    uint32_t done = 0;
    while (done < job.frames)
    {
        AudioKitRenderJob span = job;
        span.position = job.position + job.rate * done;
        span.first = job.first + done;
        span.frames = job.frames - done;
        if (job.rate * span.frames > capacity - 1.0)
            span.frames = std::max<uint32_t>(1, static_cast<uint32_t>((capacity - 1.0) / job.rate));
        // A stream's ring may hold less than the whole block reads (the top
        // rate raised by doppler): the frames before this span are read, and
        // freed now so the ring takes the span's, rather than only at the
        // block's end, which would leave the rest of the block silent.
        if (done > 0 && job.sound->stream && span.position >= 0 && span.position < 9007199254740992.0)
            AudioKitReleaseStreamFrames(job.sound->stream, static_cast<uint64_t>(span.position));
        // A stream that had fewer frames than a span asked for (a download
        // still arriving) is not waited for again within the job: the mix is
        // held up once per block at the most, as when the block was one read.
        if (!RenderSpan(span, wait))
            wait = false;
        done += span.frames;
    }
}

bool AudioKitSystemImpl::RenderSpan(const AudioKitRenderJob& job, bool manualClock)
{
    AudioKitSoundImpl* sound = job.sound;
    const uint32_t frames = job.frames;
    const float left = job.left, right = job.right, send = job.send;
    const bool loop = job.loop;
    const int ch = sound->format.channels;
    const uint64_t length = sound->format.lengthFrames;
    // A position no frame count holds (a rate past every cap moves one there
    // within a block): a looped sample plays on from where it wraps to, and
    // anything else is past its end, silent.
    double position = job.position;
    if (!(position >= 0 && position < 9007199254740992.0))
    {
        if (sound->stream || !loop || length == 0 || !std::isfinite(position))
            return true;
        position = std::fmod(position, double(length));
    }
    const uint64_t base = static_cast<uint64_t>(position);
    const double startFraction = position - double(base);
    // The source scratch holds room frames, and a span reads about rate *
    // frames of them. The rates a channel takes are capped before they get
    // here and RenderJob cuts a block to fit, but whatever rate arrives, no
    // span writes past the scratch: a step too long for one frame's read is
    // shortened to the longest that fits, and a span too long for the
    // scratch goes in pieces that each fit.
    const size_t room = sourceScratch.size() / size_t(std::max(ch, 1));
    const double longestStep = double(room) - 4.0;
    const double rate = !(job.rate >= 0) ? 0.0 : std::min(job.rate, longestStep);
    if (frames > 1 && std::ceil(startFraction + rate * frames) + 2.0 > double(room))
    {
        const uint32_t most = std::max<uint32_t>(1, static_cast<uint32_t>((longestStep - 1.0) / rate));
        bool whole = true;
        for (uint32_t done = 0; done < frames;)
        {
            AudioKitRenderJob piece = job;
            piece.rate = rate;
            piece.position = position + rate * done;
            piece.first = job.first + done;
            piece.frames = std::min(frames - done, most);
            whole = RenderSpan(piece, manualClock && whole) && whole;
            done += piece.frames;
        }
        return whole;
    }
    float* target = job.group->buffer.data() + size_t(job.first) * 2;
    float* sendTarget = reverbSend.data() + size_t(job.first) * 2;
    const uint32_t need = static_cast<uint32_t>(std::ceil(startFraction + rate * frames)) + 2;
    const float* source = nullptr;
    bool streamWhole = true;
    if (!sound->stream && base + need <= length)
        source = &sound->samples[size_t(base) * ch];  // inside the sample: read it in place
    else
    {
        float* scratch = ScratchOf(sourceScratch, size_t(need) * ch);
        if (sound->stream)
            streamWhole = AudioKitReadStream(sound->stream, base, need, scratch, manualClock) >= need;
        else if (length > 0)
        {
            for (uint32_t k = 0; k < need; ++k)
            {
                uint64_t frame = base + k;
                if (frame >= length)
                {
                    if (!loop)
                        break;
                    frame %= length;
                }
                std::memcpy(scratch + size_t(k) * ch, &sound->samples[size_t(frame) * ch], sizeof(float) * ch);
            }
        }
        source = scratch;
    }

    const bool whole = rate == 1.0 && startFraction == 0.0;
    if (whole && ch <= 2)
    {
        // The common case: no resampling, mono or stereo.
        if (ch == 1)
            AddMono(target, source, frames, left, right);
        else
            AddStereo(target, source, frames, left, right);
        if (send > 0)
            for (uint32_t j = 0; j < frames; ++j)
            {
                float l = ch == 1 ? source[j] * left : source[2 * j] * left;
                float r = ch == 1 ? source[j] * right : source[2 * j + 1] * right;
                sendTarget[2 * j] += l * send;
                sendTarget[2 * j + 1] += r * send;
            }
    }
    else
    {
        float gainsLeft[kAudioKitMaxInputChannels], gainsRight[kAudioKitMaxInputChannels];
        for (int c = 0; c < ch; ++c)
        {
            if (ch == 1)
                gainsLeft[c] = left, gainsRight[c] = right;
            else if (c == 0)
                gainsLeft[c] = left, gainsRight[c] = 0;
            else if (c == 1)
                gainsLeft[c] = 0, gainsRight[c] = right;
            else
                gainsLeft[c] = 0.5f * left, gainsRight[c] = 0.5f * right;
        }
        for (uint32_t j = 0; j < frames; ++j)
        {
            double p = startFraction + rate * j;
            uint32_t i0 = static_cast<uint32_t>(p);
            float f = static_cast<float>(p - i0);
            const float* a = source + size_t(i0) * ch;
            const float* b = a + ch;
            float l = 0, r = 0;
            for (int c = 0; c < ch; ++c)
            {
                float v = f == 0.0f ? a[c] : a[c] + (b[c] - a[c]) * f;
                l += v * gainsLeft[c];
                r += v * gainsRight[c];
            }
            target[2 * j] += l;
            target[2 * j + 1] += r;
            if (send > 0)
            {
                sendTarget[2 * j] += l * send;
                sendTarget[2 * j + 1] += r * send;
            }
        }
    }
    return streamWhole;
}

void AudioKitSystemImpl::FinishJob(const AudioKitRenderJob& job)
{
    AudioKitChannelSlot& slot = channels[job.index];
    // Stopped or played anew while the lock was free: the render is not its.
    if (!slot.active || slot.generation != job.generation || slot.sound != job.sound)
        return;
    AudioKitSoundImpl* sound = job.sound;
    const uint64_t length = sound->format.lengthFrames;
    const bool loop = (slot.mode & kAudioKitModeLoopNormal) != 0;
    // A position set meanwhile stands; otherwise the channel moves on.
    if (slot.position == job.position)
        slot.position += job.rate * job.frames;

    bool ended = job.endsInBlock;
    if (sound->stream)
    {
        uint64_t now = static_cast<uint64_t>(slot.position);
        AudioKitReleaseStreamFrames(sound->stream, now);
        if (AudioKitStreamEndedAt(sound->stream, now))
            ended = true;
    }
    else if (slot.position >= double(length))
    {
        if (loop && length > 0)
            slot.position = std::fmod(slot.position, double(length));
        else
            ended = true;
    }
    if (ended)
        EndChannel(slot);
}

void AudioKitSystemImpl::MixZoneReverb(uint32_t frameCount, bool zonesActive)
{
    // Reverb zones: the strongest zone around the listener sets the room.
    // The zone reverb runs while any zone is active, so its tail outlives the sends.
    if (!zoneReverb || !zonesActive)
        return;
    {
        float bestWeight = 0;
        const AudioKitReverbImpl* best = nullptr;
        for (const AudioKitReverbImpl* zone : reverbs)
        {
            if (!zone->active)
                continue;
            float d = Length(Sub(listenerPosition, zone->position));
            // An endless reach is full weight beyond the minimum (the limit of
            // the fade), not infinity over infinity.
            float weight = d <= zone->minDistance           ? 1.0f
                           : d >= zone->maxDistance         ? 0.0f
                           : std::isinf(zone->maxDistance)  ? 1.0f
                                                            : (zone->maxDistance - d) / (zone->maxDistance - zone->minDistance);
            if (weight > bestWeight)
                bestWeight = weight, best = zone;
        }
        if (best)
        {
            const AudioKitReverbProperties& p = best->properties;
            zoneReverb->SetDecay(p.decayTime, p.decayHFRatio, p.diffusion);
            float wet = bestWeight * AudioKitMillibelsToGain(static_cast<float>(p.room)) *
                        AudioKitMillibelsToGain(static_cast<float>(std::min(p.reverb, 2000))) * 0.25f;
            if (wet > 0)
                zoneReverb->Process(reverbSend.data(), master->buffer.data(), frameCount, wet);
        }
    }
}

void AudioKitSystemImpl::MixBlock(float* out, uint32_t frameCount, bool manualClock)
{
    std::thread::id self = std::this_thread::get_id();
    if (mixerThread != self)
    {
        if (mixerThread != std::thread::id())
            ++mixerThreadChanges;
        mixerThread = self;
    }
    // The main thread's channel changes, in the order made.
    DrainCommands();
    // The block buffers are sized once (with the DSP buffer): a block clears them.
    const size_t samples = size_t(frameCount) * 2;
    SizeBlockBuffers(master);
    std::fill_n(master->buffer.data(), samples, 0.0f);
    for (AudioKitChannelGroupImpl* group : groups)
    {
        SizeBlockBuffers(group);
        std::fill_n(group->buffer.data(), samples, 0.0f);
    }
    if (reverbSend.size() < samples)
        reverbSend.resize(size_t(dspBufferLength) * 2, 0.0f);
    std::fill_n(reverbSend.data(), samples, 0.0f);

    AudioKitVector forward = Normalized(listenerForward);
    AudioKitVector up = Normalized(listenerUp);
    AudioKitVector right = Normalized(Cross(up, forward));
    const uint64_t blockStart = dspClock.load();
    // Channels feed the zone reverb only while a zone is active.
    bool zonesActive = false;
    for (const AudioKitReverbImpl* zone : reverbs)
        zonesActive |= zone->active;

    // Per-channel render into the groups' buffers, the zone reverb, then the
    // groups from the leaves up (children's output, the chain, the volume).
    // Channels are prepared under the lock (their gains, and the rolloff
    // callback), rendered with it released, then moved on under it again.
    // Sounds and groups released during the block are freed at its end.
    mixingBlock = true;
    size_t jobCount = 0;
    for (size_t index = 0; index < channels.size(); ++index)
        if (PrepareChannel(index, frameCount, blockStart, right, zonesActive, renderJobs[jobCount]))
            ++jobCount;
    if (jobCount > 0)
    {
        lock.unlock();
        for (size_t j = 0; j < jobCount; ++j)
            RenderJob(renderJobs[j], manualClock);
        lock.lock();
        for (size_t j = 0; j < jobCount; ++j)
            FinishJob(renderJobs[j]);
    }
    MixZoneReverb(frameCount, zonesActive);
    SumGroup(master, frameCount, 0);
    mixingBlock = false;
    PublishChannels();
    for (AudioKitSoundImpl* sound : releasedSounds)
        AudioKitFreeSound(sound);
    releasedSounds.clear();
    for (AudioKitChannelGroupImpl* group : releasedGroups)
        AudioKitDelete(group, kAudioKitMemoryNormal);
    releasedGroups.clear();
    // Whatever takes the mix (a 16-bit device, a file) gets full scale at
    // most: a sum past it saturates with its sign, never wraps round.
    for (size_t i = 0; i < samples; ++i)
    {
        const float v = master->buffer[i];
        out[i] = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v == v ? v : 0.0f;
    }
    dspClock += frameCount;
}
