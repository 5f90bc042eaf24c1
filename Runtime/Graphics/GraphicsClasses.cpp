/*
 * Gathers the graphics classes behind one call, so that start-up code needs neither their headers
 * nor their names. It holds no state and creates no objects; it calls the static
 * RegisterClassCallbacks of one class after another. A class added to this library needs both its
 * include and its line here.
 */
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/Pipeline.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SparseTexture.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"

void RegisterGraphicsClasses()
{
    // MeshRenderer coming before Renderer does no harm, because the callbacks run later in class
    // id order and not in the order of these lines.
    Pipeline::RegisterClassCallbacks();
    MeshRenderer::RegisterClassCallbacks();
    Renderer::RegisterClassCallbacks();
    Texture::RegisterClassCallbacks();
    Texture2D::RegisterClassCallbacks();
    MeshFilter::RegisterClassCallbacks();
    Mesh::RegisterClassCallbacks();
    RenderTexture::RegisterClassCallbacks();
    Cubemap::RegisterClassCallbacks();
    Texture3D::RegisterClassCallbacks();
    SkinnedMeshRenderer::RegisterClassCallbacks();
    SparseTexture::RegisterClassCallbacks();
    SubstanceArchive::RegisterClassCallbacks();
    ProceduralMaterial::RegisterClassCallbacks();
    ProceduralTexture::RegisterClassCallbacks();
    SpriteRenderer::RegisterClassCallbacks();
    Sprite::RegisterClassCallbacks();
}
