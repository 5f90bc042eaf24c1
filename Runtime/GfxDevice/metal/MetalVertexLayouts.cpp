/*
 * Builds Metal vertex descriptors and keeps them in two ordered maps, one for meshes and one for
 * immediate-mode vertices. A request packs everything that shapes the layout into a key, including
 * the device's texgen masks, and returns the stored entry if there is one; otherwise it fills a
 * new descriptor and stores it. Packed chunks have no map of their own: their channel mask is
 * turned into channel descriptions and goes through the mesh path. The returned references point
 * into the maps, so they hold until the cache is cleared.
 */
#include "Runtime/GfxDevice/metal/MetalVertexLayouts.h"
#include <cstring>
#include <tuple>
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

// Every field takes part, because two keys that compare equal share one descriptor. A new field
// that affects the layout has to be added on both sides here.
bool MetalMeshLayoutKey::operator<(const MetalMeshLayoutKey& other) const
{
    return std::tie(strideWord, channelAssigns, channelDescriptions, positionMask, normalMask) <
           std::tie(other.strideWord, other.channelAssigns, other.channelDescriptions, other.positionMask,
                    other.normalMask);
}

bool MetalImmediateLayoutKey::operator<(const MetalImmediateLayoutKey& other) const
{
    return std::tie(texCoordCount, flags, positionMask, normalMask) <
           std::tie(other.texCoordCount, other.flags, other.positionMask, other.normalMask);
}

// Descriptors are released before the maps are emptied, as the entries hold the only pointers kept
// here. References handed out earlier dangle afterwards. The destructor may call this again, which
// then finds empty maps.
void MetalVertexLayoutCache::Clear()
{
    for (auto& entry : meshLayouts)
        MetalRelease(entry.second.descriptor);
    for (auto& entry : immediateLayouts)
        MetalRelease(entry.second.descriptor);
    meshLayouts.clear();
    immediateLayouts.clear();
}

// The tables are indexed from the smallest dimension they support: format 0 with dimension 3 reads
// floats[2], which is Float3. Formats 1 and 3 start at two components, so dimension 1 gives
// Invalid.
uint32_t MetalVertexFormatFor(int format, int dimension)
{
    switch (format)
    {
    case 0:
    {
        static const uint32_t floats[] = {MTLVertexFormatFloat, MTLVertexFormatFloat2, MTLVertexFormatFloat3,
                                          MTLVertexFormatFloat4};
        return dimension >= 1 && dimension <= 4 ? floats[dimension - 1] : MTLVertexFormatInvalid;
    }
    case 1:
    {
        static const uint32_t halves[] = {MTLVertexFormatHalf2, MTLVertexFormatHalf3, MTLVertexFormatHalf4};
        return dimension >= 2 && dimension <= 4 ? halves[dimension - 2] : MTLVertexFormatInvalid;
    }
    // The dimension is ignored here; the result has four components whatever was passed.
    case 2: return MTLVertexFormatUChar4Normalized;
    case 3:
    {
        static const uint32_t bytes[] = {MTLVertexFormatUChar2, MTLVertexFormatUChar3, MTLVertexFormatUChar4};
        return dimension >= 2 && dimension <= 4 ? bytes[dimension - 2] : MTLVertexFormatInvalid;
    }
    default: return MTLVertexFormatInvalid;
    }
}

namespace
{
// Flattens the assignment so it can be compared byte by byte: target map in bytes 0-3, source map
// in 4-7, the wired flag in 8, then one source per slot. The 38 bytes leave room for 29 slots, 0
// to 28.
std::array<uint8_t, 38> ChannelAssignsBytes(const ChannelAssigns& channels)
{
    std::array<uint8_t, 38> bytes{};
    const uint32_t target = channels.GetTargetMap();
    const uint32_t source = channels.GetSourceMap();
    std::memcpy(&bytes[0], &target, 4);
    std::memcpy(&bytes[4], &source, 4);
    bytes[8] = channels.IsDirectlyWired() ? 1 : 0;
    for (int slot = 0; slot < kVertexCompCount; ++slot)
    {
        const ShaderChannel channel = channels.GetSourceForTarget(static_cast<VertexComponent>(slot));
        bytes[9 + slot] = channel == kShaderChannelNone ? 0xFF : static_cast<uint8_t>(channel);
    }
    return bytes;
}

// Gives null when the descriptor class is unavailable, so callers test the pointer before each
// write.
MTLVertexDescriptor* NewVertexDescriptor()
{
    return GetMetalDescriptorClasses().vertexDescriptor != nullptr ? new MTLVertexDescriptor() : nullptr;
}
} // namespace

