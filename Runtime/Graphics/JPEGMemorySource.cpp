/*
 * Feeds libjpeg from one buffer that is handed over whole. SetJPEGMemorySource installs the
 * callbacks and stores the caller's pointer without copying, so the buffer must stay alive until
 * decoding ends. When the data runs out, by reading or by skipping, JPEGMemoryFillInput supplies a
 * two-byte end marker in its place.
 */
#include "Runtime/Graphics/JPEGMemorySource.h"
#include <jerror.h>

namespace
{
struct JPEGMemorySourceRecord
{
    // Must be the first member, because src is cast to the whole record.
    jpeg_source_mgr manager;
    JOCTET endOfImage[2];
};

void InitSource(j_decompress_ptr)
{
}

void TermSource(j_decompress_ptr)
{
}

boolean JPEGMemoryFillInput(j_decompress_ptr decompressor)
{
    JPEGMemorySourceRecord* source = reinterpret_cast<JPEGMemorySourceRecord*>(decompressor->src);
    // The level -1 passed below makes this a warning, not an error, so decoding goes on.
    decompressor->err->msg_code = JWRN_JPEG_EOF;
    (*decompressor->err->emit_message)(reinterpret_cast<j_common_ptr>(decompressor), -1);
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->manager.next_input_byte = source->endOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void JPEGMemorySkipInput(j_decompress_ptr decompressor, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = decompressor->src;
    const size_t skip = static_cast<size_t>(count);
    // With 10 bytes left, skipping 10 empties the buffer and the next read refills it; skipping 12
    // ends the data at once.
    if (skip > source->bytes_in_buffer)
    {
        // Skipping past the end: the data ends here, with the end-of-image marker.
        JPEGMemoryFillInput(decompressor);
        return;
    }
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
}
} // namespace

void SetJPEGMemorySource(j_decompress_ptr decompressor, const uint8_t* data, size_t size)
{
    if (decompressor->src == nullptr)
    {
        decompressor->src = static_cast<jpeg_source_mgr*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(JPEGMemorySourceRecord)));
    }
    jpeg_source_mgr* source = decompressor->src;
    source->init_source = &InitSource;
    source->fill_input_buffer = &JPEGMemoryFillInput;
    source->skip_input_data = &JPEGMemorySkipInput;
    source->resync_to_restart = &jpeg_resync_to_restart;
    source->term_source = &TermSource;
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
}
