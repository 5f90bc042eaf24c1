#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>
#include "Platform/AudioKit/AudioKitInspection.h"
#include "Platform/AudioKit/AudioKitInternal.h"

namespace
{
// Ended for good: not at an end that looping is about to continue from.
bool FinallyEnded(const AudioKitStream* stream)
{
    return stream->ended && !(stream->endedAtEnd && stream->loop.load());
}

// How long, all waits together, a stream's opening waits for bytes that have
// not arrived (a download's header still on its way). The thread creating the
// sound waits for the opening: past this it fails as not ready, and the
// caller creates the sound again later, rather than being held up for as long
// as the network takes.
constexpr int kOpenWaitMs = 50;

// How long a read of an open stream over the caller's file callbacks (a
// download, perhaps still arriving) waits for bytes before the frames decoded
// so far are handed to the mixer; the thread then reads on. Local data never
// keeps a read waiting, so its decoding is the same whatever this is.
constexpr int kArrivingReadWaitMs = 20;

// Damaged data is noted once per stream, for Update to report: damage the
// decoder stepped over (what decodes after it plays on), or a read that failed
// and ends the stream. A file cut short is reported as such instead.
void NoteDamage(AudioKitStream* stream, const AudioKitDecoder& decoder, int read)
{
    if (stream->damageNoted)
        return;
    const bool failed = read != kAudioKitOk && read != kAudioKitErrNotReady && read != kAudioKitErrFileEndOfData &&
                        !stream->source->WasCutShort();
    if (!failed && !decoder.FoundDamage())
        return;
    stream->damageNoted = true;
    stream->damageCode.store(failed ? read : kAudioKitOk);
    stream->damageToReport.store(true);
    if (stream->damageNotice)
        stream->damageNotice->store(true);
}

// The stream thread: opens the source (the caller's file callbacks run here),
// then keeps the ring filled ahead of the mixer.
void RunStream(AudioKitStream* stream, int suggestedType, bool raw, AudioKitCreateSoundInfo info, bool accurateLength)
{
    int result = kAudioKitOk;
    stream->source->LimitWaits(kOpenWaitMs);
    if (auto* callbacks = dynamic_cast<AudioKitCallbackByteSource*>(stream->source))
        result = callbacks->Open(&stream->stop, 10000);
    AudioKitDecoder* decoder = nullptr;
    if (result == kAudioKitOk)
        result = AudioKitCreateDecoder(*stream->source, suggestedType, raw, &info, &stream->stop, &decoder, accurateLength);
    // Once open, the stream thread alone waits for the data: a read waits as
    // long as its patience, while the mixer plays what has been decoded. A
    // read waiting for bytes still on their way stops after a short wait and
    // hands over what it decoded: a whole chunk of a slow download would take
    // far longer to come than the mixer can wait.
    stream->source->UnlimitWaits();
    if (decoder && dynamic_cast<AudioKitCallbackByteSource*>(stream->source))
        decoder->patienceMs = kArrivingReadWaitMs;
    // The ring and the decode chunk: a stream the allocator refuses them fails
    // to open as one whose decoder it refuses.
    const uint64_t capacityFrames = std::max<uint64_t>(stream->decodeFrames * 2, 8192);
    const int channels = decoder ? decoder->Format().channels : 0;
    AudioKitVectorOf<float, kAudioKitMemoryStreamDecode> ring;
    AudioKitVectorOf<float, kAudioKitMemoryStreamDecode> chunk;
    if (decoder && (!AudioKitTryResize(ring, size_t(capacityFrames) * channels) ||
                    !AudioKitTryResize(chunk, size_t(stream->decodeFrames) * channels)))
    {
        AudioKitDestroyDecoder(decoder);
        decoder = nullptr;
        result = kAudioKitErrMemory;
    }
    {
        std::lock_guard<std::mutex> guard(stream->lock);
        stream->decoder = decoder;
        stream->openResult = result;
        stream->opened = true;
        if (decoder)
        {
            stream->format = decoder->Format();
            stream->capacityFrames = capacityFrames;
            stream->ring = std::move(ring);
        }
    }
    stream->changed.notify_all();
    if (!decoder)
        return;

    // Frames decoded since the decoder last stood at the start of the data:
    // a looping stream whose whole data yields none ends for good, rather than
    // seeking back and reading nothing again and again while the mixer waits.
    uint64_t sinceStart = 0;
    std::unique_lock<std::mutex> guard(stream->lock);
    for (;;)
    {
        stream->wake.wait(guard, [&] {
            bool room = stream->endFrame - stream->firstFrame < stream->capacityFrames;
            bool resume = stream->ended && stream->endedAtEnd && stream->loop.load();
            return stream->stop.load() || stream->restartTo != ~uint64_t(0) || ((!stream->ended || resume) && room);
        });
        if (stream->stop.load())
            break;
        if (stream->restartTo != ~uint64_t(0))
        {
            uint64_t to = stream->restartTo;
            stream->restartTo = ~uint64_t(0);
            stream->firstFrame = stream->endFrame = 0;
            stream->startOffset = to;
            stream->ended = decoder->SeekFrame(to) != kAudioKitOk;
            stream->endedAtEnd = false;
            sinceStart = to == 0 ? 0 : ~uint64_t(0);
            stream->changed.notify_all();
            continue;
        }
        if (stream->ended)
        {
            // Looping was switched on after the data ended: go on from its start.
            stream->ended = decoder->SeekFrame(0) != kAudioKitOk;
            stream->endedAtEnd = false;
            sinceStart = 0;
            if (stream->ended)
                continue;
        }
        uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(stream->decodeFrames, stream->capacityFrames - (stream->endFrame - stream->firstFrame)));
        bool loop = stream->loop.load();
        guard.unlock();
        decoder->SetLooping(loop);
        uint32_t got = 0;
        int read = decoder->Read(chunk.data(), want, &got);
        sinceStart += sinceStart == ~uint64_t(0) ? 0 : got;
        const bool empty = read == kAudioKitErrFileEndOfData && sinceStart == 0;
        bool wrapped = false;
        if (read == kAudioKitErrFileEndOfData && loop && !empty)
        {
            wrapped = decoder->SeekFrame(0) == kAudioKitOk;
            sinceStart = 0;
        }
        guard.lock();
        NoteDamage(stream, *decoder, read);
        if (stream->restartTo != ~uint64_t(0))
            continue;  // a restart came while decoding: these frames are stale
        for (uint32_t f = 0; f < got; ++f)
        {
            uint64_t slot = (stream->endFrame + f) % stream->capacityFrames;
            std::memcpy(&stream->ring[slot * channels], &chunk[size_t(f) * channels], sizeof(float) * channels);
        }
        stream->endFrame += got;
        stream->lastRead = read;
        if (read != kAudioKitOk && read != kAudioKitErrNotReady && !wrapped)
        {
            stream->ended = true;  // the end, or damaged data: what was decoded plays out
            stream->endedAtEnd = read == kAudioKitErrFileEndOfData && !empty;
        }
        stream->changed.notify_all();
    }
}
}

