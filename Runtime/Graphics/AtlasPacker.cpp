/*
 * Packs textures into one atlas in two layers. PackTextures drops nulls and repeats, hands the
 * distinct textures to PackDistinct, then maps the resulting rectangles back to the caller's
 * entries and optionally uploads. PackDistinct picks sizes and a compressed mode, retries PlaceAll
 * on a fresh node tree until every item has a node, and only then re-initialises the atlas and
 * copies pixels. Insert cuts the tree; the nodes it returns belong to the root, so items may use
 * them only while that root lives.
 */
#include "Runtime/Graphics/AtlasPacker.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/PowerOfTwo.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Bounds the retries at the maximum size: items with a side under 5 stop shrinking, so without a
// limit the packing loop might never end.
constexpr int kMaxShrinkRounds = 100;

// Any mode but kUncompressed also makes PlaceAll align the nodes to 4 pixels, because DXT data can
// only be copied in whole 4 x 4 blocks.
enum CompressedMode
{
    kUncompressed = 0,
    kAllDXT1 = 1,
    // Every source is DXT1 or DXT5 and at least one is DXT5; the DXT1 ones are expanded while
    // copying.
    kDXT5 = 2,
};

// Multiples of 4 stay as they are: 8 gives 8, while 9 gives 12.
int RoundUpTo4(int value)
{
    return (value + 3) / 4 * 4;
}

// The width and height are the size wanted in the atlas, which may be smaller than the texture's
// own after halving or shrinking.
struct PackItem
{
    Texture2D* texture;
    int width;
    int height;
    AtlasNode* node = nullptr;
};

// Stops at the first item that does not fit, leaving the later ones with nodes of an earlier tree
// or none; nodes may be read only after a true result.
bool PlaceAll(AtlasNode& root, std::vector<PackItem>& items, const std::vector<size_t>& order, bool align,
              float padding)
{
    for (size_t index : order)
    {
        PackItem& item = items[index];
        item.node = AtlasPacker::Insert(root, align, item.width, item.height, padding);
        if (item.node == nullptr)
            return false;
    }
    return true;
}

// Copies blocks without decoding, so it needs an item at the texture's full size and a node that
// starts on a multiple of 4.
void CopyCompressed(Texture2D& atlas, const PackItem& item)
{
    Texture2D& texture = *item.texture;
    const uint8_t* source = texture.GetRawImageData();
    ORVEL_GUARD_OBJECT(source != nullptr,
                       FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write access " "is enabled in the texture importer advanced settings\n", texture.GetName()),
                       texture.GetInstanceID());
    const TextureFormat atlasFormat = atlas.GetTextureFormat();
    const TextureFormat sourceFormat = texture.GetTextureFormat();
    const int blockBytes = atlasFormat == DXT1 ? 8 : 16;
    const int levels = std::min(atlas.CountMipmaps(), texture.CountMipmaps());
    int x = static_cast<int>(item.node->x);
    int y = static_cast<int>(item.node->y);
    // The node, padding included, decides how far down the chain the copy goes.
    float nodeWidth = item.node->width;
    float nodeHeight = item.node->height;
    int sourceWidth = texture.GetDataWidth();
    int sourceHeight = texture.GetDataHeight();
    int atlasWidth = atlas.GetDataWidth();
    int atlasHeight = atlas.GetDataHeight();
    uint8_t* atlasLevel = atlas.GetRawImageData();
    for (int level = 0; level < levels; ++level)
    {
        // Offsets count blocks, not pixels: x = 8, y = 4 in a 64 wide DXT1 level is block 1 * 16 +
        // 2 = 18, so byte 144.
        uint8_t* destination =
            atlasLevel + (static_cast<size_t>(y / 4) * static_cast<size_t>(atlasWidth / 4) + x / 4) * blockBytes;
        // The formats differ only for a DXT1 source in a DXT5 atlas, as PackDistinct takes a DXT1
        // atlas only when all sources are DXT1.
        if (sourceFormat == atlasFormat)
            CopyCompressedBlocks(atlasFormat, source, sourceWidth, sourceHeight, destination, atlasWidth, atlasHeight,
                                 false);
        else
            ExpandDXT1ToDXT5(source, sourceWidth, sourceHeight, destination, atlasWidth);
        // Levels lie one after another in memory, so both pointers skip a whole level, computed
        // before the sizes are halved below.
        source += ComputeImageSize(sourceWidth, sourceHeight, sourceFormat);
        atlasLevel += ComputeImageSize(atlasWidth, atlasHeight, atlasFormat);
        // The next level's place must still start on a block.
        if ((x / 2) % 4 != 0 || (y / 2) % 4 != 0 || nodeWidth < 8.0F || nodeHeight < 8.0F)
            break;
        x /= 2;
        y /= 2;
        nodeWidth /= 2.0F;
        nodeHeight /= 2.0F;
        // A level smaller than a block still occupies a full one, hence the lower limit of 4.
        sourceWidth = std::max(4, sourceWidth / 2);
        sourceHeight = std::max(4, sourceHeight / 2);
        atlasWidth = std::max(4, atlasWidth / 2);
        atlasHeight = std::max(4, atlasHeight / 2);
    }
}

