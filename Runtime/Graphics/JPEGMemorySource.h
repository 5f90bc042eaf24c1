#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>

// Points a decompressor at a buffer in memory. Reading past its end issues
// the premature-end warning and feeds an end-of-image marker, so a cut file
// decodes as far as its data reaches. The source record comes from the
// library's permanent pool and is reused when the decompressor has one.
void SetJPEGMemorySource(j_decompress_ptr decompressor, const uint8_t* data, size_t size);