int AudioKitStartStream(AudioKitSoundImpl* sound, AudioKitByteSource* source, int suggestedType, bool raw,
                        const AudioKitCreateSoundInfo* info, uint32_t decodeFrames, bool accurateLength)
{
    AudioKitStream* stream = AudioKitNew<AudioKitStream>(kAudioKitMemoryStreamFile);
    if (!stream)
    {
        // The source is the stream's also when there is none: an open file
        // would stay open for every refused attempt.
        AudioKitDelete(source, kAudioKitMemoryStreamFile);
        return kAudioKitErrMemory;
    }
    stream->source = source;
    source->SetCutShortNotice(&sound->system->streamFileCutShort);
    stream->damageNotice = &sound->system->streamDataDamaged;
    stream->decodeFrames = std::clamp<uint32_t>(decodeFrames, 256, 1u << 20);
    AudioKitCreateSoundInfo copy{};
    if (info)
        copy = *info;
    sound->stream = stream;
    try
    {
        stream->thread = std::thread(RunStream, stream, suggestedType, raw, copy, accurateLength);
    }
    catch (const std::system_error&)
    {
        // No thread will ever open it: the stream fails now, and stopping it
        // (no thread to join) closes the source.
        return kAudioKitErrMemory;
    }
    std::unique_lock<std::mutex> guard(stream->lock);
    stream->changed.wait(guard, [&] { return stream->opened; });
    return stream->openResult;
}