void CopyUncompressed(Texture2D& atlas, const PackItem& item, int padding, std::unique_ptr<OwnedPixelImage>& scratch)
{
    Texture2D& texture = *item.texture;
    // The failed read logs, and a script log handler may destroy either.
    const ObjectLifeCheck atlasLife(atlas);
    const ObjectLifeCheck textureLife(texture);
    const int levels = std::min(atlas.CountMipmaps(), texture.CountMipmaps());
    int width = item.width;
    int height = item.height;
    // The node includes the padding, which is taken off again, and may be larger than the item: a
    // node 34 wide with padding 2 leaves 32, cut to an item width of 30.
    int destinationWidth = std::min(std::max(1, static_cast<int>(std::floor(item.node->width)) - padding), width);
    int destinationHeight = std::min(std::max(1, static_cast<int>(std::floor(item.node->height)) - padding), height);
    int x = static_cast<int>(std::floor(item.node->x));
    int y = static_cast<int>(std::floor(item.node->y));
    // Halving without a lower limit lets the destination reach 0, which ends the copy; the source
    // size below stays at least 1.
    for (int level = 0; level < levels && destinationWidth > 0 && destinationHeight > 0; ++level)
    {
        PixelImage atlasLevel;
        if (!atlas.ViewMipImage(atlasLevel, 0, level))
            return;
        PixelImage destination = atlasLevel.SubImage(x, y, destinationWidth, destinationHeight);
        PixelImage source;
        if (texture.ViewMipImage(source, 0, level))
        {
            // Sizes differ when the item was reduced to fit or when rounding differs between
            // levels; the pixels are then filtered instead of copied.
            const bool sameSize = source.GetWidth() == destinationWidth && source.GetHeight() == destinationHeight;
            destination.BlitFrom(source, sameSize ? kBlitNoScale : kBlitBilinear);
        }
        else
        {
            // Compressed or without CPU pixels: read through the texture's decoder.
            if (scratch == nullptr)
                scratch = std::make_unique<OwnedPixelImage>(width, height, RGBA32);
            else
                scratch->Reinit(width, height, RGBA32, false);
            // The decoder is asked for the image at this level's size, so a texture without a
            // viewable level still fills each atlas level.
            if (texture.ExtractImage(*scratch, 0))
            {
                const bool sameSize = width == destinationWidth && height == destinationHeight;
                destination.BlitFrom(*scratch, sameSize ? kBlitNoScale : kBlitBilinear);
            }
            else if (!atlasLife.IsAlive() || !textureLife.IsAlive())
            {
                // Going on would touch a destroyed object; if both are alive, only this level is
                // left unfilled.
                return;
            }
        }
        x /= 2;
        y /= 2;
        destinationWidth /= 2;
        destinationHeight /= 2;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}
} // namespace

