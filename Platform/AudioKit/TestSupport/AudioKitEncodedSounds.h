#pragma once
// Sounds encoded at test time for the kit's decoders: MP3 through libmp3lame
// (users link lame) and tracker modules (MOD, S3M, XM, IT) written here byte
// by byte. Each module holds one looped 8-bit sample, one pattern of 64 rows
// and one note on its first row; at speed 1 and tempo 125 a row lasts 20 ms,
// so the song lasts kTrackerModuleSeconds.
#include <lame/lame.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace audiokit_test
{
// Interleaved samples in [-1, 1] as a constant-bit-rate MP3 with its LAME tag
// (encoder delay and padding), so that a gapless decoder yields exactly the
// frames given.
inline std::vector<uint8_t> EncodeMp3(const std::vector<float>& samples, int channels, int sampleRate, int kbps = 128)
{
    std::vector<uint8_t> out;
    lame_global_flags* lame = lame_init();
    if (!lame)
        return out;
    lame_set_num_channels(lame, channels);
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 2);
    lame_set_write_id3tag_automatic(lame, 0);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0)
    {
        lame_close(lame);
        return out;
    }
    // The encoder scales its input down (by 0.95) against clipping; the
    // signal is scaled up by as much, so the file holds the level given.
    const float gain = lame_get_scale(lame) > 0 ? 1.0f / lame_get_scale(lame) : 1.0f;
    const int frames = static_cast<int>(samples.size() / size_t(channels));
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        left[size_t(i)] = gain * samples[size_t(i) * size_t(channels)];
        right[size_t(i)] = gain * samples[size_t(i) * size_t(channels) + size_t(channels - 1)];
    }
    std::vector<unsigned char> buffer(size_t(frames) * 5 / 4 + 7200);
    int n = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), frames, buffer.data(), int(buffer.size()));
    if (n > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    n = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    if (n > 0)
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    // The first frame was a placeholder for the tag that tells the length.
    size_t tag = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
    if (tag > 0 && tag <= out.size())
        std::memcpy(out.data(), buffer.data(), tag);
    lame_close(lame);
    return out;
}

constexpr double kTrackerModuleSeconds = 64 * 2.5 / 125.0;
constexpr int kTrackerSampleFrames = 32;

// One cycle of a sine, signed 8-bit.
inline std::vector<int8_t> TrackerSampleCycle()
{
    std::vector<int8_t> cycle(kTrackerSampleFrames);
    for (int i = 0; i < kTrackerSampleFrames; ++i)
        cycle[size_t(i)] = static_cast<int8_t>(std::lround(100.0 * std::sin(2.0 * M_PI * i / kTrackerSampleFrames)));
    return cycle;
}

// A byte image filled at chosen offsets.
struct TrackerImage
{
    std::vector<uint8_t> bytes;
    void Reach(size_t end)
    {
        if (bytes.size() < end)
            bytes.resize(end, 0);
    }
    void Text(size_t at, const char* text)
    {
        Reach(at + std::strlen(text));
        std::memcpy(&bytes[at], text, std::strlen(text));
    }
    void U8(size_t at, uint32_t v)
    {
        Reach(at + 1);
        bytes[at] = static_cast<uint8_t>(v);
    }
    void U16(size_t at, uint32_t v) { U8(at, v & 0xFF), U8(at + 1, v >> 8); }
    void U32(size_t at, uint32_t v) { U16(at, v & 0xFFFF), U16(at + 2, v >> 16); }
    void U16BE(size_t at, uint32_t v) { U8(at, v >> 8), U8(at + 1, v & 0xFF); }
    void Bytes(size_t at, const std::vector<uint8_t>& data)
    {
        Reach(at + data.size());
        std::memcpy(&bytes[at], data.data(), data.size());
    }
};

