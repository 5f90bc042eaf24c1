#pragma once

// Uploads to the graphics device, on the main thread, the textures whose
// pixel data was prepared off the main thread and queued; textures without
// pixel data are skipped. The texture subsystem installs the uploader that
// does the work; with none installed nothing is queued and the call does
// nothing.
void UploadPendingTextures();

typedef void (*PendingTextureUploader)();
// Null removes the uploader.
void SetPendingTextureUploader(PendingTextureUploader uploader);
