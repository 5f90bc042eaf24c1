// Fuzz entry point over opening and playing sounds from arbitrary bytes.
//
// In the libFuzzer build (clang with ORVEL_FUZZ, which defines ORVEL_LIBFUZZER)
// the fuzzer drives LLVMFuzzerTestOneInput. Otherwise this is a plain program
// that replays every file named on its command line (folders are walked), so
// the checked-in corpus runs as a test in the normal build with any compiler.
#include <dirent.h>
#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

namespace
{
// Feeds one byte buffer to the kit as a sound under 20 combinations, four creation modes times
// five suggested types, and plays each sound that opens. One capture-output system, built on first
// use, serves all inputs, so every sound is released before the next combination. Apart from
// crashes, the property checked is that a failed creation leaves the sound pointer null. The
// replay program feeds files through the same entry point and releases the shared system last.
AudioKitSystem* KitForFuzzing()
{
    // The initializer runs once; a failed setup is remembered as null and not retried, so each
    // later input returns at once.
    static AudioKitSystem* system = [] {
        AudioKitSystem* created = nullptr;
        if (AudioKitSystemCreate(&created) != kAudioKitOk || created->SetOutput(kAudioKitOutputCapture) != kAudioKitOk ||
            created->Init(16, 0, nullptr) != kAudioKitOk)
            return static_cast<AudioKitSystem*>(nullptr);
        return created;
    }();
    return system;
}

void Exercise(AudioKitSystem* system, AudioKitSound* sound)
{
    unsigned int length = 0;
    sound->GetLength(&length, kAudioKitTimePCM);
    sound->GetLength(&length, kAudioKitTimeMilliseconds);
    int type = 0, format = 0, channels = 0, bits = 0;
    sound->GetFormat(&type, &format, &channels, &bits);
    AudioKitChannel channel;
    if (system->PlaySound(-1, sound, false, &channel) != kAudioKitOk)
        return;
    channel.SetMode(kAudioKitModeLoopNormal);
    channel.SetFrequency(61000);
    // Two interleaved channels of 2048 frames; the second mix after the seek overwrites the first.
    std::vector<float> out(2 * 2048);
    system->MixFrames(2048, out.data());
    channel.SetPosition(length / 2, kAudioKitTimePCM);
    system->MixFrames(2048, out.data());
    channel.Stop();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioKitSystem* system = KitForFuzzing();
    // An empty input must stop here because data[0] is read below. The cap is 16 MiB.
    if (!system || size == 0 || size > (1u << 24))
        return 0;
    const uint32_t modes[] = {kAudioKitModeCreateSample, kAudioKitModeCreateCompressedSample, kAudioKitModeCreateStream,
                              kAudioKitModeCreateSample | kAudioKitModeOpenRaw};
    for (uint32_t how : modes)
        for (int suggested : {kAudioKitSoundTypeUnknown, kAudioKitSoundTypeWAV, kAudioKitSoundTypeOggVorbis,
                              kAudioKitSoundTypeMPEG, kAudioKitSoundTypeXM})
        {
            AudioKitCreateSoundInfo info;
            // Rebuilt for each combination, so fields not set here are zero and nothing carries
            // over from the previous attempt.
            std::memset(&info, 0, sizeof(info));
            info.size = sizeof(info);
            info.length = static_cast<uint32_t>(size);
            info.suggestedType = suggested;
            // Raw PCM takes its layout from the first byte.
            info.channels = 1 + data[0] % 3;
            info.defaultFrequency = 8000 + 1000 * (data[0] % 40);
            info.format = 1 + data[0] % 5;
            AudioKitSound* sound = nullptr;
            int result = system->CreateSound(reinterpret_cast<const char*>(data),
                                             kAudioKitModeOpenMemory | kAudioKitMode3D | how, &info, &sound);
            if (result == kAudioKitOk)
            {
                Exercise(system, sound);
                sound->Release();
            }
            else if (sound)
            {
                std::fprintf(stderr, "a failed creation handed out a sound\n");
                // Aborts the process, so the broken rule counts as a crash on this input.
                __builtin_trap();
            }
        }
    return 0;
}

#ifndef ORVEL_LIBFUZZER
namespace
{
// Returns the number of paths that could not be read and adds each replayed file to the running
// count.
int ReplayPath(const std::string& path, int& files)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    if (S_ISDIR(info.st_mode))
    {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return 1;
        std::vector<std::string> names;
        // Skipping names with a leading dot keeps "." and ".." from recursing forever; hidden
        // files are passed over too.
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        // Closed before recursing, so nested folders don't hold a directory handle open per level.
        closedir(dir);
        int failures = 0;
        for (const std::string& name : names)
            failures += ReplayPath(path + "/" + name, files);
        return failures;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 1;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++files;
    return 0;
}
}

int main(int argc, char** argv)
{
    int files = 0, failures = 0;
    for (int i = 1; i < argc; ++i)
        failures += ReplayPath(argv[i], files);
    std::printf("replayed %d inputs\n", files);
    // Must follow the last replay, since the static pointer still holds the released system
    // afterwards.
    if (AudioKitSystem* system = KitForFuzzing())
        system->Release();
    // Replaying nothing counts as failure, so an empty corpus folder can't pass.
    return failures == 0 && files > 0 ? 0 : 1;
}
#endif
