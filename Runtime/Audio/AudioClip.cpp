#include "Runtime/Audio/AudioClip.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

namespace
{
constexpr int32_t kAudioClipLayoutVersion = 4;
// Write transfer platform codes whose players take a clip as its length in
// PCM samples, the 3D flag and the bytes (20: the bytes aligned after the flag).
constexpr int32_t kAudioClipPlatformLengthBytes = 18;
constexpr int32_t kAudioClipPlatformLengthAlignedBytes = 20;

// Every live clip, for the audio system's shutdown and restart. Clips are
// also made and destroyed by the loading thread: the list has its own lock.
ListHead<AudioClip>& LiveClips()
{
    static ListHead<AudioClip> clips;
    return clips;
}

std::recursive_mutex& LiveClipsLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool IsTrackerType(int type)
{
    return type == kAudioKitSoundTypeIT || type == kAudioKitSoundTypeMOD || type == kAudioKitSoundTypeS3M ||
           type == kAudioKitSoundTypeXM;
}

bool ChannelIsBusy(AudioKitChannel channel)
{
    if (channel.IsNull())
        return false;
    bool playing = false;
    bool paused = false;
    const bool isPlaying = channel.IsPlaying(&playing) == kAudioKitOk && playing;
    const bool isPaused = channel.GetPaused(&paused) == kAudioKitOk && paused;
    return isPlaying || isPaused;
}

// The download behind a kit file handle, with the read position and the size
// the kit was told.
struct DownloadFileHandle
{
    AudioDownload* download;
    unsigned int position;
    unsigned int fileSize;
};

class DownloadLock
{
public:
    explicit DownloadLock(AudioDownload& download) : m_Download(download) { m_Download.Lock(); }
    ~DownloadLock() { m_Download.Unlock(); }
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

private:
    AudioDownload& m_Download;
};
} // namespace

// ---- Download file callbacks (kit threads) -----------------------------------------------
int DownloadFileOpen(const char* name, int, unsigned int* fileSize, void** handle, void**)
{
    AudioDownload* download = reinterpret_cast<AudioDownload*>(const_cast<char*>(name));
    if (download == nullptr || fileSize == nullptr || handle == nullptr)
        return kAudioKitErrInvalidParam;
    DownloadLock lock(*download);
    const size_t received = download->GetPartialSize();
    if (received == 0)
        return kAudioKitErrNotReady;
    const float progress = download->GetProgress();
    // A download that is done holds all its bytes. One still running whose
    // total is not known (progress 0: a response that announces no length)
    // is told the largest size a file can have: the kit reads on as its bytes
    // come, and the end of the data is the download's end (the read answers
    // it), not the bytes there were when the stream opened.
    double expected = static_cast<double>(received);
    if (!download->IsDone() && progress > 0)
        expected = static_cast<double>(received) / static_cast<double>(progress);
    else if (!download->IsDone())
        expected = 4294967295.0;
    // The progress is a float ratio to the total: its inverse lands a hair
    // either side of the total, and cut down it would lose the last byte.
    expected = std::min(std::max(std::round(expected), static_cast<double>(received)), 4294967295.0);
    auto* file = new DownloadFileHandle{download, 0, static_cast<unsigned int>(expected)};
    // The kit may close a stream well after the clip that made it has gone
    // (a sound released during a mix is freed at the mix's end): the open
    // file keeps the download alive until then.
    download->AddReference();
    *fileSize = file->fileSize;
    *handle = file;
    return kAudioKitOk;
}

int DownloadFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return kAudioKitErrInvalidParam;
    auto* file = static_cast<DownloadFileHandle*>(handle);
    AudioDownload* download = file->download;
    delete file;
    if (download != nullptr)
        download->DropReference();
    return kAudioKitOk;
}

int DownloadFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void*)
{
    auto* file = static_cast<DownloadFileHandle*>(handle);
    if (file == nullptr || file->download == nullptr || bytesRead == nullptr)
        return kAudioKitErrInvalidParam;
    *bytesRead = 0;
    DownloadLock lock(*file->download);
    const size_t received = file->download->GetPartialSize();
    if (received < file->position)
        return kAudioKitErrNotReady;
    const size_t available = received - file->position;
    const unsigned int n = static_cast<unsigned int>(std::min<size_t>(available, sizeBytes));
    if (n != 0)
        std::memcpy(buffer, file->download->GetPartialBytes() + file->position, n);
    file->position += n;
    *bytesRead = n;
    if (n == sizeBytes)
        return kAudioKitOk;
    // Short: the end only once everything has arrived; before that the kit asks again.
    if (file->download->IsDone())
        return kAudioKitErrFileEndOfData;
    return n == 0 ? kAudioKitErrNotReady : kAudioKitOk;
}

int DownloadFileSeek(void* handle, unsigned int position, void*)
{
    auto* file = static_cast<DownloadFileHandle*>(handle);
    if (file == nullptr || file->download == nullptr)
        return kAudioKitErrInvalidParam;
    DownloadLock lock(*file->download);
    if (position > file->download->GetPartialSize() || position > file->fileSize)
        return kAudioKitErrFileCouldNotSeek;
    file->position = position;
    return kAudioKitOk;
}

// ---- Extensions and URLs -------------------------------------------------------------------
int AudioTypeFromExtension(const char* extension)
{
    std::string lowered = extension != nullptr ? extension : "";
    for (char& c : lowered)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    struct Entry
    {
        const char* extension;
        int type;
    };
    static constexpr Entry kTypes[] = {{"ogg", kAudioKitSoundTypeOggVorbis}, {"mp2", kAudioKitSoundTypeMPEG},
                                       {"mp3", kAudioKitSoundTypeMPEG},      {"wav", kAudioKitSoundTypeWAV},
                                       {"it", kAudioKitSoundTypeIT},         {"xm", kAudioKitSoundTypeXM},
                                       {"s3m", kAudioKitSoundTypeS3M},       {"mod", kAudioKitSoundTypeMOD}};
    for (const Entry& entry : kTypes)
        if (lowered == entry.extension)
            return entry.type;
    return kAudioKitSoundTypeUnknown;
}

bool AudioClipTypeAccepted(const char* extension)
{
    const int type = AudioTypeFromExtension(extension);
    return type != kAudioKitSoundTypeUnknown && type != kAudioKitSoundTypeOggVorbis;
}

std::string AudioUrlForLog(const std::string& url)
{
    std::string result = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = result.find("://");
    const size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t authorityEnd = result.find('/', authorityStart);
    const size_t at = result.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at != std::string::npos && at >= authorityStart && (authorityEnd == std::string::npos || at < authorityEnd))
        result.erase(authorityStart, at + 1 - authorityStart);
    return result;
}

// ---- The clip -------------------------------------------------------------------------------
AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_AudioData(kMemAudioData), m_LiveNode(this)
{
    std::lock_guard<std::recursive_mutex> guard(LiveClipsLock());
    LiveClips().PushBack(m_LiveNode);
}

AudioClip::~AudioClip()
{
    {
        std::lock_guard<std::recursive_mutex> guard(LiveClipsLock());
        m_LiveNode.RemoveFromList();
    }
    ReleaseSounds();
    if (m_Download != nullptr)
    {
        m_Download->SetAudioClip(nullptr);
        m_Download->DropReference();
        m_Download = nullptr;
    }
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(AudioClip, &ProduceObject<AudioClip>, false)

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(kAudioClipLayoutVersion);
    if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
    {
        // Players of these two platforms take the length and the bytes alone.
        const int32_t platform = transfer.GetPlatform();
        if (platform == kAudioClipPlatformLengthBytes || platform == kAudioClipPlatformLengthAlignedBytes)
        {
            int32_t lengthSamples = static_cast<int32_t>(GetLengthSamples());
            transfer.Transfer(lengthSamples, "m_Length");
            transfer.Transfer(m_3D, "m_3D");
            if (platform == kAudioClipPlatformLengthAlignedBytes)
                transfer.AlignTo4();
            transfer.Transfer(m_AudioData, "m_AudioData");
            transfer.AlignTo4();
            return;
        }
    }
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_3D, "m_3D");
    transfer.Transfer(m_UseHardware, "m_UseHardware");
    transfer.AlignTo4();
    transfer.Transfer(m_Stream, "m_Stream");
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        m_RefusalLogged = false;  // new data: a refusal of it is news
        m_RegionRefusalLogged = false;
        if (m_Stream == kStreamed)
        {
            // The data of a streamed clip may lie in the streamed resource file.
            CacheStreamReader& reader = transfer.GetReader();
            reader.SetActiveResourceImage(kStreamedResourceImage);
            if (reader.GetActiveResourceImage() != nullptr)
            {
                uint32_t size = 0;
                uint32_t offset = 0;
                reader.ReadValue(size);
                reader.ReadValue(offset);
                StreamedResource record;
                reader.GetStreamedResourceInfo(offset, size, record);
                reader.ClearActiveResourceImage();
                m_StreamSize = record.m_Size;
                m_StreamOffset = record.m_Offset;
                m_ResourcePath = record.m_Source;
                m_AudioData.Clear();
                return;
            }
        }
        m_ResourcePath.clear();
    }
    transfer.Transfer(m_AudioData, "m_AudioData");
    transfer.AlignTo4();
}

