/*
 * Keeps one hash map from texture ids to native texture values, built by the first call that needs
 * it and never freed.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"
#include <sparsehash/dense_hash_map>

namespace
{
typedef google::dense_hash_map<int64_t, uint64_t> NativeTextureMap;

NativeTextureMap& Map()
{
    static NativeTextureMap* s_Map = [] {
        NativeTextureMap* map = new NativeTextureMap();
        // dense_hash_map needs both reserved keys before inserts and erases, so -1 and -2 cannot
        // serve as texture ids.
        map->set_empty_key(-1);
        map->set_deleted_key(-2);
        return map;
    }();
    return *s_Map;
}
} // namespace

void TextureIdMap::Initialize()
{
    Map();
}

void TextureIdMap::Register(TextureID texture, uint64_t nativeTexture)
{
    Map()[static_cast<int64_t>(texture.m_ID)] = nativeTexture;
}

void TextureIdMap::Erase(TextureID texture)
{
    Map().erase(static_cast<int64_t>(texture.m_ID));
}

uint64_t TextureIdMap::Lookup(TextureID texture)
{
    NativeTextureMap& map = Map();
    NativeTextureMap::const_iterator it = map.find(static_cast<int64_t>(texture.m_ID));
    return it == map.end() ? 0 : it->second;
}