AtlasNode* AtlasPacker::Insert(AtlasNode& node, bool alignTo4, int width, int height, float padding)
{
    // A node split for a negative (or NaN) padding is no smaller than the
    // one it came from: the splitting would never end.
    if (!(padding >= 0.0F))
        return nullptr;
    // Both children are made together, so a left child implies a right one; a split node is never
    // handed out itself.
    if (node.left != nullptr)
    {
        if (AtlasNode* found = Insert(*node.left, alignTo4, width, height, padding))
            return found;
        return Insert(*node.right, alignTo4, width, height, padding);
    }
    if (node.used)
        return nullptr;
    // The half pixel of slack absorbs rounding in the float sizes.
    if (node.width - padding + 0.5F < static_cast<float>(width) || node.height - padding + 0.5F < static_cast<float>(height))
        return nullptr;
    const float leftoverWidth = node.width - static_cast<float>(width);
    const float leftoverHeight = node.height - static_cast<float>(height);
    // The leaf is taken whole when the space left over is too small to be worth cutting. Since a
    // cut leaves exactly one padding over in its direction, a search that starts cutting ends
    // after at most one cut per axis.
    if ((leftoverWidth <= 2.0F * padding && leftoverHeight <= 2.0F * padding) ||
        (alignTo4 && leftoverWidth < 4.0F && leftoverHeight < 4.0F))
    {
        node.used = true;
        return &node;
    }
    int spanWidth = static_cast<int>(std::floor(static_cast<float>(width) + padding));
    int spanHeight = static_cast<int>(std::floor(static_cast<float>(height) + padding));
    if (alignTo4)
    {
        // The second child must start on a block: 16 pixels with padding 2 span 18, rounded to 20.
        // The first child keeps its 18, so the 2 pixels between them belong to neither.
        spanWidth = RoundUpTo4(spanWidth);
        spanHeight = RoundUpTo4(spanHeight);
    }
    node.left = std::make_unique<AtlasNode>();
    node.right = std::make_unique<AtlasNode>();
    AtlasNode& left = *node.left;
    AtlasNode& right = *node.right;
    left.x = right.x = node.x;
    left.y = right.y = node.y;
    // Cuts across the larger leftover, keeping the remaining piece big. A 16 x 16 item with
    // padding 2 in a free 64 x 64 node, unaligned, first cuts off a 64 x 18 strip, then an 18 x 18
    // leaf from it.
    if (leftoverWidth > leftoverHeight)
    {
        left.width = static_cast<float>(width) + padding;
        left.height = node.height;
        right.x = node.x + static_cast<float>(spanWidth);
        right.width = node.width - static_cast<float>(spanWidth);
        right.height = node.height;
    }
    else
    {
        left.width = node.width;
        left.height = static_cast<float>(height) + padding;
        right.y = node.y + static_cast<float>(spanHeight);
        right.width = node.width;
        right.height = node.height - static_cast<float>(spanHeight);
    }
    return Insert(left, alignTo4, width, height, padding);
}

