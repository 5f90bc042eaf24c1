#pragma once
// The game's generated assets, made here rather than copied: sprite sheets
// of flat-coloured cells (PNG through libpng), a bitmap font page with its
// descriptor (the glyphs of an outline font, through the bitmap font
// writer), and Ogg Vorbis clips of tones (libvorbis' encoder). Every writer
// is deterministic: the same request gives the same bytes on every run.
#include <cstdint>
#include <string>
#include <vector>

// ---- Sprite sheets ------------------------------------------------------------
struct SpriteCellRequest
{
    std::string name;
    // The cell's flat colour, RGBA.
    uint8_t colour[4] = {255, 255, 255, 255};
};

struct SpriteSheetRequest
{
    int32_t cellWidth = 32;
    int32_t cellHeight = 32;
    // Cells per row; the rows follow from the cell count.
    int32_t columns = 4;
    // Transparent pixels around each cell's coloured body, inside the cell.
    int32_t margin = 1;
    // The sheet's sides are rounded up to powers of two (the transparent
    // rest lies right and below), as the ES 2.0 device likes its textures.
    bool powerOfTwo = true;
    std::vector<SpriteCellRequest> cells;
};

// A cell's coloured body in sheet pixels, measured from the sheet's bottom
// left as the engine's sprite rectangles are.
struct SpriteCellRect
{
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct SpriteSheet
{
    int32_t width = 0;
    int32_t height = 0;
    // RGBA, rows from the top as in the file.
    std::vector<uint8_t> pixels;
    std::vector<SpriteCellRect> cells;
    std::vector<uint8_t> png;
};

// False with the reason in `error` for a request without cells, with sides
// below 1 or a margin leaving no body, or too large (over 8192 pixels a side).
bool WriteSpriteSheet(const SpriteSheetRequest& request, SpriteSheet& sheet, std::string& error);

// ---- Bitmap font page ---------------------------------------------------------
struct FontPageRequest
{
    // An outline font; DejaVu Sans from fonts-dejavu by default.
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    int32_t pixelSize = 32;
    // Characters to draw; empty = printable ASCII.
    std::vector<uint32_t> characters;
    int32_t textureWidth = 256;
    // The file name the descriptor's page line names.
    std::string pageFile = "font.png";
};

struct FontPage
{
    // The descriptor's text, as the kit's bitmap font reads it.
    std::string descriptor;
    // The page as PNG (white, coverage as alpha).
    std::vector<uint8_t> png;
    // The glyphs' coverage, one byte a pixel, rows from the top as in the PNG.
    std::vector<uint8_t> coverage;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t charCount = 0;
};

bool WriteFontPage(const FontPageRequest& request, FontPage& page, std::string& error);

// ---- Ogg Vorbis clips ---------------------------------------------------------
struct ToneClipRequest
{
    double seconds = 0.25;
    int32_t sampleRate = 44100;
    // 1 or 2; both channels carry the same tone.
    int32_t channels = 1;
    // A sine sweeping linearly from the start to the end frequency (Hz; the
    // same for a steady tone, 0 and 0 for silence).
    double startFrequency = 440.0;
    double endFrequency = 440.0;
    // Peak amplitude, 0 to 1; the first and last 5 ms fade in and out.
    double amplitude = 0.5;
    // The encoder's variable-bit-rate quality, -0.1 to 1.
    float quality = 0.3F;
    // The Ogg stream's serial number: fixed, so the bytes are too.
    int32_t serialNumber = 0x4f52;
};

// The clip's decoded length is exactly round(seconds x sampleRate) samples
// (the last page's granule position says so). False with the reason for a
// length below one sample or over ten minutes, a rate outside 8000-96000,
// other channel counts, or an encoder refusal.
bool WriteToneClip(const ToneClipRequest& request, std::vector<uint8_t>& ogg, std::string& error);

// ---- Files --------------------------------------------------------------------
// Writes the bytes whole (folders are not made); false with the reason, and
// no file left behind when the bytes did not all go out.
bool WriteAssetFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool WriteAssetFile(const std::string& path, const std::string& text, std::string& error);
