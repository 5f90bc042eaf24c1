#pragma once
// Animation curves address a skinned renderer's blend-shape weights by name:
// "blendShape." and the channel name, whose CRC-32 is the curve attribute;
// the bound index is the channel. Serialized property paths name the weight
// as "m_BlendShapeWeights.Array.data[N]".
#include <cstdint>
#include <string>

class Object;

namespace BlendShapeBinding
{
// The custom binding type under which skinned renderers register.
enum { kBindingType = 20 };

// The standard CRC-32 of a text (the value zlib's crc32 gives).
uint32_t NameHash(const std::string& name);
// False for object-reference curves and paths without the prefix; else the
// attribute of the channel name.
bool MakeAttribute(const std::string& path, bool isObjectReference, uint32_t& attribute);
// The channel of the target's mesh whose stored name hash is the attribute;
// -1 when the target is no skinned renderer, has no mesh or no such channel.
int32_t FindChannel(Object& target, uint32_t attribute);
// "blendShape." and the channel's name for a weight path of a channel the
// target's mesh has; "" otherwise.
std::string SerializedPathToAttributeName(Object& target, const std::string& path);
std::string BoundIndexToSerializedPath(int32_t channel);
float ReadWeight(Object* target, int32_t channel);
void WriteWeight(Object* target, int32_t channel, float weight);
} // namespace BlendShapeBinding
