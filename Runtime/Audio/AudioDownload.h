#pragma once
#include <cstddef>
#include <cstdint>

class AudioClip;

// A web download as the audio code reads it. The module that performs
// downloads (it sits above the audio module) hands clips an object of this
// interface; the kit's stream and loader threads read it through the four
// download file callbacks, holding the lock around each access.
class AudioDownload
{
public:
    virtual ~AudioDownload() = default;

    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The requested URL (may carry user-info and a query).
    virtual const char* GetUrl() const = 0;
    // 0..1; 0 also while the total size is unknown.
    virtual float GetProgress() const = 0;
    // The bytes received so far (all of them once done).
    virtual const uint8_t* GetPartialBytes() const = 0;
    virtual size_t GetPartialSize() const = 0;
    virtual bool IsDone() const = 0;
    // The last reference gone destroys the download.
    virtual void AddReference() = 0;
    virtual void DropReference() = 0;
    // The clip made from the download (cleared by the clip's destructor).
    virtual void SetAudioClip(AudioClip* clip) = 0;
    virtual AudioClip* GetAudioClip() const = 0;
};

// The kit's file callbacks over a download: the "file name" is the download.
// All answer 37 (invalid parameter) without one.
//   Open: 54 (not ready) before any byte; the file size is the expected
//     total, all the bytes once done, and while the total is unknown
//     (progress 0) the largest size there is: the data is read on as it comes
//     and ends with the download.
//   Read: 54 when nothing is there at the position yet; a short read answers
//     0 with what there is while the download runs, 22 (end of data) once it
//     is done.
//   Seek: 20 beyond the bytes so far or the file size.
int DownloadFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
int DownloadFileClose(void* handle, void* userData);
int DownloadFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData);
int DownloadFileSeek(void* handle, unsigned int position, void* userData);
