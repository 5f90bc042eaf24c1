#pragma once
#include <memory>
#include "Runtime/Core/Math.h"

class Texture2D;

// A node of the placement tree: a leaf (free or used) or a split in two.
struct AtlasNode
{
    std::unique_ptr<AtlasNode> left;
    std::unique_ptr<AtlasNode> right;
    float x = 0.0F;
    float y = 0.0F;
    float width = 0.0F;
    float height = 0.0F;
    bool used = false;
};

// Places several textures side by side in one atlas texture, largest first,
// starting from the smallest power-of-two atlas that can hold their total
// area and growing (or, at the maximum size, shrinking the textures) until
// everything fits. DXT1 and DXT5 textures go over block by block into a
// compressed atlas when all of them allow it; otherwise the pixels go
// through the image blitter into an uncompressed atlas.
class AtlasPacker
{
public:
    // rects receives one rectangle per entry, in atlas texture coordinates
    // (nulls get a zero one; a texture listed twice gets its rectangle
    // twice). With apply the atlas's mip maps are rebuilt and it is uploaded;
    // without, the re-initialisation keeps its previous pixels and device
    // texture. False, with an error logged and the atlas untouched, when the
    // textures cannot be fitted or the padding is below 0.
    static bool PackTextures(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                             int padding, bool apply, bool clearFlags);
    // The packing proper, on textures without duplicates or nulls.
    static bool PackDistinct(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                             int padding, int initOptions);
    // The node given to a width x height texture, or null (always for a
    // padding below 0); with alignTo4 every node starts on a multiple of 4 pixels.
    static AtlasNode* Insert(AtlasNode& node, bool alignTo4, int width, int height, float padding);
};
