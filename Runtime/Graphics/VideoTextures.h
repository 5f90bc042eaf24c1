#pragma once

// A texture fed by a video or camera source (movie and camera textures).
class VideoTexture
{
public:
    virtual ~VideoTexture() = default;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // Called for playing textures once a frame.
    virtual void UpdateFrame() = 0;
    virtual bool IsPlaying() const = 0;
    // The two clean-up steps after a stop.
    virtual void ReleaseFrames() = 0;
    virtual void ReleaseSource() = 0;
    bool m_UpdatedThisFrame = false;
};

// The registry of live video textures, which the audio module drives with
// the player. Empty until video textures exist. Main thread only.
class VideoTextures
{
public:
    static void Register(VideoTexture& texture);
    static void Unregister(VideoTexture& texture);
    static int Count();
    // Each registered texture's Pause.
    static void PauseAll();
    // Clears every updated flag, then updates the playing textures.
    static void RefreshAll();
    // Stop, then its two clean-up steps, for every registered texture.
    static void StopAll();
};
