/*
 * Turns interleaved float samples into a complete Ogg Vorbis file in memory. Samples pass from the
 * analysis state to blocks, from blocks to packets and from packets to pages, whose bytes are
 * appended to the result. Three header packets go in first, and a write of zero samples ends the
 * stream.
 */
#include <vorbis/vorbisenc.h>
#include <cstdlib>
#include "Platform/AudioKit/Tests/AudioKitTestSignals.h"

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels, int sampleRate)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, 0.4f) != 0)
        return out;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // A page only points into memory the stream reuses, so its bytes are copied out before the
    // next page is asked for.
    auto append = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing closes a header page even when it is not full, so that audio starts on a fresh page
    // as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page))
        append(page);

    size_t frames = samples.size() / size_t(channels);
    size_t done = 0;
    bool finished = false;
    while (!finished)
    {
        // For 10000 frames the passes take 4096, 4096 and 1808, then 0, which marks the end. done
        // never passes frames, so the subtraction cannot wrap.
        size_t n = std::min<size_t>(4096, frames - done);
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[(done + f) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                {
                    append(page);
                    if (ogg_page_eos(&page))
                        finished = true;
                }
            }
        }
        if (n == 0)
            finished = true;  // every packet of the end of stream has been paged out
    }
    while (ogg_stream_flush(&stream, &page))
        append(page);
    ogg_stream_clear(&stream);
    // The block rests on the analysis state and that on the info, so they are cleared in the
    // reverse order of their setup.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
