#pragma once
// Vertex descriptors for the three ways the Metal device draws geometry: a
// mesh's buffers, a packed chunk of the streaming buffer, and 76-byte
// immediate-mode vertices. Streams 0-3 are read from buffer indices 1-4; a
// channel the program needs but the mesh lacks reads the default colour
// buffer at index 5. Each layout is built once per key and kept.
#include <array>
#include <cstdint>
#include <map>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/VBO.h"

class GfxDeviceMetal;

struct MetalVertexLayoutEntry
{
    MTLVertexDescriptor* descriptor = nullptr; // held
    bool readsDefaultColor = false;
};

// Byte-wise keys; the mesh key orders by stride word, then channels
// assignment, channel descriptions, position mask, normal mask.
struct MetalMeshLayoutKey
{
    uint32_t strideWord = 0;
    std::array<uint8_t, 38> channelAssigns{};
    std::array<uint8_t, 24> channelDescriptions{};
    uint32_t positionMask = 0;
    uint32_t normalMask = 0;
    bool operator<(const MetalMeshLayoutKey& other) const;
};
struct MetalImmediateLayoutKey
{
    int32_t texCoordCount = 0;
    int32_t flags = 0;
    uint32_t positionMask = 0;
    uint32_t normalMask = 0;
    bool operator<(const MetalImmediateLayoutKey& other) const;
};

enum MetalImmediateLayoutFlags
{
    kMetalImmediatePosition = 1 << 0,
    kMetalImmediateNormal = 1 << 1,
    kMetalImmediateColor = 1 << 2,
    kMetalImmediateTexCoord0 = 1 << 3,
    kMetalImmediateTexCoord1 = 1 << 4,
    kMetalImmediateDefaultColor = 1 << 5,
};

struct MetalVertexLayoutCache
{
    std::map<MetalMeshLayoutKey, MetalVertexLayoutEntry> meshLayouts;
    std::map<MetalImmediateLayoutKey, MetalVertexLayoutEntry> immediateLayouts;
    ChannelInfo defaultChannel{4, 0, 0, 4};
    // Releases every descriptor.
    void Clear();
    ~MetalVertexLayoutCache() { Clear(); }
};

// The format of a channel's format and dimension.
uint32_t MetalVertexFormatFor(int format, int dimension);

// The device answers the texture-coordinate generation questions and
// supplies its two texgen masks.
const MetalVertexLayoutEntry& GetMetalMeshVertexLayout(MetalVertexLayoutCache& cache, const GfxDeviceMetal& device,
                                                       const ChannelAssigns& channels,
                                                       const ChannelInfo channelDescriptions[kShaderChannelCount],
                                                       uint32_t strideWord);
const MetalVertexLayoutEntry& GetMetalPackedVertexLayout(MetalVertexLayoutCache& cache, const GfxDeviceMetal& device,
                                                         const ChannelAssigns& channels, uint32_t channelMask);
const MetalVertexLayoutEntry& GetMetalImmediateVertexLayout(MetalVertexLayoutCache& cache, const GfxDeviceMetal& device,
                                                            int texCoordCount, int layoutFlags);
