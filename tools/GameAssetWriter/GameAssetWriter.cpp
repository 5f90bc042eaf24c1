/*
 * Builds small game assets from plain requests: a sheet of solid-coloured cells, a font page and a
 * swept tone. Pictures go through one PNG encoder and the tone through the Vorbis encoder, all
 * into memory, and WriteAssetFile puts finished bytes on disk as a separate step. Each builder
 * clears its output first, and failures return false with a message in error. Nothing is kept
 * between calls.
 */
#include "tools/GameAssetWriter/GameAssetWriter.h"
#include <png.h>
#include <vorbis/vorbisenc.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include "TouchUI/BitmapFontWriter/BitmapFontWriter.h"

namespace
{
// Checked before rounding to a power of two. As 8192 is a power of two itself, rounding cannot
// pass it: 5000 becomes 8192.
constexpr int32_t kMaximumSheetSide = 8192;
constexpr double kMaximumClipSeconds = 600.0;
constexpr double kFadeSeconds = 0.005;
constexpr double kTwoPi = 6.283185307179586;
// Samples handed to the encoder at a time.
constexpr int32_t kEncodeBlock = 1024;

// Smallest power of two not below the value: 300 gives 512, 512 stays 512, and 1 or less gives 1.
// The sheet limit keeps the doubling far from overflow.
int32_t RoundUpToPowerOfTwo(int32_t value)
{
    int32_t power = 1;
    while (power < value)
        power *= 2;
    return power;
}

// Called by libpng for each piece of output. The io pointer is the vector that EncodePNG hands to
// png_set_write_fn.
void AppendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto* buffer = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    buffer->insert(buffer->end(), data, data + length);
}
// Memory needs no flushing, but a null callback would make libpng fall back to its default, which
// treats the io pointer as a FILE.
void FlushNothing(png_structp) {}

// Rows from the top; `channels` 4 (RGBA) or 2 (grey and alpha). libpng
// writes no time or other varying chunk unless asked, so equal pixels give
// equal files.
bool EncodePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, std::vector<uint8_t>& out,
               std::string& error)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        error = "libpng could not start a write";
        return false;
    }
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. png and info
    // are not changed after this point, so they are still valid to destroy. The output counts only
    // when the function returns true.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed to encode the image";
        return false;
    }
    png_set_write_fn(png, &out, &AppendToBuffer, &FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int32_t row = 0; row < height; ++row)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(row) * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The tone's sample at index i of `count`: the sweep's phase is the
// integral of its frequency, so the pitch glides without jumps.
double ToneSample(const ToneClipRequest& request, int64_t i, int64_t count)
{
    const double t = static_cast<double>(i) / request.sampleRate;
    const double duration = static_cast<double>(count) / request.sampleRate;
    // Frequency gained per second: 440 to 880 Hz over 0.5 s gives 880. At t = 0.25 the phase below
    // is 440 * 0.25 + 0.5 * 880 * 0.0625 = 137.5 turns.
    const double slope = duration > 0.0 ? (request.endFrequency - request.startFrequency) / duration : 0.0;
    const double phase = kTwoPi * (request.startFrequency * t + 0.5 * slope * t * t);
    double gain = request.amplitude;
    const double fromEnd = duration - t;
    // Ramps up from silence so the clip starts without a click. At 48000 Hz the fade spans 240
    // samples, so sample 120 has half the gain. In clips under 10 ms both fades overlap and
    // multiply.
    if (t < kFadeSeconds)
        gain *= t / kFadeSeconds;
    if (fromEnd < kFadeSeconds)
        gain *= std::max(0.0, fromEnd / kFadeSeconds);
    return gain * std::sin(phase);
}