bool AtlasPacker::PackDistinct(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                               int padding, int initOptions)
{
    ORVEL_GUARD_OBJECT(padding >= 0, FormatString("Could not pack textures with a padding of %d pixels", padding),
                       atlas.GetInstanceID(), false);
    const int maximum = std::max(maxSize, 8);
    std::vector<PackItem> items;
    bool reduced = false;
    bool all4444 = true;
    bool allDXT1 = true;
    bool allDXT = true;
    int withMips = 0;
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        PackItem item{texture, texture->GetDataWidth(), texture->GetDataHeight()};
        // Each side is halved on its own, so an oversized side changes the proportions: 3000 x 500
        // under a maximum of 1024 becomes 750 x 500.
        while (item.width > maximum)
        {
            item.width /= 2;
            reduced = true;
        }
        while (item.height > maximum)
        {
            item.height /= 2;
            reduced = true;
        }
        const TextureFormat format = texture->GetTextureFormat();
        all4444 = all4444 && (format == ARGB4444 || format == RGBA4444);
        allDXT1 = allDXT1 && format == DXT1;
        allDXT = allDXT && (format == DXT1 || format == DXT5);
        withMips += texture->HasMipMap() ? 1 : 0;
        items.push_back(item);
    }
    int compressedMode = allDXT1 ? kAllDXT1 : (allDXT ? kDXT5 : kUncompressed);
    // Blocks cannot be rescaled, and a mix of textures with and without mip maps would leave atlas
    // levels without source blocks.
    if (reduced || (withMips != 0 && withMips != count))
        compressedMode = kUncompressed;
    const bool anyMips = withMips != 0;

    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indices rather than items, so that items[i] still matches textures[i] and rects[i];
    // the 64-bit products cannot overflow for int sides.
    std::sort(order.begin(), order.end(), [&items](size_t a, size_t b) {
        return static_cast<int64_t>(items[a].width) * items[a].height >
               static_cast<int64_t>(items[b].width) * items[b].height;
    });

    int64_t area = 0;
    for (const PackItem& item : items)
        area += static_cast<int64_t>(item.width) * item.height;
    // A single 100 x 100 texture has area 10000: the root 100 rounds up to 128, and 10000 / 128 =
    // 78 rounds up to 128 as well.
    int atlasWidth = std::min(maximum, NextPowerOfTwo(static_cast<int>(std::sqrt(static_cast<double>(area)))));
    int atlasHeight = std::min(
        maximum, NextPowerOfTwo(static_cast<int>(std::min<int64_t>(area / atlasWidth, int64_t(1) << 30))));

    AtlasNode root;
    const float pad = static_cast<float>(padding);
    int shrinks = 0;
    for (;;)
    {
        // Each try needs an empty tree; assigning a new root frees the old nodes, and PlaceAll
        // then overwrites the items' pointers to them.
        root = AtlasNode();
        root.width = static_cast<float>(atlasWidth);
        root.height = static_cast<float>(atlasHeight);
        if (PlaceAll(root, items, order, compressedMode != kUncompressed, pad))
            break;
        if (shrinks >= kMaxShrinkRounds)
        {
            // The callers go on with the rectangles they had: say why nothing was packed.
            ErrorStringObject(FormatString("Could not pack %d textures into an atlas of at most %d x %d pixels", count,
                                           maximum, maximum),
                              atlas.GetInstanceID());
            return false;
        }
        // Growing comes first and costs no quality. Below the maximum the sides double in turn:
        // 128 x 128, 128 x 256, 256 x 256.
        if (atlasWidth == maximum && atlasHeight == maximum)
        {
            for (PackItem& item : items)
            {
                if (item.width >= 5 && item.height >= 5)
                {
                    // Takes a quarter off both sides, 100 to 75 to 56, and the resized items rule
                    // out block copies from here on.
                    item.width = 3 * item.width / 4;
                    item.height = 3 * item.height / 4;
                }
            }
            compressedMode = kUncompressed;
            ++shrinks;
        }
        else if (atlasWidth == maximum)
            atlasHeight = std::min(maximum, atlasHeight * 2);
        else if (atlasHeight == maximum || atlasWidth < atlasHeight)
            atlasWidth = std::min(maximum, atlasWidth * 2);
        else
            atlasHeight = std::min(maximum, atlasHeight * 2);
    }

    for (size_t i = 0; i < items.size(); ++i)
    {
        const PackItem& item = items[i];
        const float x = item.node->x;
        const float y = item.node->y;
        const float w = static_cast<float>(atlasWidth);
        const float h = static_cast<float>(atlasHeight);
        // The rectangle covers the item without its padding: 30 pixels at x = 32 in a 128 wide
        // atlas give x 0.25 and width 0.234375.
        rects[i] = Rectf(x / w, y / h, (static_cast<float>(item.width) + x) / w - x / w,
                         (static_cast<float>(item.height) + y) / h - y / h);
    }

    const GraphicsCapabilities& caps = GetGraphicsCaps();
    TextureFormat format = ARGB32;
    if (compressedMode == kAllDXT1)
        format = DXT1;
    else if (compressedMode == kDXT5)
        format = DXT5;
    else if (all4444 && caps.supportsTextureFormat[ARGB4444])
        format = ARGB4444;
    else if (all4444 && caps.supportsTextureFormat[RGBA4444])
        format = RGBA4444;
    if (!atlas.InitTexture(atlasWidth, atlasHeight, format, (anyMips ? kTexCreateMipMaps : 0) | initOptions, 1))
        return false;
    // Clears the padding and unclaimed areas, which no copy below writes.
    if (atlas.GetRawImageData() != nullptr)
        std::memset(atlas.GetRawImageData(), 0, static_cast<size_t>(atlas.GetCompleteImageSize()));

    // A texture that cannot be read logs, and a script log handler may
    // destroy the atlas or any texture meanwhile: a lost atlas ends the
    // packing as failed, a lost texture is passed over.
    const ObjectLifeCheck atlasLife(atlas);
    // Filled in item order, so a position here is the same index as in items.
    ObjectSnapshot<Texture2D> live;
    for (const PackItem& item : items)
        live.Add(*item.texture);
    std::unique_ptr<OwnedPixelImage> scratch;
    for (size_t index : order)
    {
        if (!atlasLife.IsAlive())
            return false;
        if (live.LiveAt(index) == nullptr)
            continue;
        if (compressedMode != kUncompressed)
            CopyCompressed(atlas, items[index]);
        else
            CopyUncompressed(atlas, items[index], padding, scratch);
    }
    // The last copy may have lost the atlas too; PackTextures touches it again only after true.
    return atlasLife.IsAlive();
}