void AudioKitStopStream(AudioKitStream* stream)
{
    if (!stream)
        return;
    {
        std::lock_guard<std::mutex> guard(stream->lock);
        stream->stop = true;
    }
    stream->wake.notify_all();
    if (stream->thread.joinable())
        stream->thread.join();
    AudioKitDestroyDecoder(stream->decoder);
    AudioKitDelete(stream->source, kAudioKitMemoryStreamFile);
    AudioKitDelete(stream, kAudioKitMemoryStreamFile);
}

void AudioKitRestartStream(AudioKitStream* stream, uint64_t soundFrame)
{
    {
        std::lock_guard<std::mutex> guard(stream->lock);
        stream->restartTo = soundFrame;
        stream->firstFrame = stream->endFrame = 0;
        stream->ended = false;
        stream->endedAtEnd = false;
        stream->lastRead = kAudioKitOk;
    }
    stream->wake.notify_all();
}

void AudioKitSetStreamLoop(AudioKitStream* stream, bool loop)
{
    {
        std::lock_guard<std::mutex> guard(stream->lock);
        stream->loop = loop;
    }
    stream->wake.notify_all();
}

uint32_t AudioKitReadStream(AudioKitStream* stream, uint64_t first, uint32_t count, float* out, bool wait)
{
    std::unique_lock<std::mutex> guard(stream->lock);
    // A full ring gets no more frames until the mixer releases some, which it
    // does only after this read: waiting then would stall the mix for nothing.
    if (wait)
        stream->changed.wait_for(guard, std::chrono::seconds(2), [&] {
            const bool full = stream->capacityFrames > 0 && stream->endFrame - stream->firstFrame >= stream->capacityFrames;
            return stream->restartTo == ~uint64_t(0) && (FinallyEnded(stream) || stream->endFrame >= first + count || full);
        });
    if (stream->restartTo != ~uint64_t(0) || first < stream->firstFrame)
        return 0;
    int channels = stream->format.channels;
    uint32_t available = stream->endFrame > first ? static_cast<uint32_t>(std::min<uint64_t>(stream->endFrame - first, count)) : 0;
    for (uint32_t f = 0; f < available; ++f)
    {
        uint64_t slot = (first + f) % stream->capacityFrames;
        std::memcpy(out + size_t(f) * channels, &stream->ring[slot * channels], sizeof(float) * channels);
    }
    return available;
}

void AudioKitReleaseStreamFrames(AudioKitStream* stream, uint64_t frame)
{
    {
        std::lock_guard<std::mutex> guard(stream->lock);
        if (stream->restartTo != ~uint64_t(0))
            return;
        if (frame > stream->firstFrame)
            stream->firstFrame = std::min(frame, stream->endFrame);
    }
    stream->wake.notify_all();
}

uint64_t AudioKitStreamRingFrames(AudioKitStream* stream)
{
    std::lock_guard<std::mutex> guard(stream->lock);
    return stream->capacityFrames;
}

bool AudioKitStreamEndedAt(AudioKitStream* stream, uint64_t frame)
{
    std::lock_guard<std::mutex> guard(stream->lock);
    return stream->restartTo == ~uint64_t(0) && FinallyEnded(stream) && frame >= stream->endFrame;
}

AudioKitStreamState AudioKitGetStreamState(AudioKitSound* sound)
{
    AudioKitStreamState state;
    AudioKitStream* stream = sound ? Impl(sound)->stream : nullptr;
    if (!stream)
        return state;
    std::lock_guard<std::mutex> guard(stream->lock);
    state.stream = true;
    state.ended = FinallyEnded(stream);
    state.lastRead = stream->lastRead;
    return state;
}
