#pragma once
#include <atomic>

// Reference counting of the media objects, as the platform's: a creator
// holds one reference and gives it up with MediaRelease.
class MediaObject
{
public:
    virtual ~MediaObject() = default;
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int References() const { return m_References.load(); }

protected:
    MediaObject() = default;

private:
    std::atomic<int> m_References{1};
};

// Each accepts null.
inline void MediaRetain(MediaObject* object)
{
    if (object != nullptr)
        object->Retain();
}
inline void MediaRelease(MediaObject* object)
{
    if (object != nullptr)
        object->Release();
}
