#include "Runtime/Graphics/Mesh/BaseRenderer.h"

BaseRenderer::BaseRenderer(uint8_t rendererType) : m_RendererType(rendererType)
{
}

BaseRenderer::~BaseRenderer() = default;

void BaseRenderer::RefreshTransformAndBounds()
{
    TransformInfo& info = m_TransformInfo;
    info.worldMatrix = ComputeWorldMatrix();
    float scale = 1.0F;
    info.transformType = static_cast<int32_t>(ClassifyMatrixScale(info.worldMatrix, scale, 1e-5F));
    info.invScale = scale != 0.0F ? 1.0F / scale : 1.0F;
    info.worldAABB = TransformAABBByMatrix(info.localAABB, info.worldMatrix);
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void BaseRenderer::GetWorldBounds(AABB& out)
{
    if (IsTransformOrBoundsDirty())
        RefreshTransformAndBounds();
    out = m_TransformInfo.worldAABB;
}