ORVEL_INSTANTIATE_TRANSFER(AudioClip);

void AudioClip::AfterRead()
{
    Super::AfterRead();
    LoadSound();
}

void AudioClip::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & 0x2) == 0)
        LoadSound();
}

uint32_t AudioClip::KitMode() const
{
    uint32_t mode = kAudioKitMode3DCustomRolloff | kAudioKitModeMpegSearch | kAudioKitModeSoftware | kAudioKitModeLoopNormal |
                    (m_3D ? kAudioKitMode3D : kAudioKitMode2D);
    if (m_FromDownload || !m_ResourcePath.empty())
        mode |= kAudioKitModeCreateStream;
    else if (m_Stream != kCompressedInMemory && m_Stream != kStreamed)
        mode |= kAudioKitModeOpenMemory;
    else
    {
        static constexpr int kCompressedTypes[] = {2, 10, 12, 13, 17, 20, 21, 22};
        const bool compressedSample = std::find(std::begin(kCompressedTypes), std::end(kCompressedTypes), m_Type) != std::end(kCompressedTypes);
        mode |= compressedSample ? (kAudioKitModeOpenMemory | kAudioKitModeCreateCompressedSample)
                                 : (kAudioKitModeOpenMemory | kAudioKitModeCreateStream);
    }
    if (IsTrackerType(m_Type) || m_Type == kAudioKitSoundTypeMPEG)
        mode |= kAudioKitModeAccurateTime;
    return mode;
}

AudioKitCreateSoundInfo AudioClip::BuildCreateInfo() const
{
    AudioKitCreateSoundInfo info;
    std::memset(&info, 0, sizeof(info));
    info.size = sizeof(AudioKitCreateSoundInfo);
    info.suggestedType = m_Type;
    info.format = m_Format;
    info.length = static_cast<uint32_t>(m_AudioData.Size());
    info.defaultFrequency = m_Frequency;
    info.channels = m_Channels;
    if (!m_ResourcePath.empty())
    {
        info.length = static_cast<uint32_t>(m_StreamSize);
        info.fileOffset = static_cast<uint32_t>(m_StreamOffset);
    }
    info.userData = const_cast<AudioClip*>(this);
    return info;
}

bool AudioClip::ResourceRegionFitsFile()
{
    // Looked at whenever a stream is to read the region, a kept one played
    // again included: the file may have been cut short or replaced by a
    // shorter one since the clip was read. An empty region would make the
    // kit read the whole rest of the file.
    std::error_code error;
    const uint64_t fileSize = std::filesystem::file_size(m_ResourcePath, error);
    const bool fits = !error && m_StreamSize > 0 && m_StreamOffset <= fileSize &&
                      m_StreamSize <= fileSize - m_StreamOffset && m_StreamOffset + m_StreamSize <= 0xFFFFFFFFu;
    if (fits)
    {
        m_RegionRefusalLogged = false;
        return true;
    }
    // Streams opened on the region would read past the file's end or what
    // lies there now: they go, and the clip is silent.
    ReleaseSounds();
    // Said once while the file stays so, not at every play. Last: a script
    // log handler may destroy this clip.
    if (!m_RegionRefusalLogged)
    {
        m_RegionRefusalLogged = true;
        const char* const where = m_StreamSize == 0 ? "is empty; it is not read from its resource file"
                                                    : "lies outside its resource file";
        ErrorStringObject(FormatString("The audio data of '%s' (offset %llu, %llu bytes) %s '%s'.", GetName(),
                                       static_cast<unsigned long long>(m_StreamOffset),
                                       static_cast<unsigned long long>(m_StreamSize), where, m_ResourcePath.c_str()),
                          GetInstanceID());
    }
    return false;
}

