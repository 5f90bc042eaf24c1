#pragma once
#include <cstddef>
#include <cstdint>

class Texture2D;

// Bounds that the image decoders hold untrusted files to before a texture
// is sized for them.
constexpr int kMaxDecodedImageEdge = 10000;
// Deflate cannot expand its input more than 1032 to 1, so a PNG claiming
// more raw bytes than that is refused.
constexpr uint64_t kMaxDeflateExpansion = 1032;
// Working memory libjpeg may take (progressive files hold every coefficient).
constexpr long kMaxJPEGWorkingMemory = 256L * 1024 * 1024;

// As the public decoders; logged tells whether the failure already logged
// an error (a damaged or refused file), as opposed to bytes of another kind.
bool DecodeJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool& logged);
bool DecodePNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool& logged);
bool LooksLikeJPEG(const uint8_t* data, size_t size);