inline std::vector<uint8_t> TrackerSampleBytes(bool isUnsigned, bool delta)
{
    std::vector<int8_t> cycle = TrackerSampleCycle();
    std::vector<uint8_t> out;
    int8_t previous = 0;
    for (int8_t v : cycle)
    {
        if (delta)
            out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(v) - static_cast<uint8_t>(previous)));
        else
            out.push_back(static_cast<uint8_t>(isUnsigned ? v + 128 : static_cast<uint8_t>(v)));
        previous = v;
    }
    return out;
}

// ProTracker "M.K.": the note row sets speed 1 (effect F01).
inline std::vector<uint8_t> MakeModModule()
{
    TrackerImage m;
    m.Text(0, "kit test mod");
    const size_t sample = 20;
    m.Text(sample, "sine");
    m.U16BE(sample + 22, kTrackerSampleFrames / 2);
    m.U8(sample + 24, 0);
    m.U8(sample + 25, 64);
    m.U16BE(sample + 26, 0);
    m.U16BE(sample + 28, kTrackerSampleFrames / 2);
    for (int s = 1; s < 31; ++s)
        m.U16BE(sample + 30 * size_t(s) + 28, 1);
    m.U8(950, 1);    // song length
    m.U8(951, 127);  // restart byte
    m.Text(1080, "M.K.");
    const size_t pattern = 1084;
    const uint32_t period = 428;
    m.U8(pattern + 0, (1 & 0xF0) | (period >> 8));
    m.U8(pattern + 1, period & 0xFF);
    m.U8(pattern + 2, ((1 & 0x0F) << 4) | 0xF);
    m.U8(pattern + 3, 1);
    m.Reach(pattern + 64 * 4 * 4);
    m.Bytes(pattern + 64 * 4 * 4, TrackerSampleBytes(false, false));
    return m.bytes;
}

inline std::vector<uint8_t> MakeS3mModule()
{
    TrackerImage m;
    m.Text(0, "kit test s3m");
    m.U8(0x1C, 0x1A);
    m.U8(0x1D, 16);
    m.U16(0x20, 2);  // orders
    m.U16(0x22, 1);  // instruments
    m.U16(0x24, 1);  // patterns
    m.U16(0x28, 0x1320);
    m.U16(0x2A, 2);  // unsigned samples
    m.Text(0x2C, "SCRM");
    m.U8(0x30, 64);
    m.U8(0x31, 1);    // speed
    m.U8(0x32, 125);  // tempo
    m.U8(0x33, 0xB0);
    m.U8(0x34, 16);
    for (int c = 0; c < 32; ++c)
        m.U8(0x40 + size_t(c), c == 0 ? 0 : c == 1 ? 8 : 255);
    m.U8(0x60, 0);
    m.U8(0x61, 0xFF);
    const size_t instrument = 0x70, pattern = 0xC0, data = 0x110;
    m.U16(0x62, instrument / 16);
    m.U16(0x64, pattern / 16);
    m.U8(instrument + 0x00, 1);
    m.U8(instrument + 0x0D, (data / 16) >> 16);
    m.U16(instrument + 0x0E, (data / 16) & 0xFFFF);
    m.U32(instrument + 0x10, kTrackerSampleFrames);
    m.U32(instrument + 0x14, 0);
    m.U32(instrument + 0x18, kTrackerSampleFrames);
    m.U8(instrument + 0x1C, 64);
    m.U8(instrument + 0x1F, 1);  // looped
    m.U32(instrument + 0x20, 8363);
    m.Text(instrument + 0x30, "sine");
    m.Text(instrument + 0x4C, "SCRS");
    // Row 0: channel 0 plays C-4 with instrument 1; 63 empty rows.
    m.U16(pattern, 2 + 4 + 63);
    m.U8(pattern + 2, 0x20);
    m.U8(pattern + 3, 0x40);
    m.U8(pattern + 4, 1);
    m.U8(pattern + 5, 0);
    m.Reach(pattern + 2 + 4 + 63);
    m.Bytes(data, TrackerSampleBytes(true, false));
    return m.bytes;
}

