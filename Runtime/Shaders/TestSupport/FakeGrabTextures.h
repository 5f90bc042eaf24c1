#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Shaders/ParsedShader.h"

// Stand-in for the temporary render textures and the grab of the current
// target until the texture code provides them: textures are numbered
// handles, and every acquisition, grab, release and global binding is
// recorded. Installs itself while it lives.
class FakeGrabTextures
{
public:
    FakeGrabTextures()
    {
        s_Current = this;
        Teolin::GrabTextureServices services;
        services.currentTarget = &CurrentTarget;
        services.acquire = &Acquire;
        services.release = &Release;
        services.grab = &Grab;
        services.bindGlobal = &BindGlobal;
        Teolin::SetGrabTextureServices(services);
    }
    ~FakeGrabTextures()
    {
        Teolin::ResetGrabTextures();
        Teolin::SetGrabTextureServices(Teolin::GrabTextureServices());
        s_Current = nullptr;
    }
    FakeGrabTextures(const FakeGrabTextures&) = delete;
    FakeGrabTextures& operator=(const FakeGrabTextures&) = delete;

    struct Binding
    {
        intptr_t texture;
        int32_t property;
    };

    bool hasCamera = true;
    int width = 64, height = 32;
    bool hdr = false;
    // Acquisitions to refuse before the next succeeds.
    int failNextAcquisitions = 0;

    std::vector<intptr_t> acquired;
    std::vector<intptr_t> grabbed;
    std::vector<intptr_t> released;
    std::vector<Binding> bound;

private:
    static bool CurrentTarget(int* w, int* h, bool* isHDR)
    {
        if (!s_Current->hasCamera)
            return false;
        *w = s_Current->width;
        *h = s_Current->height;
        *isHDR = s_Current->hdr;
        return true;
    }
    static void* Acquire(int, int, bool)
    {
        if (s_Current->failNextAcquisitions > 0)
        {
            --s_Current->failNextAcquisitions;
            return nullptr;
        }
        const intptr_t handle = static_cast<intptr_t>(s_Current->acquired.size()) + 1;
        s_Current->acquired.push_back(handle);
        return reinterpret_cast<void*>(handle);
    }
    static void Release(void* texture) { s_Current->released.push_back(reinterpret_cast<intptr_t>(texture)); }
    static void Grab(void* texture) { s_Current->grabbed.push_back(reinterpret_cast<intptr_t>(texture)); }
    static void BindGlobal(void* texture, int32_t property)
    {
        s_Current->bound.push_back({reinterpret_cast<intptr_t>(texture), property});
    }

    static inline FakeGrabTextures* s_Current = nullptr;
};
