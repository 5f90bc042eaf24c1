#pragma once
// A sprite's own quad: an engine mesh of its own, shown by a MeshFilter and
// a MeshRenderer on the sprite's object. It copies whole arrays into the
// mesh. Owned by its sprite; it owns the engine mesh it creates.
#include <cstdint>
#include "TouchUI/Sprites/ISpriteQuad.h"
#include "TouchUI/Sprites/SpriteGeometry.h"

namespace OrvelEngine
{
class Mesh;
class MeshFilter;
class Renderer;
} // namespace OrvelEngine

class OwnSpriteQuad : public ISpriteQuad
{
public:
    SpriteRoot* get_sprite() override { return sprite; }
    void set_sprite(SpriteRoot* s) override;
    OrvelEngine::Texture* get_texture() override { return texture; }
    OrvelEngine::Material* get_material() override;
    void set_material(OrvelEngine::Material* material);
    OrvelEngine::Vector3* get_vertices() override { return vertices; }
    OrvelEngine::Vector2* get_uvs() override { return uvs; }
    OrvelEngine::Vector2* get_uvs2() override { return uvs2; }
    bool get_useUV2() override { return useUV2; }
    void set_useUV2(bool use) override { useUV2 = use; }
    OrvelEngine::Mesh* get_mesh();
    void set_mesh(OrvelEngine::Mesh* m) { mesh = m; }
    void CreateMesh();
    void Init() override;
    void PushVertices() override;
    void PushUVs() override;
    void PushColors(OrvelEngine::Color c) override;
    void Hide(bool h) override;
    bool IsHidden() override;
    void SetWindingOrder(WindingOrder w);
    void KeepMeshAcrossLoads();

    SpriteRoot* sprite = nullptr;
    OrvelEngine::MeshFilter* meshFilter = nullptr;
    OrvelEngine::Renderer* meshRenderer = nullptr;
    OrvelEngine::Mesh* mesh = nullptr;
    OrvelEngine::Texture* texture = nullptr;
    OrvelEngine::Vector3 vertices[4] = {};
    OrvelEngine::Color colors[4] = {};
    OrvelEngine::Vector2 uvs[4] = {};
    OrvelEngine::Vector2 uvs2[4] = {};
    int32_t triangles[6] = {};
    bool useUV2 = false;
};