const MetalVertexLayoutEntry& GetMetalMeshVertexLayout(MetalVertexLayoutCache& cache, const GfxDeviceMetal& device,
                                                       const ChannelAssigns& channels,
                                                       const ChannelInfo channelDescriptions[kShaderChannelCount],
                                                       uint32_t strideWord)
{
    MetalMeshLayoutKey key;
    key.strideWord = strideWord;
    key.channelAssigns = ChannelAssignsBytes(channels);
    // Copies exactly the key's 24 bytes, so the key array must keep the same size as the full set
    // of channel descriptions.
    std::memcpy(key.channelDescriptions.data(), channelDescriptions, key.channelDescriptions.size());
    key.positionMask = device.TexGenPositionMask();
    key.normalMask = device.TexGenNormalMask();
    auto found = cache.meshLayouts.find(key);
    if (found != cache.meshLayouts.end())
        return found->second;

    MetalVertexLayoutEntry entry;
    MTLVertexDescriptor* descriptor = NewVertexDescriptor();
    entry.descriptor = descriptor;
    // One source in slots 1-12 is enough to select the fixed slots; slots 13-28 are then not
    // visited at all.
    bool useFixedSlots = false;
    for (int slot = 1; slot <= 12; ++slot)
        if (channels.GetSourceForTarget(static_cast<VertexComponent>(slot)) != kShaderChannelNone)
            useFixedSlots = true;
    const int firstSlot = useFixedSlots ? 1 : 13;
    const int lastSlot = useFixedSlots ? 12 : 28;
    bool streamUsed[kMaxVertexStreams] = {};
    bool defaultUsed = false;
    int attribute = 0;
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
    {
        int source = channels.GetSourceForTarget(static_cast<VertexComponent>(slot));
        const bool bound = (channels.GetTargetMap() & (1u << slot)) != 0;
        if (useFixedSlots && slot >= kVertexCompTexCoord0 && slot <= kVertexCompTexCoord7)
        {
            // Texgen replaces the unit's own source with position or normal, position first, and
            // does so even if the slot is unbound.
            const int unit = slot - kVertexCompTexCoord0;
            if (device.IsPositionRequiredForTexGen(unit))
                source = kShaderChannelVertex;
            else if (device.IsNormalRequiredForTexGen(unit))
                source = kShaderChannelNormal;
            else if (!bound)
                continue;
        }
        else if (!bound)
            continue;
        // Fixed slots are numbered in the order they are kept, so if only slots 1 and 3 pass they
        // become attributes 0 and 1. The other range keeps its gaps: slot 15 is attribute 2 even
        // if 13 and 14 are unbound.
        const int index = useFixedSlots ? attribute++ : slot - 13;
        ChannelInfo channel = cache.defaultChannel;
        // A dimension of 0 marks a channel the mesh doesn't have.
        if (source >= 0 && source < kShaderChannelCount && channelDescriptions[source].dimension != 0)
            channel = channelDescriptions[source];
        else
            entry.readsDefaultColor = true;
        if (descriptor != nullptr && index < MTLVertexDescriptor::kMaxAttributes)
        {
            MTLVertexAttributeDescriptor& out = descriptor->attributes[index];
            out.format = MetalVertexFormatFor(channel.format, channel.dimension);
            out.offset = channel.offset;
            out.bufferIndex = channel.stream + 1u;
        }
        if (channel.stream < kMaxVertexStreams)
            streamUsed[channel.stream] = true;
        else
            defaultUsed = true;
    }
    if (descriptor != nullptr)
    {
        for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        {
            // Each stream's stride is one byte of the word, lowest first: 0x0C20 gives 32 for
            // stream 0 and 12 for stream 1.
            const uint32_t stride = (strideWord >> (8 * stream)) & 0xFF;
            if (!streamUsed[stream] || stride == 0)
                continue;
            descriptor->layouts[stream + 1] = {stride, MTLVertexStepFunctionPerVertex, 1};
        }
        // A constant step with rate 0 makes every vertex read the same 16 bytes.
        if (defaultUsed)
            descriptor->layouts[5] = {16, MTLVertexStepFunctionConstant, 0};
    }
    // An entry with a null descriptor is stored too, so later lookups still get its
    // readsDefaultColor.
    return cache.meshLayouts.emplace(key, entry).first->second;
}

