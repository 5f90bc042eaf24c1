#pragma once
// The asset lookups an editor tool hands the kit's edit-time routines:
// nothing in the kit makes them, and the routines that take them run only
// when a caller passes them.
#include <functional>
#include <string>

namespace OrvelEngine
{
class Texture;
}

// An asset id to the asset's path.
typedef std::function<std::string(const std::string& id)> AssetPathCallback;
// A path to the asset's id.
typedef std::function<std::string(const std::string& path)> AssetKeyCallback;
// A path to the texture loaded from it; null when there is none.
typedef std::function<OrvelEngine::Texture*(const std::string& path)> LoadTextureCallback;