bool AtlasPacker::PackTextures(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                               int padding, bool apply, bool)
{
    const int maximum = std::min(maxSize, GetGraphicsCaps().maxTextureSize);
    std::vector<Texture2D*> distinct;
    // -1 marks a null entry. For A, null, B, A the distinct list is A, B and the indices are 0,
    // -1, 1, 0.
    std::vector<int> distinctIndex(static_cast<size_t>(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        if (texture == nullptr)
        {
            rects[i] = Rectf(0.0F, 0.0F, 0.0F, 0.0F);
            continue;
        }
        const auto found = std::find(distinct.begin(), distinct.end(), texture);
        // Taken before push_back, which may invalidate the iterator; for a new texture the
        // difference is the old size, the very index it is about to get.
        distinctIndex[static_cast<size_t>(i)] = static_cast<int>(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(texture);
    }
    if (!distinct.empty())
    {
        // Results go to a local list first, so a failed packing leaves the caller's rectangles
        // alone except for the nulls zeroed above.
        std::vector<Rectf> packed(distinct.size());
        if (!PackDistinct(atlas, maximum, static_cast<int>(distinct.size()), distinct.data(), packed.data(), padding,
                          apply ? 0 : kTexCreateKeepPrevious))
            return false;
        for (int i = 0; i < count; ++i)
            if (distinctIndex[static_cast<size_t>(i)] >= 0)
                rects[i] = packed[static_cast<size_t>(distinctIndex[static_cast<size_t>(i)])];
    }
    if (apply)
    {
        const TextureFormat format = atlas.GetTextureFormat();
        // A compressed atlas keeps the mip levels its blocks were copied into; otherwise the chain
        // is rebuilt from the top level.
        if (format != DXT1 && format != DXT5)
            atlas.RebuildMipMap();
        atlas.AwakeAfterLoad(kAwakeFromCode);
    }
    return true;
}
