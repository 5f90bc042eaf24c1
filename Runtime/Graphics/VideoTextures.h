#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"

class PixelImage;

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

// The walkers the audio module runs: every frame, while a level loads, at quit.
void RefreshVideoTextures();
void PauseEveryVideoTexture();
void StopEveryVideoTexture();

// What every video texture shares: the video's size and the padded size of
// its GPU copy, an optional CPU pixel buffer with a guard row and column
// (copies of the last row and column, so filtering at the image's edge reads
// defined pixels), and the playing and updated flags.
class BaseVideoTexture : public Texture, public VideoTexture
{
public:
    BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;

    size_t ReportedMemoryBytes() const override
    {
        return static_cast<size_t>(m_PaddedWidth) * static_cast<size_t>(m_PaddedHeight) * 4;
    }
    int GetDimension() const override { return kTexDim2D; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    bool AllowsNonPowerOfTwoUpload() const override { return false; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }

    virtual void SetSize(int width, int height);
    virtual void ReleasePixels();
    virtual uint32_t* GetPixelBuffer() { return m_PixelBuffer; }
    virtual void Update() = 0;
    virtual void Play() { m_Playing = true; }
    void Pause() override { m_Playing = false; }
    void Stop() override { m_Playing = false; }
    bool IsPlaying() const override { return m_Playing; }
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool HasFrameTexture() const { return false; }
    virtual TextureFormat GetPixelFormat() const { return ARGB32; }
    // Only a change to readable is allowed.
    virtual bool CanChangeReadable(bool readable) { return readable; }

    // Copies the image (data size) into the caller's image without filtering.
    bool ExtractImage(PixelImage& destination) const;
    // The per-frame upload of a readable texture's buffer.
    void UploadPixels();

    bool IsUpdated() const { return m_UpdatedThisFrame; }
    bool IsReadable() const { return m_Readable; }
    void SetReadable(bool readable) { m_Readable = readable; }
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }
    int GetBufferWidth() const { return m_BufferWidth; }
    int GetBufferHeight() const { return m_BufferHeight; }

protected:
    void CreateGfxTexture(bool uploadNow);
    void UploadFull(const uint32_t* pixels);
    void SetDataSize(int width, int height)
    {
        m_DataWidth = width;
        m_DataHeight = height;
    }
    void SetPaddedAndBufferSize(int width, int height)
    {
        m_PaddedWidth = m_BufferWidth = width;
        m_PaddedHeight = m_BufferHeight = height;
    }
    // A buffer of its own block (not one guard row into it).
    void AdoptPixelBuffer(uint32_t* pixels)
    {
        m_PixelBuffer = pixels;
        m_PixelBlock = pixels;
    }

private:
    void UpdateFrame() override
    {
        Update();
    }
    void ReleaseFrames() override { UnloadFromGfxDevice(false); }
    void ReleaseSource() override { UploadToGfxDevice(); }

    uint32_t* m_PixelBuffer = nullptr;
    // The allocated block the buffer lies in (a spare row in front of a sized buffer).
    uint32_t* m_PixelBlock = nullptr;
    int m_DataWidth = 16;
    int m_DataHeight = 16;
    int m_PaddedWidth = 16;
    int m_PaddedHeight = 16;
    int m_BufferWidth = 0;
    int m_BufferHeight = 0;
    bool m_Playing = false;
    bool m_Readable = true;
};

extern const char* const kVideoSizeAdditionOverflowMessage;
extern const char* const kVideoSizeMultiplicationOverflowMessage;
