/*
 * Forwards the upload request to a single installed function; installing another replaces the
 * previous one.
 */
#include "Runtime/Graphics/TextureUpload.h"

namespace
{
PendingTextureUploader s_Uploader = nullptr;
} // namespace

void UploadPendingTextures()
{
    if (s_Uploader != nullptr)
        s_Uploader();
}

void SetPendingTextureUploader(PendingTextureUploader uploader)
{
    s_Uploader = uploader;
}
