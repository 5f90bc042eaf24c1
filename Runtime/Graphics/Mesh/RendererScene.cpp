/*
 * Keeps one shared scene pointer, which is handed out but never deleted here.
 */
#include "Runtime/Graphics/Mesh/RendererScene.h"

namespace
{
RendererScene* s_RendererScene = nullptr;
} // namespace

void SetRendererScene(RendererScene* scene)
{
    s_RendererScene = scene;
}

RendererScene* GetRendererScene()
{
    return s_RendererScene;
}
