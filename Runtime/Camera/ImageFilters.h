#pragma once
#include <vector>

class Behaviour;
class Camera;
class RenderTexture;

// Draws source into destination (null: the back buffer), usually with Blit.
typedef void (*ImageFilterFunction)(Behaviour* behaviour, RenderTexture* source, RenderTexture* destination);

// One "OnRenderImage" of a camera's game object.
struct ImageFilter
{
    Behaviour* behaviour = nullptr;
    ImageFilterFunction renderFunction = nullptr;
    bool transformsToLDR = false;
    bool afterOpaque = false;
};

// A camera's image filters: the chain after the opaque geometry and the
// final chain, with the two intermediate textures the camera draws into
// while filters wait for its image. Filters ping-pong through temporary
// textures; the last one of a chain writes to the chain's destination.
class ImageFilters
{
public:
    explicit ImageFilters(Camera& camera) : m_Camera(camera) {}
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Into its list after the last filter whose behaviour does not come
    // after the new one's on the game object (so filters run in component
    // order).
    void Add(const ImageFilter& filter);
    // Every entry with the same behaviour and function, from both lists.
    void Remove(const ImageFilter& filter);
    bool HasAny() const { return !m_AfterOpaque.empty() || !m_Final.empty(); }
    const std::vector<ImageFilter>& GetAfterOpaque() const { return m_AfterOpaque; }
    const std::vector<ImageFilter>& GetFinal() const { return m_Final; }

    // Acquires the intermediates of one render when filters exist or the
    // camera needs a target; logs once per process when it cannot.
    void Prepare(bool needsTarget, bool hdr, int antiAliasing);
    // One chain: after-opaque or final.
    void Run(RenderTexture* finalTarget, bool needsTarget, bool afterOpaque, bool direct, bool hdr);
    // Gives the intermediates back to the pool.
    void ReleaseIntermediates();

    RenderTexture* GetFirstIntermediate() const { return m_FirstIntermediate; }
    RenderTexture* GetSecondIntermediate() const { return m_SecondIntermediate; }
    // The texture the last chain started from (null: the screen).
    RenderTexture* GetFinalTarget() const { return m_FinalTarget; }
    void SetFinalTarget(RenderTexture* texture) { m_FinalTarget = texture; }

private:
    Camera& m_Camera;
    std::vector<ImageFilter> m_AfterOpaque;
    std::vector<ImageFilter> m_Final;
    RenderTexture* m_FirstIntermediate = nullptr;
    RenderTexture* m_SecondIntermediate = nullptr;
    RenderTexture* m_FinalTarget = nullptr;
};

// What code running inside a filter may ask: whether a filter runs, and its
// source and destination.
bool IsInsideImageFilter();
RenderTexture* GetImageFilterSource();
RenderTexture* GetImageFilterDestination();

// One run of a camera's filters; the render loop calls the after-opaque
// run, the camera's render the final one.
void DoImageFilters(Camera& camera, RenderTexture* targetTexture, bool afterOpaque);
