/*
 * Translates between the ways a blend-shape weight is named: curve path, hashed attribute, channel
 * index and serialized property path. MakeAttribute hashes the channel name out of a curve path,
 * FindChannel looks that hash up in the target's mesh, and the resulting index is what ReadWeight
 * and WriteWeight take. Nothing is cached here, so each lookup uses the mesh the renderer has at
 * that moment.
 */
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include <zlib.h>
#include <cstdlib>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

namespace
{
const char kAttributePrefix[] = "blendShape.";
const char kSerializedPrefix[] = "m_BlendShapeWeights.Array.data[";

// Sets prefixLength even when the answer is false. A text shorter than the prefix compares
// unequal, so it needs no length test.
bool StartsWith(const std::string& text, const char* prefix, size_t& prefixLength)
{
    prefixLength = std::char_traits<char>::length(prefix);
    return text.compare(0, prefixLength, prefix) == 0;
}

// The class check comes before the downcast; null and objects of other classes both give null,
// which the callers treat as having no renderer.
SkinnedMeshRenderer* RendererOf(Object* object)
{
    return object != nullptr && IsClassDerivedFrom(object->GetClassID(), SkinnedMeshRenderer::kClassID)
               ? static_cast<SkinnedMeshRenderer*>(object)
               : nullptr;
}

Mesh* MeshOf(Object& target)
{
    SkinnedMeshRenderer* renderer = RendererOf(&target);
    return renderer != nullptr ? renderer->GetMesh() : nullptr;
}
} // namespace

namespace BlendShapeBinding
{
uint32_t NameHash(const std::string& name)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
}

// For example, "blendShape.Smile" gives the hash of "Smile". The attribute is left untouched when
// the result is false.
bool MakeAttribute(const std::string& path, bool isObjectReference, uint32_t& attribute)
{
    size_t prefixLength;
    if (isObjectReference || !StartsWith(path, kAttributePrefix, prefixLength))
        return false;
    attribute = NameHash(path.substr(prefixLength));
    return true;
}

int32_t FindChannel(Object& target, uint32_t attribute)
{
    Mesh* mesh = MeshOf(target);
    return mesh != nullptr ? mesh->GetBlendShapeData().FindChannelByHash(attribute) : -1;
}

std::string SerializedPathToAttributeName(Object& target, const std::string& path)
{
    size_t prefixLength;
    if (!StartsWith(path, kSerializedPrefix, prefixLength))
        return std::string();
    const char* digits = path.c_str() + prefixLength;
    char* end = nullptr;
    const long index = std::strtol(digits, &end, 10);
    // An unmoved end pointer means that no digit followed the bracket.
    if (end == digits || index < 0)
        return std::string();
    Mesh* mesh = MeshOf(target);
    // The range test is made on the long before it is narrowed to int, so a huge number cannot
    // turn into a valid channel.
    if (mesh == nullptr || index >= mesh->GetBlendShapeChannelCount())
        return std::string();
    return std::string(kAttributePrefix) + mesh->GetBlendShapeData().GetChannelName(static_cast<int>(index));
}

std::string BoundIndexToSerializedPath(int32_t channel)
{
    return std::string(kSerializedPrefix) + std::to_string(channel) + "]";
}

// A target that is null or no skinned renderer reads as 0, and WriteWeight ignores it; the channel
// is handed to the renderer unchecked.
float ReadWeight(Object* target, int32_t channel)
{
    SkinnedMeshRenderer* renderer = RendererOf(target);
    return renderer != nullptr ? renderer->GetBlendShapeWeight(channel) : 0.0F;
}

void WriteWeight(Object* target, int32_t channel, float weight)
{
    if (SkinnedMeshRenderer* renderer = RendererOf(target))
        renderer->SetBlendShapeWeight(channel, weight);
}
} // namespace BlendShapeBinding
