#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"

class AudioDownload;

// The sound asset: the encoded bytes of a clip (or where they lie in the
// resource file beside its data file), the kit mode they become a kit sound
// with (decoded sample, compressed sample or stream), and the paused kit
// channels handed to the sources that play it. A streamed clip keeps one
// stream per simultaneous playback. A clip can also be made at run time
// from bytes in memory or from a download, streamed while it arrives.
// Main thread only, except the download file callbacks.
class AudioClip : public NamedObject
{
    ORVEL_OBJECT_CLASS(AudioClip, NamedObject, 83)
    ORVEL_OBJECT_TRANSFERS()
public:
    // Load types (m_Stream).
    enum LoadType : int32_t
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreamed = 2,
    };
    enum LoadState : int32_t
    {
        kLoaded = 0,
        kNotLoaded = 3,
    };

    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AfterRead() override;
    void AwakeAfterLoad(AwakeMode mode) override;

    bool LoadSound();
    void ReleaseSounds();
    AudioKitSound* CreateSound();
    void ReadSoundInfo();
    uint32_t KitMode() const;
    AudioKitCreateSoundInfo BuildCreateInfo() const;

    // A paused channel of the clip (null when it has no sound).
    AudioKitChannel CreateChannel();
    AudioKitChannel PlayStreamInstance();
    AudioKitChannel CreateStreamChannel();

    bool EnsureSound();
    void Set3D(bool is3D);
    float GetLength() const;
    uint32_t GetLengthSamples() const;

    void ReloadAfterRestart();
    bool InitFromDownload(AudioDownload* download, bool streaming, bool compressed, int type);
    bool InitFromMemory(const uint8_t* bytes, size_t size, bool is3D, bool useHardware, int32_t loadType, int type, int format);

    // Over every live clip (the audio system's shutdown and restart).
    static void ReleaseAllSounds();
    static void ReloadAllAfterRestart();
    // The kit found the resource file of a streamed clip's sound cut short
    // while the stream read it: logged once for the clip owning the sound.
    static void NoteResourceFileCutShort(AudioKitSound* sound);
    // A stream of the clip owning the sound met damaged data: logged once per
    // stream (the kit reports it once). endedOn is the kit code the stream
    // ended on, or kAudioKitOk when the damaged part was stepped over.
    static void NoteStreamDataDamaged(AudioKitSound* sound, int endedOn);

    AudioKitSound* GetSound() const { return m_Sound; }
    int32_t GetLoadState() const { return m_LoadState; }
    int GetType() const { return m_Type; }
    int GetFormat() const { return m_Format; }
    int GetFrequency() const { return m_Frequency; }
    int GetChannels() const { return m_Channels; }
    int GetBits() const { return m_Bits; }
    bool Is3D() const { return m_3D; }
    bool UsesHardware() const { return m_UseHardware; }
    int32_t GetLoadType() const { return m_Stream; }
    const DynamicArray<uint8_t>& GetAudioData() const { return m_AudioData; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    uint64_t GetStreamOffset() const { return m_StreamOffset; }
    uint64_t GetStreamSize() const { return m_StreamSize; }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }
    AudioDownload* GetDownload() const { return m_Download; }
    bool IsFromDownload() const { return m_FromDownload; }

private:
    struct StreamInstance
    {
        AudioKitSound* sound = nullptr;
        AudioKitChannel channel;
    };

    // True when the resource file holds the clip's whole, non-empty region;
    // otherwise the clip's sounds are released and that is logged once.
    bool ResourceRegionFitsFile();
    void LogResourceFileCutShort();
    // One error naming the clip and where its bytes lie: a stream of it met
    // damaged data, or its sample was decoded from some.
    void LogDataDamaged(int endedOn);
    // The live clip whose sound (or one of whose streams) this is; 0 if none.
    static InstanceID OwnerOfSound(AudioKitSound* sound);
    // Passes the kit's sound through; a refusal is logged with the kit's text.
    AudioKitSound* NoteKitRefusal(AudioKitSound* sound);
    AudioKitChannel PlayPaused(AudioKitSound* sound);
    void ApplyChannelMode(AudioKitChannel channel) const;

    int m_Frequency = 0;
    int m_Type = 0;
    int m_Format = 0;
    int m_Channels = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int m_Bits = 0;
    DynamicArray<uint8_t> m_AudioData;
    int32_t m_Stream = kDecompressOnLoad;
    uint64_t m_StreamOffset = 0;
    uint64_t m_StreamSize = 0;
    std::string m_ResourcePath;
    AudioDownload* m_Download = nullptr;
    bool m_FromDownload = false;
    AudioKitSound* m_Sound = nullptr;
    int32_t m_LoadState = kNotLoaded;
    std::vector<StreamInstance> m_StreamInstances;
    bool m_StreamingDownload = false;
    bool m_Compressed = false;
    bool m_RefusalLogged = false;
    bool m_RegionRefusalLogged = false;
    ListNode<AudioClip> m_LiveNode;
};

// Kit sound type of a file extension (any case): ogg 14, mp2/mp3 13, wav 20,
// it 10, xm 21, s3m 17, mod 12, else 0.
int AudioTypeFromExtension(const char* extension);
// Whether clips can be made at run time from files of that extension.
bool AudioClipTypeAccepted(const char* extension);
// The URL without user-info, query and fragment, for messages.
std::string AudioUrlForLog(const std::string& url);
