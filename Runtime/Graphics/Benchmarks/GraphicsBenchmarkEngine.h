#pragma once
// The engine the graphics benchmarks run in, started once per process
// whichever benchmark runs first: the object world with the mesh, texture
// (2D), render-texture and mesh renderer classes over the null device.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"

inline void StartGraphicsBenchmarkEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RuntimeInitialize();
    RegisterBaseObjectClasses();
    Mesh::RegisterClassCallbacks();
    MeshFilter::RegisterClassCallbacks();
    MeshRenderer::RegisterClassCallbacks();
    Texture::RegisterClassCallbacks();
    Texture2D::RegisterClassCallbacks();
    RenderTexture::RegisterClassCallbacks();
    Sprite::RegisterClassCallbacks();
    SpriteRenderer::RegisterClassCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
}
