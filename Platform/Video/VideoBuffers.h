#pragma once
// Pixel buffers and the sample buffers that carry them: decoded video
// frames, camera frames and the buffers behind texture-cache textures.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Platform/Video/MediaObject.h"
#include "Platform/Video/MediaTime.h"

// 32-bit BGRA ('B', 'G', 'R', 'A').
constexpr uint32_t kCVPixelFormatType_32BGRA = 1111970369U;

class CVPixelBuffer : public MediaObject
{
public:
    // Null for an empty or oversized buffer (a side past 16384 pixels, a row
    // past 65536 bytes). Rows may be longer than their pixels (bytesPerRow 0:
    // tightly packed); the bytes start zeroed.
    static CVPixelBuffer* Create(int32_t width, int32_t height, uint32_t pixelFormat, int32_t bytesPerRow = 0,
                                 std::map<std::string, bool> attributes = {});

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    int32_t BytesPerRow() const { return m_BytesPerRow; }
    uint32_t PixelFormat() const { return m_PixelFormat; }
    // The attributes it was created with (compatibility keys, whether it
    // has a shareable surface).
    const std::map<std::string, bool>& Attributes() const { return m_Attributes; }
    uint8_t* BaseAddress() { return m_Bytes.data(); }
    const uint8_t* BaseAddress() const { return m_Bytes.data(); }

    // Reads are bracketed by a lock; the counts are kept for inspection.
    void LockBaseAddress() { ++m_Locks; }
    void UnlockBaseAddress() { ++m_Unlocks; }
    int Locks() const { return m_Locks; }
    int Unlocks() const { return m_Unlocks; }

private:
    CVPixelBuffer() = default;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_BytesPerRow = 0;
    uint32_t m_PixelFormat = 0;
    std::map<std::string, bool> m_Attributes;
    std::vector<uint8_t> m_Bytes;
    int m_Locks = 0;
    int m_Unlocks = 0;
};

// One frame: its image and presentation time (holds the image).
class CMSampleBuffer : public MediaObject
{
public:
    static CMSampleBuffer* Create(CVPixelBuffer* image, CMTime presentationTime);
    CVPixelBuffer* ImageBuffer() const { return m_Image; }
    CMTime PresentationTime() const { return m_Time; }

private:
    CMSampleBuffer(CVPixelBuffer* image, CMTime time) : m_Image(image), m_Time(time) {}
    ~CMSampleBuffer() override { MediaRelease(m_Image); }
    CVPixelBuffer* m_Image;
    CMTime m_Time;
};

// A synthetic frame the stand-in devices deliver: pixel (x, y) of frame n
// is B = x + n, G = y + n, R = n (each modulo 256), A = 255, so a reader can
// tell frames and rows apart; rows padded by `padding` bytes of 0xEE.
CVPixelBuffer* MakeSyntheticFrame(int32_t width, int32_t height, int32_t frameNumber, int32_t padding);