// Copies at once, because the page points into memory owned by the ogg stream, which later calls
// on it may reuse.
void AppendPage(const ogg_page& page, std::vector<uint8_t>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

bool WriteSpriteSheet(const SpriteSheetRequest& request, SpriteSheet& sheet, std::string& error)
{
    sheet = SpriteSheet();
    if (request.cells.empty())
    {
        error = "a sprite sheet needs at least one cell";
        return false;
    }
    // The margin is taken from both sides, so a 16 x 16 cell accepts a margin of 7 (a body of 2
    // pixels) and refuses 8.
    if (request.cellWidth < 1 || request.cellHeight < 1 || request.columns < 1 || request.margin < 0 ||
        2 * request.margin >= std::min(request.cellWidth, request.cellHeight))
    {
        error = "the sprite sheet's cells must be at least 1 x 1 pixels with a body inside their margin";
        return false;
    }
    // No more columns than cells, so 3 cells in 8 columns make a sheet 3 wide. Rows round up: 10
    // cells in 4 columns give (10 + 3) / 4 = 3. The 64-bit sizes keep the products from
    // overflowing before the limit check.
    const int64_t columns = std::min<int64_t>(request.columns, static_cast<int64_t>(request.cells.size()));
    const int64_t rows = (static_cast<int64_t>(request.cells.size()) + columns - 1) / columns;
    const int64_t usedWidth = columns * request.cellWidth;
    const int64_t usedHeight = rows * request.cellHeight;
    if (usedWidth > kMaximumSheetSide || usedHeight > kMaximumSheetSide)
    {
        error = "the sprite sheet would be larger than " + std::to_string(kMaximumSheetSide) + " pixels a side";
        return false;
    }
    sheet.width = static_cast<int32_t>(usedWidth);
    sheet.height = static_cast<int32_t>(usedHeight);
    if (request.powerOfTwo)
    {
        sheet.width = RoundUpToPowerOfTwo(sheet.width);
        sheet.height = RoundUpToPowerOfTwo(sheet.height);
    }
    // Zero makes margins, unused cells and power-of-two padding fully transparent. The padding
    // lies to the right and below, so cell positions do not move.
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4, 0);
    const int32_t bodyWidth = request.cellWidth - 2 * request.margin;
    const int32_t bodyHeight = request.cellHeight - 2 * request.margin;
    for (size_t index = 0; index < request.cells.size(); ++index)
    {
        const SpriteCellRequest& cell = request.cells[index];
        // With 4 columns of 32 x 32 cells and a margin of 2, index 5 is in column 1, row 1, so
        // left and top are both 34.
        const int32_t left = static_cast<int32_t>(static_cast<int64_t>(index) % columns) * request.cellWidth + request.margin;
        const int32_t top = static_cast<int32_t>(static_cast<int64_t>(index) / columns) * request.cellHeight + request.margin;
        for (int32_t y = top; y < top + bodyHeight; ++y)
            for (int32_t x = left; x < left + bodyWidth; ++x)
                std::memcpy(&sheet.pixels[(static_cast<size_t>(y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x)) * 4],
                            cell.colour, 4);
        SpriteCellRect rect;
        rect.name = cell.name;
        rect.x = left;
        // Pixels are stored from the top but the rectangle counts y from the bottom, using the
        // padded height: 64 - (34 + 28) = 2.
        rect.y = sheet.height - (top + bodyHeight);
        rect.width = bodyWidth;
        rect.height = bodyHeight;
        sheet.cells.push_back(rect);
    }
    return EncodePNG(sheet.pixels.data(), sheet.width, sheet.height, 4, sheet.png, error);
}

bool WriteFontPage(const FontPageRequest& request, FontPage& page, std::string& error)
{
    page = FontPage();
    BitmapFontRequest font;
    font.fontPath = request.fontPath;
    font.pixelSize = request.pixelSize;
    font.characters = request.characters;
    font.textureWidth = request.textureWidth;
    font.pageFile = request.pageFile;
    BitmapFontOutput output;
    if (!WriteBitmapFont(font, output, error))
        return false;
    // The page as white with the glyphs' coverage as alpha, as the atlas
    // writer saves it, but kept in memory.
    std::vector<uint8_t> greyAlpha(output.atlas.size() * 2);
    for (size_t i = 0; i < output.atlas.size(); ++i)
    {
        greyAlpha[2 * i] = 255;
        greyAlpha[2 * i + 1] = output.atlas[i];
    }
    // Reads two bytes per pixel, so the atlas must hold exactly one coverage byte for each pixel
    // of the texture size. The other page fields are filled only after this succeeds.
    if (!EncodePNG(greyAlpha.data(), output.textureWidth, output.textureHeight, 2, page.png, error))
        return false;
    page.descriptor = output.descriptor;
    page.coverage = output.atlas;
    page.textureWidth = output.textureWidth;
    page.textureHeight = output.textureHeight;
    page.charCount = output.charCount;
    return true;
}

