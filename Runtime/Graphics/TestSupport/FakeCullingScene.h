/*
 * Maps integer handles to nodes holding the state last pushed for each renderer. A renderer enters
 * through AddRenderer, MarkNodeDirty lists its handle once, and UpdateNode stores fresh values and
 * makes it listable again. The scene installed before is saved and put back at destruction, so
 * nested instances must end in reverse order.
 */
#pragma once
// A recording stand-in for the camera module's culling scene, installed as
// the renderers' scene for the lifetime of the object: it records every
// add, removal and dirty mark, keeps each node's last update, and answers -1
// to additions while "iterating".
#include <map>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/RendererScene.h"

class FakeCullingScene : public RendererScene
{
public:
    struct Node
    {
        BaseRenderer* renderer = nullptr;
        AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        int layer = -1;
        bool wantsWillRenderObject = false;
        uint32_t lodGroupIndex = 0;
        uint32_t lodMask = 0;
        // True from MarkNodeDirty until the next UpdateNode; it keeps repeated marks from listing
        // the handle twice.
        bool listedDirty = false;
        int updates = 0;
    };

    FakeCullingScene() : m_Previous(GetRendererScene()) { SetRendererScene(this); }
    ~FakeCullingScene() override { SetRendererScene(m_Previous); }
    FakeCullingScene(const FakeCullingScene&) = delete;
    FakeCullingScene& operator=(const FakeCullingScene&) = delete;

    int32_t AddRenderer(BaseRenderer* renderer) override
    {
        // A refusal uses up no handle and creates no node, so a later retry gets the number this
        // call would have had.
        if (iterating)
        {
            events.push_back("refused");
            return -1;
        }
        // Handles count up from 0 and are not reused after removal, so a stale handle finds no
        // node instead of another renderer's.
        const int32_t handle = m_NextHandle++;
        Node node;
        node.renderer = renderer;
        // Layer and bounds are asked of the renderer right here, so it must be able to answer both
        // before it is added. The other fields keep their defaults until a later call sets them,
        // and updates stays 0.
        node.layer = renderer->GetLayer();
        renderer->GetWorldBounds(node.bounds);
        nodes[handle] = node;
        events.push_back("add " + std::to_string(handle));
        return handle;
    }
    void RemoveRenderer(int32_t handle) override
    {
        events.push_back("remove " + std::to_string(handle));
        nodes.erase(handle);
    }
    void MarkNodeDirty(int32_t handle) override
    {
        auto found = nodes.find(handle);
        if (found == nodes.end() || found->second.listedDirty)
            return;
        found->second.listedDirty = true;
        dirtyHandles.push_back(handle);
    }
    void UpdateNode(int32_t handle, const AABB& worldBounds, int layer, bool wantsWillRenderObject, uint32_t lodGroupIndex,
                    uint32_t lodMask) override
    {
        auto found = nodes.find(handle);
        if (found == nodes.end())
            return;
        Node& node = found->second;
        node.bounds = worldBounds;
        node.layer = layer;
        node.wantsWillRenderObject = wantsWillRenderObject;
        node.lodGroupIndex = lodGroupIndex;
        node.lodMask = lodMask;
        node.listedDirty = false;
        ++node.updates;
    }
    void SetNodeLayer(int32_t handle, int layer) override
    {
        auto found = nodes.find(handle);
        if (found != nodes.end())
            found->second.layer = layer;
    }
    void SetNodeWillRenderObject(int32_t handle, bool wants) override
    {
        auto found = nodes.find(handle);
        if (found != nodes.end())
            found->second.wantsWillRenderObject = wants;
    }

    bool Contains(const BaseRenderer& renderer) const
    {
        for (const auto& entry : nodes)
        {
            if (entry.second.renderer == &renderer)
                return true;
        }
        return false;
    }

    bool iterating = false;
    std::map<int32_t, Node> nodes;
    std::vector<std::string> events;
    // Grows by one for each accepted mark and is not trimmed by UpdateNode or RemoveRenderer:
    // mark, update, mark lists the same handle twice.
    std::vector<int32_t> dirtyHandles;

private:
    RendererScene* m_Previous;
    int32_t m_NextHandle = 0;
};