AudioKitSound* AudioClip::CreateSound()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return nullptr;
    if (m_FromDownload)
    {
        if (m_Download == nullptr)
            return nullptr;
        std::string url;
        {
            DownloadLock lock(*m_Download);
            // Not ready, tried again at play: a stream needs its first bytes
            // (the kit would block this thread waiting for them), a sample the
            // whole download.
            if (m_StreamingDownload ? m_Download->GetPartialSize() == 0 : !m_Download->IsDone())
                return nullptr;
            url = m_Download->GetUrl() != nullptr ? m_Download->GetUrl() : "";
        }
        AudioKitSound* sound = manager->CreateSoundFromDownload(m_Download, m_3D, m_Type, m_Format, m_Frequency,
                                                                m_Channels, m_StreamingDownload, m_Compressed);
        // A stream whose header has not all come yet is not ready: tried again
        // at the next play, as one with no byte yet.
        if (sound == nullptr && manager->GetKitSystem() != nullptr && manager->GetLastErrorCode() != kAudioKitErrNotReady)
            ErrorStringObject(FormatString("The audio clip could not be made from the download (%s): %s",
                                           AudioUrlForLog(url).c_str(), manager->GetLastErrorText().c_str()),
                              GetInstanceID());
        return sound;
    }
    AudioKitCreateSoundInfo info = BuildCreateInfo();
    const uint32_t mode = KitMode();
    if (!m_ResourcePath.empty())
    {
        if (!ResourceRegionFitsFile())
            return nullptr;
        return NoteKitRefusal(manager->CreateSound(m_ResourcePath.c_str(), &info, mode, m_UseHardware, this));
    }
    if (m_AudioData.Empty())
        return nullptr;
    AudioKitSound* sound =
        NoteKitRefusal(manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.Data()), &info, mode, m_UseHardware, this));
    // A sample is the kit's own copy: the encoded bytes are no longer needed.
    if (sound != nullptr && (mode & kAudioKitModeCreateStream) == 0)
        m_AudioData.Clear();
    return sound;
}

AudioKitSound* AudioClip::NoteKitRefusal(AudioKitSound* sound)
{
    if (sound != nullptr)
    {
        m_RefusalLogged = false;
        return sound;
    }
    // Clip bytes come from files and downloads: bytes the kit refuses are
    // said once, not again at every later try with the same bytes (after-read
    // and awake both load).
    AudioManager* manager = GetAudioManager();
    if (manager != nullptr && manager->GetKitSystem() != nullptr && !m_RefusalLogged)
    {
        m_RefusalLogged = true;
        ErrorStringObject(FormatString("The audio clip '%s' could not be loaded: %s", GetName(), manager->GetLastErrorText().c_str()),
                          GetInstanceID());
    }
    return nullptr;
}

bool AudioClip::LoadSound()
{
    // After-read and awake both load: once a sample has taken the bytes, a
    // second load has nothing to make a sound from and keeps the one there is.
    if (m_Sound != nullptr && !m_FromDownload && m_ResourcePath.empty() && m_AudioData.Empty())
        return true;
    ReleaseSounds();
    AudioKitSound* sound = CreateSound();
    if (sound == nullptr)
        return false;
    // A sample decoded whole from damaged data is what decoded; it plays, and
    // the clip says so once it is set up. A stream says so as it plays.
    bool damaged = false;
    int endedOn = kAudioKitOk;
    if (sound->GetDataDamaged(&damaged, &endedOn) != kAudioKitOk)
        damaged = false;
    m_Sound = sound;
    m_LoadState = kLoaded;
    const uint32_t mode = KitMode();
    const bool stream = (mode & kAudioKitModeCreateStream) != 0;
    if (stream && !m_UseHardware && !(m_FromDownload && m_StreamingDownload))
        m_StreamInstances.push_back(StreamInstance{sound, AudioKitChannel()});
    ReadSoundInfo();
    if (m_UseHardware && stream)
    {
        // Each playback opens its own stream.
        m_Sound->Release();
        m_Sound = nullptr;
    }
    // Last: a script log handler may destroy this clip.
    if (damaged)
        LogDataDamaged(endedOn);
    return true;
}