bool WriteToneClip(const ToneClipRequest& request, std::vector<uint8_t>& ogg, std::string& error)
{
    ogg.clear();
    if (request.sampleRate < 8000 || request.sampleRate > 96000 || (request.channels != 1 && request.channels != 2))
    {
        error = "a tone clip needs a rate of 8000-96000 Hz and one or two channels";
        return false;
    }
    // Written as a negated comparison so that NaN is refused too.
    if (!(request.seconds > 0.0) || request.seconds > kMaximumClipSeconds)
    {
        error = "a tone clip lasts more than 0 and at most " + std::to_string(static_cast<int>(kMaximumClipSeconds)) + " seconds";
        return false;
    }
    // Rounds to the nearest sample, so a very short clip can come to 0: 0.00001 s at 8000 Hz is
    // 0.08.
    const int64_t count = std::llround(request.seconds * request.sampleRate);
    if (count < 1)
    {
        error = "a tone clip needs at least one sample";
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, request.channels, request.sampleRate, request.quality) != 0)
    {
        vorbis_info_clear(&info);
        error = "the Vorbis encoder refused the clip's settings";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    // Each state builds on the one before it: info, then dsp, then block. The clean-up at the end
    // therefore goes in reverse, with info last.
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, request.serialNumber);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // The headers end on a page of their own, as decoders expect.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(page, ogg);

    int64_t written = 0;
    bool ended = false;
    while (!ended)
    {
        // 2500 samples go in as 1024, 1024 and 452. The next round takes 0, which signals the end
        // to the encoder.
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(kEncodeBlock, count - written));
        if (take > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, take);
            for (int32_t i = 0; i < take; ++i)
            {
                // The index counts from the start of the clip, not of the block, so phase and
                // fades run on across blocks. Stereo gets the same sample in both channels.
                const float sample = static_cast<float>(ToneSample(request, written + i, count));
                for (int32_t channel = 0; channel < request.channels; ++channel)
                    buffer[channel][i] = sample;
            }
            vorbis_analysis_wrote(&dsp, take);
            written += take;
        }
        else
            vorbis_analysis_wrote(&dsp, 0); // the end of the stream
        // The encoder gives out a block once it has buffered enough, so a round may yield none or
        // several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // With no packet passed here, the result goes through the bitrate calls below, which
            // hand the packets out.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    AppendPage(page, ogg);
                    if (ogg_page_eos(&page) != 0)
                        ended = true;
                }
            }
        }
        // If no page carried the end mark after the final round, what is left is flushed and the
        // loop is ended here, as it would otherwise go on with empty rounds.
        if (take == 0 && !ended)
        {
            while (ogg_stream_flush(&stream, &page) != 0)
                AppendPage(page, ogg);
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

bool WriteAssetFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot write \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // An empty vector counts as written and leaves an empty file. fclose is tested first so the
    // file is closed even after a short write, and because buffered data may fail only then.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
    {
        error = "writing \"" + path + "\" failed";
        // A cut-off asset under its final name would pass for a whole one.
        // Only a regular file goes: a device path is not ours to delete.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored))
            std::filesystem::remove(path, ignored);
        return false;
    }
    return true;
}

bool WriteAssetFile(const std::string& path, const std::string& text, std::string& error)
{
    // The bytes are copied unchanged, and the file is opened in binary mode, so line ends stay as
    // they are in the text.
    return WriteAssetFile(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}
