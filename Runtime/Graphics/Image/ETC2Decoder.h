#pragma once
#include <cstddef>
#include <cstdint>

// Software decoders of the ETC2 formats (Khronos ETC2/EAC, as in OpenGL ES
// 3.0) into RGBA32 pixels, for devices that cannot sample them and for
// reading texture pixels back on the processor.
//
// The input is width x height pixels in rows of 4 x 4 blocks; the output is
// outputWidth x outputHeight RGBA32 pixels (row stride outputWidth x 4, sized
// by the caller). Block row k fills output rows 4k .. 4k + 3; pixels past the
// output's edges are dropped. Decoding stops at the first block that does not
// lie wholly within inputLength bytes: the output keeps what it had there.
void DecompressETC2RGB(uint8_t* output, const uint8_t* input, size_t inputLength, int width, int height,
                       int outputWidth, int outputHeight);
// ETC2 RGB with punch-through (1-bit) alpha.
void DecompressETC2RGBA1(uint8_t* output, const uint8_t* input, size_t inputLength, int width, int height,
                         int outputWidth, int outputHeight);
// ETC2 RGBA: each 16-byte block is an EAC alpha block followed by a colour block.
void DecompressETC2RGBA8(uint8_t* output, const uint8_t* input, size_t inputLength, int width, int height,
                         int outputWidth, int outputHeight);

// Decodes one 64-bit colour block (byte 0 of the block in bits 56-63) into
// 16 RGB triples and 16 alphas, row-major within the block. With punchThrough
// the differential bit is the opaque bit.
void DecodeETC2Block(uint64_t block, uint8_t rgb[16 * 3], uint8_t alpha[16], bool punchThrough);
// Decodes one 64-bit EAC alpha block into 16 alphas, row-major within the block.
void DecodeEACAlphaBlock(uint64_t block, uint8_t alpha[16]);