inline std::vector<uint8_t> MakeXmModule()
{
    TrackerImage m;
    m.Text(0, "Extended Module: ");
    m.Text(17, "kit test xm");
    m.U8(37, 0x1A);
    m.Text(38, "kit test writer");
    m.U16(58, 0x0104);
    m.U32(60, 276);
    m.U16(64, 1);    // song length
    m.U16(66, 0);    // restart
    m.U16(68, 2);    // channels
    m.U16(70, 1);    // patterns
    m.U16(72, 1);    // instruments
    m.U16(74, 1);    // linear frequencies
    m.U16(76, 1);    // speed
    m.U16(78, 125);  // tempo
    size_t at = 60 + 276;
    // Pattern: row 0 has C-4 with instrument 1 on channel 0, the rest is empty.
    std::vector<uint8_t> rows = {0x83, 49, 1, 0x80};
    for (int r = 1; r < 64; ++r)
        rows.insert(rows.end(), {0x80, 0x80});
    m.U32(at, 9);
    m.U8(at + 4, 0);
    m.U16(at + 5, 64);
    m.U16(at + 7, static_cast<uint32_t>(rows.size()));
    m.Bytes(at + 9, rows);
    at += 9 + rows.size();
    const size_t instrument = at;
    m.U32(instrument, 263);
    m.Text(instrument + 4, "sine");
    m.U8(instrument + 26, 0);
    m.U16(instrument + 27, 1);
    m.U32(instrument + 29, 40);
    m.Reach(instrument + 263);
    const size_t header = instrument + 263;
    m.U32(header + 0, kTrackerSampleFrames);
    m.U32(header + 4, 0);
    m.U32(header + 8, kTrackerSampleFrames);
    m.U8(header + 12, 64);
    m.U8(header + 14, 1);  // forward loop, 8-bit
    m.U8(header + 15, 128);
    m.Text(header + 18, "sine");
    m.Reach(header + 40);
    m.Bytes(header + 40, TrackerSampleBytes(false, true));
    return m.bytes;
}

inline std::vector<uint8_t> MakeItModule()
{
    TrackerImage m;
    m.Text(0, "IMPM");
    m.Text(4, "kit test it");
    m.U16(0x20, 2);  // orders
    m.U16(0x22, 0);  // instruments: sample mode
    m.U16(0x24, 1);  // samples
    m.U16(0x26, 1);  // patterns
    m.U16(0x28, 0x0214);
    m.U16(0x2A, 0x0200);
    m.U16(0x2C, 0x09);  // stereo, linear slides
    m.U8(0x30, 128);
    m.U8(0x31, 48);
    m.U8(0x32, 1);    // speed
    m.U8(0x33, 125);  // tempo
    m.U8(0x34, 128);
    for (int c = 0; c < 64; ++c)
    {
        m.U8(0x40 + size_t(c), c == 0 ? 32 : 32 | 128);
        m.U8(0x80 + size_t(c), 64);
    }
    m.U8(0xC0, 0);
    m.U8(0xC1, 255);
    const size_t sample = 0xD0, pattern = 0x120;
    m.U32(0xC2, sample);
    m.U32(0xC6, pattern);
    m.Text(sample, "IMPS");
    m.U8(sample + 0x11, 64);
    m.U8(sample + 0x12, 0x11);  // sample present, looped
    m.U8(sample + 0x13, 64);
    m.Text(sample + 0x14, "sine");
    m.U8(sample + 0x2E, 1);  // signed
    m.U32(sample + 0x30, kTrackerSampleFrames);
    m.U32(sample + 0x34, 0);
    m.U32(sample + 0x38, kTrackerSampleFrames);
    m.U32(sample + 0x3C, 8363);
    std::vector<uint8_t> rows = {0x81, 0x03, 60, 1, 0};
    rows.resize(rows.size() + 63, 0);
    m.U16(pattern, static_cast<uint32_t>(rows.size()));
    m.U16(pattern + 2, 64);
    m.Bytes(pattern + 8, rows);
    const size_t data = pattern + 8 + rows.size();
    m.U32(sample + 0x48, static_cast<uint32_t>(data));
    m.Bytes(data, TrackerSampleBytes(false, false));
    return m.bytes;
}
}