// Lays the masked channels end to end in channel order. Sizes of 12, 12 and 4 give offsets 0, 12
// and 24 and a final offset of 28, which is passed on as the stride word. The total must stay
// below 256, or it would spill into stream 1's byte.
const MetalVertexLayoutEntry& GetMetalPackedVertexLayout(MetalVertexLayoutCache& cache, const GfxDeviceMetal& device,
                                                         const ChannelAssigns& channels, uint32_t channelMask)
{
    ChannelInfo descriptions[kShaderChannelCount] = {};
    uint32_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        descriptions[channel].stream = 0;
        descriptions[channel].offset = static_cast<uint8_t>(offset);
        descriptions[channel].format = static_cast<uint8_t>(DefaultChannelFormat(channel));
        descriptions[channel].dimension = static_cast<uint8_t>(DefaultChannelDimension(channel));
        offset += static_cast<uint32_t>(DefaultChannelByteSize(channel));
    }
    return GetMetalMeshVertexLayout(cache, device, channels, descriptions, offset);
}

const MetalVertexLayoutEntry& GetMetalImmediateVertexLayout(MetalVertexLayoutCache& cache,
                                                            const GfxDeviceMetal& device, int texCoordCount,
                                                            int layoutFlags)
{
    MetalImmediateLayoutKey key;
    key.texCoordCount = texCoordCount;
    key.flags = layoutFlags;
    key.positionMask = device.TexGenPositionMask();
    key.normalMask = device.TexGenNormalMask();
    auto found = cache.immediateLayouts.find(key);
    if (found != cache.immediateLayouts.end())
        return found->second;

    MetalVertexLayoutEntry entry;
    MTLVertexDescriptor* descriptor = NewVertexDescriptor();
    entry.descriptor = descriptor;
    int attribute = 0;
    // Attribute indices follow the order of these calls, and an omitted component leaves no gap:
    // position and colour alone become 0 and 1.
    auto add = [&](uint32_t format, uint32_t offset, uint32_t buffer) {
        if (descriptor != nullptr && attribute < MTLVertexDescriptor::kMaxAttributes)
            descriptor->attributes[attribute] = {format, offset, buffer};
        ++attribute;
    };
    if ((layoutFlags & kMetalImmediatePosition) != 0)
        add(MTLVertexFormatFloat3, 0, 1);
    if ((layoutFlags & kMetalImmediateNormal) != 0)
        add(MTLVertexFormatFloat3, 12, 1);
    if ((layoutFlags & kMetalImmediateColor) != 0)
        add(MTLVertexFormatUChar4Normalized, 24, 1);
    auto addTexCoord = [&](int unit) {
        // Units 0-3 start at 28, 40, 52 and 64, and the last one ends at the 76-byte stride.
        // Texgen units read the position at 0 or the normal at 12 instead.
        uint32_t offset = 28 + 12 * static_cast<uint32_t>(unit);
        if ((key.positionMask & (1u << unit)) != 0)
            offset = 0;
        else if ((key.normalMask & (1u << unit)) != 0)
            offset = 12;
        add(MTLVertexFormatFloat3, offset, 1);
    };
    // With a count of 0, flags and texgen masks pick among units 0 and 1; otherwise the first
    // texCoordCount units are added whatever the flags say.
    if (texCoordCount == 0)
    {
        for (int unit = 0; unit < 2; ++unit)
            if ((layoutFlags & (kMetalImmediateTexCoord0 << unit)) != 0 || (key.positionMask & (1u << unit)) != 0 ||
                (key.normalMask & (1u << unit)) != 0)
                addTexCoord(unit);
    }
    else
        for (int unit = 0; unit < texCoordCount; ++unit)
            addTexCoord(unit);
    if (descriptor != nullptr)
        descriptor->layouts[1] = {76, MTLVertexStepFunctionPerVertex, 1};
    // Added last, so the default colour takes the index after the texture coordinates: with
    // position and one unit it is attribute 2.
    if ((layoutFlags & kMetalImmediateDefaultColor) != 0)
    {
        add(MTLVertexFormatFloat4, 0, 5);
        if (descriptor != nullptr)
            descriptor->layouts[5] = {16, MTLVertexStepFunctionConstant, 0};
        entry.readsDefaultColor = true;
    }
    return cache.immediateLayouts.emplace(key, entry).first->second;
}