void AudioClip::ReadSoundInfo()
{
    if (m_Sound == nullptr)
        return;
    int type = 0, format = 0, channels = 0, bits = 0;
    if (m_Sound->GetFormat(&type, &format, &channels, &bits) == kAudioKitOk)
    {
        if (m_Type == 0)
            m_Type = type;
        if (m_Format == 0)
            m_Format = format;
        m_Channels = channels;
        m_Bits = bits;
    }
    float frequency = 0;
    if (m_Sound->GetDefaults(&frequency, nullptr) == kAudioKitOk)
        m_Frequency = static_cast<int>(frequency);
    uint32_t mode = 0;
    if (m_Sound->GetMode(&mode) == kAudioKitOk)
        m_3D = (mode & kAudioKitMode3D) != 0;
}

void AudioClip::ReleaseSounds()
{
    if (m_StreamInstances.empty())
    {
        if (m_Sound != nullptr)
            m_Sound->Release();
    }
    else
    {
        for (StreamInstance& instance : m_StreamInstances)
        {
            if (!instance.channel.IsNull())
                instance.channel.Stop();
            if (instance.sound != nullptr)
                instance.sound->Release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = nullptr;
}

void AudioClip::ApplyChannelMode(AudioKitChannel channel) const
{
    if (!channel.IsNull())
        channel.SetMode(m_3D ? kAudioKitMode3D : kAudioKitMode2D);
}

AudioKitChannel AudioClip::PlayPaused(AudioKitSound* sound)
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->PlaySound(sound, true) : AudioKitChannel();
}

AudioKitChannel AudioClip::CreateChannel()
{
    AudioKitChannel channel;
    const uint32_t mode = KitMode();
    if ((mode & kAudioKitModeCreateStream) == 0)
        channel = PlayPaused(m_Sound);
    else if (m_FromDownload && m_StreamingDownload)
    {
        // A refusal is logged, and a script log handler may destroy this clip
        // there: nothing of it is touched after one.
        ReleaseSounds();
        AudioKitSound* sound = CreateSound();
        if (sound == nullptr)
            return channel;
        m_Sound = sound;
        channel = PlayPaused(m_Sound);
    }
    else
        channel = CreateStreamChannel();
    if (!channel.IsNull())
        ApplyChannelMode(channel);
    return channel;
}

AudioKitChannel AudioClip::CreateStreamChannel()
{
    if (!m_UseHardware)
        return PlayStreamInstance();
    // As for a streamed download: nothing of the clip is touched after a
    // logged refusal.
    ReleaseSounds();
    AudioKitSound* sound = CreateSound();
    if (sound == nullptr)
        return AudioKitChannel();
    m_Sound = sound;
    return PlayPaused(m_Sound);
}

AudioKitChannel AudioClip::PlayStreamInstance()
{
    // A kept stream reads its region of the resource file again from the
    // start; nothing of the clip is touched after a logged refusal.
    if (!m_ResourcePath.empty() && !m_StreamInstances.empty() && !ResourceRegionFitsFile())
        return AudioKitChannel();
    for (StreamInstance& instance : m_StreamInstances)
    {
        if (ChannelIsBusy(instance.channel))
            continue;
        // The idle stream is played again from its start.
        if (!instance.channel.IsNull())
            instance.channel.Stop();
        instance.channel = PlayPaused(instance.sound);
        if (!instance.channel.IsNull())
            return instance.channel;
    }
    // Every stream is busy: one more decoder, kept only when it got a
    // channel. The kit refuses a play while more important ones hold every
    // channel; a decoder (and its thread) kept per refused play would pile
    // up for as long as the clip lives.
    AudioKitSound* sound = CreateSound();
    if (sound == nullptr)
        return AudioKitChannel();
    AudioKitChannel channel = PlayPaused(sound);
    if (channel.IsNull() && !m_StreamInstances.empty())
    {
        sound->Release();
        return channel;
    }
    m_StreamInstances.push_back(StreamInstance{sound, channel});
    if (m_Sound == nullptr)
        m_Sound = sound;
    return channel;
}

bool AudioClip::EnsureSound()
{
    if (!m_FromDownload || m_LoadState == kLoaded)
        return true;
    // Still not loaded when this fails. The refusal is logged, and a script
    // log handler may destroy this clip there: it is not touched afterwards.
    return LoadSound();
}

void AudioClip::Set3D(bool is3D)
{
    m_3D = is3D;
    const uint32_t mode = is3D ? kAudioKitMode3D : kAudioKitMode2D;
    if (m_Sound != nullptr)
        m_Sound->SetMode(mode);
    for (StreamInstance& instance : m_StreamInstances)
        if (!instance.channel.IsNull())
            instance.channel.SetMode(mode);
}

float AudioClip::GetLength() const
{
    unsigned int milliseconds = 0;
    if (m_Sound == nullptr || m_Sound->GetLength(&milliseconds, kAudioKitTimeMilliseconds) != kAudioKitOk)
        return 0;
    return static_cast<float>(milliseconds) / 1000.0F;
}

uint32_t AudioClip::GetLengthSamples() const
{
    unsigned int samples = 0;
    if (m_Sound == nullptr || m_Sound->GetLength(&samples, kAudioKitTimePCM) != kAudioKitOk)
        return 0;
    return samples;
}

void AudioClip::ReloadAfterRestart()
{
    // Clips whose data is still reachable load again directly; the others
    // are read again from their file, which loads them.
    if (!m_AudioData.Empty() || m_FromDownload || !m_ResourcePath.empty())
    {
        LoadSound();
        return;
    }
    if (PersistentManager* persistent = PersistentManagerInstance())
        persistent->RereadFromFile(this);
}

bool AudioClip::InitFromDownload(AudioDownload* download, bool streaming, bool compressed, int type)
{
    if (download == nullptr)
        return false;
    std::string url;
    {
        DownloadLock lock(*download);
        url = download->GetUrl() != nullptr ? download->GetUrl() : "";
    }
    // The extension is the path's: a query or fragment may hold dots and
    // slashes of its own ("song.mp3?v=1.2").
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    const std::string lastComponent = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = lastComponent.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : lastComponent.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    if (type == 0)
        type = AudioTypeFromExtension(extension.c_str());
    m_Type = type;
    ORVEL_GUARD_OBJECT(type != kAudioKitSoundTypeUnknown,
                       FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.", AudioUrlForLog(url).c_str()),
                       GetInstanceID(), false);
    ORVEL_GUARD_OBJECT(!(streaming && IsTrackerType(type)),
                       "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.",
                       GetInstanceID(), false);
    ORVEL_GUARD_OBJECT(type != kAudioKitSoundTypeOggVorbis,
                       FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()),
                       GetInstanceID(), false);
    download->AddReference();
    if (m_Download != nullptr)
    {
        m_Download->SetAudioClip(nullptr);
        m_Download->DropReference();
    }
    m_Download = download;
    download->SetAudioClip(this);
    m_FromDownload = true;
    m_StreamingDownload = streaming;
    m_Compressed = compressed;
    // A download that has not finished loads at its first play.
    LoadSound();
    return true;
}

