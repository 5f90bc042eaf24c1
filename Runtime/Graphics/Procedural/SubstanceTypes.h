#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include "Runtime/Core/Math.h"
#include <set>
#include <string>
#include <vector>
#include "Platform/ProceduralTextureKit/ProceduralTextureKit.h"
#include "Runtime/BaseObject/Objects.h"

class ProceduralMaterial;
class ProceduralTexture;
class Texture2D;
class OwnedPixelImage;

// The kit's records, as the engine names them.
typedef ptk::TextureResult SubstanceTextureResult;
typedef ptk::InputImageDesc SubstanceInputImageDesc;
typedef ptk::ResourceLimits SubstanceResourceLimits;

// Bits of ProceduralMaterial's flag word.
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralDataOnly = 0x1,
    kProceduralAnimated = 0x4,
    kProceduralOwnOutputsPending = 0x8,
    kProceduralFixedLinked = 0x20,
    kProceduralGenerateOnceLinked = 0x40,
    kProceduralPackageLinked = 0x80,
    kProceduralUnusable = 0x800,
    kProceduralKeepPixels = 0x1000,
    kProceduralLastOfLinkBatch = 0x2000,
    kProceduralRemoved = 0x4000,
    kProceduralCacheWritten = 0x8000,
    kProceduralInputsChanged = 0x10000,
};

// Bits of a SubstanceInput's flags.
enum SubstanceInputFlags : uint32_t
{
    kInputNeverHint = 0x1,
    kInputChanged = 0x2,
    kInputDataChanged = 0x4,
    kInputPushPending = 0x8,
    kInputClamp = 0x10,
};

// Every value travels as four floats; image inputs use the texture.
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* TypeName() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* TypeName() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceInput
{
    std::string name;
    std::string label;
    std::string group;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkIdentifier = 0;  // runtime: the identifier the linker finds the input under
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kInputPushPending;
    std::set<uint32_t> alteredTexturesUID;

    static const char* TypeName() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The kit's component count of an internal type (0 for images and unsupported types).
int SubstanceComponentCount(int32_t internalType);
bool IsSubstanceIntegerType(int32_t internalType);

// Linked data shared by every material linked in one call.
struct SubstanceLinkedData
{
    void* data = nullptr;       // own block, or a block the archive stores
    bool ownsData = false;
    ptk::Handle* handle = nullptr;
    std::atomic<int32_t> holders{0};
};

// One generation's inputs and, once generated, its results.
struct SubstanceRequest
{
    ProceduralMaterial* material = nullptr;
    std::map<std::string, SubstanceValue> inputs;
    std::map<ProceduralTexture*, SubstanceTextureResult> results;
};

// An image input's CPU side.
struct ProceduralImageInput
{
    Texture2D* sourceTexture = nullptr;
    OwnedPixelImage* image = nullptr;
    SubstanceInputImageDesc* descriptor = nullptr;
    uint16_t* wideBuffer = nullptr;
};

struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60;

    static const char* TypeName() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};
