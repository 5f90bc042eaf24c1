#pragma once
// The element records of a terrain's serialized databases. Each record lists
// its fields once for the four transfers; a new element (an array grown by a
// read) starts from the defaults below.
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15.0F, 15.0F);
    Vector2f tileOffset = Vector2f(0.0F, 0.0F);

    static const char* TypeName() { return "SplatPrototype"; }
    static constexpr size_t kMinStreamedSize = 32;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;
    // Not serialized: the patch's counts changed since its meshes were built.
    bool dirty = false;

    static const char* TypeName() { return "DetailPatch"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 32;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0F;
    float maxWidth = 2.0F;
    float minHeight = 1.0F;
    float maxHeight = 2.0F;
    float noiseSpread = 10.0F;
    float bendFactor = 1.0F;
    ColorRGBA healthyColor = ColorRGBA(67.0F / 255.0F, 249.0F / 255.0F, 42.0F / 255.0F, 1.0F);
    ColorRGBA dryColor = ColorRGBA(205.0F / 255.0F, 188.0F / 255.0F, 26.0F / 255.0F, 1.0F);
    float lightmapFactor = 1.0F;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;

    static const char* TypeName() { return "DetailPrototype"; }
    static constexpr size_t kMinStreamedSize = 76;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TreeInstance
{
    Vector3f position = Vector3f(0, 0, 0);
    float widthScale = 0.0F;
    float heightScale = 0.0F;
    PackedColorRGBA color;
    PackedColorRGBA lightmapColor;
    int32_t index = 0;
    // Not serialized: the squared horizontal distance to the camera that
    // culled the tree last.
    float cameraDistanceSqr = 0.0F;

    static const char* TypeName() { return "TreeInstance"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 32;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct TreePrototype
{
    PPtr<GameObject> prefab;
    float bendFactor = 1.0F;

    static const char* TypeName() { return "TreePrototype"; }
    static constexpr size_t kMinStreamedSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