bool AudioClip::InitFromMemory(const uint8_t* bytes, size_t size, bool is3D, bool useHardware, int32_t loadType, int type, int format)
{
    m_FromDownload = false;
    m_Stream = loadType;
    m_3D = is3D;
    m_UseHardware = useHardware;
    m_Type = type;
    m_Format = format;
    m_ResourcePath.clear();
    m_AudioData.Assign(bytes, bytes + size);
    m_RefusalLogged = false;
    return LoadSound();
}

void AudioClip::ReleaseAllSounds()
{
    std::lock_guard<std::recursive_mutex> guard(LiveClipsLock());
    ListHead<AudioClip>& clips = LiveClips();
    for (ListNode<AudioClip>* node = clips.First(); node != nullptr; node = clips.Next(node))
        node->GetOwner()->ReleaseSounds();
}

InstanceID AudioClip::OwnerOfSound(AudioKitSound* sound)
{
    if (sound == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(LiveClipsLock());
    ListHead<AudioClip>& clips = LiveClips();
    for (ListNode<AudioClip>* node = clips.First(); node != nullptr; node = clips.Next(node))
    {
        AudioClip& clip = *node->GetOwner();
        bool owns = clip.m_Sound == sound;
        for (const StreamInstance& instance : clip.m_StreamInstances)
            owns = owns || instance.sound == sound;
        if (owns)
            return clip.GetInstanceID();
    }
    return 0;
}

void AudioClip::NoteResourceFileCutShort(AudioKitSound* sound)
{
    if (auto* clip = dynamic_cast<AudioClip*>(FindLiveObject(OwnerOfSound(sound))))
        clip->LogResourceFileCutShort();
}

void AudioClip::NoteStreamDataDamaged(AudioKitSound* sound, int endedOn)
{
    if (auto* clip = dynamic_cast<AudioClip*>(FindLiveObject(OwnerOfSound(sound))))
        clip->LogDataDamaged(endedOn);
}

void AudioClip::LogDataDamaged(int endedOn)
{
    // Where the bytes came from, so that the damaged file can be found.
    std::string where;
    if (!m_ResourcePath.empty())
        where = FormatString("offset %llu, %llu bytes of '%s'", static_cast<unsigned long long>(m_StreamOffset),
                             static_cast<unsigned long long>(m_StreamSize), m_ResourcePath.c_str());
    else if (m_FromDownload && m_Download != nullptr)
    {
        DownloadLock lock(*m_Download);
        const char* url = m_Download->GetUrl();
        where = FormatString("the download %s", AudioUrlForLog(url != nullptr ? url : "").c_str());
    }
    else
        where = "its data in memory";
    const std::string what = endedOn == kAudioKitOk
                                 ? std::string("the damaged part is skipped")
                                 : FormatString("the clip stops there (%s)", AudioKitResultText(endedOn));
    // Last: a script log handler may destroy this clip.
    ErrorStringObject(
        FormatString("The audio data of '%s' (%s) is damaged: %s.", GetName(), where.c_str(), what.c_str()),
        GetInstanceID());
}

void AudioClip::LogResourceFileCutShort()
{
    // One error while the file stays so: the next play's refusal of the
    // region (ResourceRegionFitsFile) says nothing more. What the stream
    // decoded before plays out; the stream ends there.
    if (m_RegionRefusalLogged || m_ResourcePath.empty())
        return;
    m_RegionRefusalLogged = true;
    std::error_code error;
    const uint64_t fileSize = std::filesystem::file_size(m_ResourcePath, error);
    const std::string holds = error ? std::string("it cannot be measured")
                                    : FormatString("it holds %llu bytes", static_cast<unsigned long long>(fileSize));
    ErrorStringObject(FormatString("The audio data of '%s' (offset %llu, %llu bytes) could not be read whole from its "
                                   "resource file '%s': the file was cut short while the clip played (%s now).",
                                   GetName(), static_cast<unsigned long long>(m_StreamOffset),
                                   static_cast<unsigned long long>(m_StreamSize), m_ResourcePath.c_str(), holds.c_str()),
                      GetInstanceID());
}

void AudioClip::ReloadAllAfterRestart()
{
    // A reload rereads the clip's file under the persistent manager's lock,
    // and a clip loading on another thread takes the live list's lock inside
    // that one: the list is copied out, and each clip still alive reloaded
    // with the list's lock released.
    std::vector<InstanceID> ids;
    {
        std::lock_guard<std::recursive_mutex> guard(LiveClipsLock());
        ListHead<AudioClip>& clips = LiveClips();
        for (ListNode<AudioClip>* node = clips.First(); node != nullptr; node = clips.Next(node))
            ids.push_back(node->GetOwner()->GetInstanceID());
    }
    for (InstanceID id : ids)
        if (auto* clip = dynamic_cast<AudioClip*>(FindLiveObject(id)))
            clip->ReloadAfterRestart();
}
