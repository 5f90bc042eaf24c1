#pragma once
// The skin the skinning tests share: a mesh of two quads (vertices 0-3 and 4-7)
// whose first quad follows bone 0 and whose second follows bone 1, with
// identity bind poses.
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace skinning_test
{
// Sets the triangles, bone weights and bind poses of a mesh whose eight
// vertices are already set; false when the mesh refused the weights.
inline bool SkinTwoQuadsOnTwoBones(Mesh& mesh)
{
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    mesh.SetTriangles(triangles, 12, 0);
    std::vector<BoneInfluence> skin(8);
    for (int v = 0; v < 8; ++v)
    {
        skin[v].weight[0] = 1.0F;
        skin[v].boneIndex[0] = v < 4 ? 0 : 1;
    }
    const bool weighted = mesh.SetBoneWeights(skin.data(), skin.size());
    const Matrix4x4f poses[2];
    mesh.SetBindposes(poses, 2);
    return weighted;
}
} // namespace skinning_test
