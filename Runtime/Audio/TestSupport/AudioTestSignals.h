#pragma once
// Sounds made at test time: sines as 16-bit WAV and as Ogg Vorbis, and the
// RMS of one side of a captured stereo mix. Users link vorbisenc.
#include <vorbis/vorbisenc.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace audio_test
{
constexpr int kRate = 44100;

inline std::vector<float> Sine(double frequency, int frames, double amplitude)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / kRate));
    return samples;
}

inline void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Mono 16-bit PCM in a RIFF/WAVE file.
inline std::vector<uint8_t> MonoWav(const std::vector<float>& samples)
{
    std::vector<uint8_t> out;
    auto tag = [&out](const char* text) { out.insert(out.end(), text, text + 4); };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF");
    PutLittleEndian(out, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, kRate, 4);
    PutLittleEndian(out, kRate * 2, 4);
    PutLittleEndian(out, 2, 2);
    PutLittleEndian(out, 16, 2);
    tag("data");
    PutLittleEndian(out, dataBytes, 4);
    for (float sample : samples)
    {
        const double clamped = std::max(-1.0, std::min(1.0, static_cast<double>(sample)));
        PutLittleEndian(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(clamped * 32767.0))), 2);
    }
    return out;
}

// Mono Ogg Vorbis at quality 0.4; the stream's last granule is the sample count.
inline std::vector<uint8_t> MonoOgg(const std::vector<float>& samples)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kRate, 0.4F) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state state;
    vorbis_block block;
    vorbis_analysis_init(&state, &info);
    vorbis_block_init(&state, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);
    ogg_packet headers[3];
    vorbis_analysis_headerout(&state, &comment, &headers[0], &headers[1], &headers[2]);
    for (ogg_packet& header : headers)
        ogg_stream_packetin(&stream, &header);
    ogg_page page;
    auto append = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&stream, &page))
        append(page);
    size_t written = 0;
    bool ended = false;
    while (!ended)
    {
        const size_t count = std::min<size_t>(4096, samples.size() - written);
        if (count == 0)
            vorbis_analysis_wrote(&state, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&state, static_cast<int>(count));
            std::copy_n(samples.data() + written, count, buffer[0]);
            vorbis_analysis_wrote(&state, static_cast<int>(count));
            written += count;
        }
        while (vorbis_analysis_blockout(&state, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&state, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    append(page);
            }
        }
        ended = count == 0;
    }
    while (ogg_stream_flush(&stream, &page))
        append(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&state);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// RMS of one side (0 left, 1 right) of interleaved stereo frames.
inline double SideRms(const float* stereo, size_t frames, int side)
{
    double sum = 0;
    for (size_t i = 0; i < frames; ++i)
        sum += static_cast<double>(stereo[2 * i + static_cast<size_t>(side)]) * stereo[2 * i + static_cast<size_t>(side)];
    return frames != 0 ? std::sqrt(sum / static_cast<double>(frames)) : 0.0;
}
} // namespace audio_test
