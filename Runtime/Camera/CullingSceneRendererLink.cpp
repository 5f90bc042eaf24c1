/*
 * Passes renderers' requests on to the culling scene and runs the per-frame renderer update. The
 * handle returned on adding names the renderer's node in later calls. Methods that write into a
 * node directly check the handle first; the others hand it to the scene as it comes.
 */
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/RendererHooks.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

bool CullingSceneRendererLink::IsValid(int32_t handle) const
{
    // A refused add yields -1, and the scene's node accessors index their arrays without a range
    // check, so the direct writers ask here first.
    return handle >= 0 && handle < m_Scene.GetNodeCount();
}

int32_t CullingSceneRendererLink::AddRenderer(BaseRenderer* renderer)
{
    return m_Scene.AddRenderer(renderer);
}

void CullingSceneRendererLink::RemoveRenderer(int32_t handle)
{
    m_Scene.RemoveRenderer(handle);
}

void CullingSceneRendererLink::MarkNodeDirty(int32_t handle)
{
    m_Scene.MarkBoundsDirty(handle);
}

void CullingSceneRendererLink::UpdateNode(int32_t handle, const AABB& worldBounds, int layer, bool wantsWillRenderObject,
                                          uint32_t lodGroupIndex, uint32_t lodMask)
{
    if (!IsValid(handle))
        return;
    m_Scene.SetBounds(handle, worldBounds);
    SceneNode& node = m_Scene.GetNodeForWrite(handle);
    // Fresh bounds were just stored, so an earlier request to recompute them is settled.
    node.needsBoundsUpdate = 0;
    node.wantsWillRenderObject = wantsWillRenderObject ? 1 : 0;
    node.layer = static_cast<uint32_t>(layer);
    node.lodGroupIndex = lodGroupIndex;
    node.lodMask = lodMask;
}

void CullingSceneRendererLink::SetNodeLayer(int32_t handle, int layer)
{
    if (IsValid(handle))
        m_Scene.GetNodeForWrite(handle).layer = static_cast<uint32_t>(layer);
}

void CullingSceneRendererLink::SetNodeWillRenderObject(int32_t handle, bool wants)
{
    if (IsValid(handle))
        m_Scene.GetNodeForWrite(handle).wantsWillRenderObject = wants ? 1 : 0;
}

void UpdateAllRenderers()
{
    if (void (*before)() = GetRendererHooks().beforeRendererUpdate)
        before();
    Renderer::UpdateQueuedRenderers();
}
