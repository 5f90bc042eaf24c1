#include "Runtime/Misc/WWWAudioDownload.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/WWW.h"

WWWAudioDownload* WWWAudioDownload::Create(WWW* request)
{
    return request != nullptr ? new WWWAudioDownload(request) : nullptr;
}

WWWAudioDownload::WWWAudioDownload(WWW* request) : m_Request(request)
{
    WWW::AddReference(m_Request);
}

WWWAudioDownload::~WWWAudioDownload()
{
    WWW::DropReference(m_Request);
}

void WWWAudioDownload::Lock()
{
    m_Request->LockPartialData();
}

void WWWAudioDownload::Unlock()
{
    m_Request->UnlockPartialData();
}

const char* WWWAudioDownload::GetUrl() const
{
    return m_Request->RequestUrl();
}

float WWWAudioDownload::GetProgress() const
{
    return m_Request->DownloadFraction();
}

const uint8_t* WWWAudioDownload::GetPartialBytes() const
{
    return m_Request->ReceivedBytesSoFar();
}

size_t WWWAudioDownload::GetPartialSize() const
{
    const int64_t length = m_Request->ReceivedLengthSoFar();
    return length > 0 ? static_cast<size_t>(length) : 0;
}

bool WWWAudioDownload::IsDone() const
{
    return WWW::IsDone(m_Request);
}

void WWWAudioDownload::AddReference()
{
    ++m_References;
}

void WWWAudioDownload::DropReference()
{
    if (--m_References == 0)
        delete this;
}

void InstallAudioPlayerSettingsReader()
{
    AudioManager::SetPlayerSettingsReader([] {
        AudioPlayerSettings settings;
        if (const PlayerSettings* player = PlayerSettings::Get())
        {
            settings.prepareForRecording = player->GetPrepareIOSForRecording();
            settings.overrideMusic = player->GetOverrideIPodMusic();
        }
        return settings;
    });
}
