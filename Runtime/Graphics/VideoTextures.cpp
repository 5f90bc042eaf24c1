#include "Runtime/Graphics/VideoTextures.h"
#include <algorithm>
#include <vector>

namespace
{
std::vector<VideoTexture*>& Registered()
{
    static std::vector<VideoTexture*> s_Textures;
    return s_Textures;
}

// A step may unregister textures: it runs over a copy.
template<class F>
void ForEachTexture(F&& action)
{
    const std::vector<VideoTexture*> textures = Registered();
    for (VideoTexture* texture : textures)
        action(*texture);
}
} // namespace

void VideoTextures::Register(VideoTexture& texture)
{
    if (std::find(Registered().begin(), Registered().end(), &texture) == Registered().end())
        Registered().push_back(&texture);
}

void VideoTextures::Unregister(VideoTexture& texture)
{
    auto& textures = Registered();
    textures.erase(std::remove(textures.begin(), textures.end(), &texture), textures.end());
    // The list's memory goes with its last texture (before the engine's allocators do).
    if (textures.empty())
        std::vector<VideoTexture*>().swap(textures);
}

int VideoTextures::Count()
{
    return static_cast<int>(Registered().size());
}

void VideoTextures::PauseAll()
{
    ForEachTexture([](VideoTexture& texture) { texture.Pause(); });
}

void VideoTextures::RefreshAll()
{
    ForEachTexture([](VideoTexture& texture) { texture.m_UpdatedThisFrame = false; });
    ForEachTexture([](VideoTexture& texture) {
        if (texture.IsPlaying())
            texture.UpdateFrame();
    });
}

void VideoTextures::StopAll()
{
    ForEachTexture([](VideoTexture& texture) {
        texture.Stop();
        texture.ReleaseFrames();
        texture.ReleaseSource();
    });
}
