/*
 * Numbers the game's tags by their place in one table and enters them, with five named layers, in
 * the engine's default tables. Lookup and registration walk the same table, so the number an
 * object is given by name is the one registered for that name. Reordering the table therefore
 * renumbers the tags.
 */
#include "tools/GameDataWriter/GameDataNames.h"
#include <cstring>
#include "Game/GameNames.h"
#include "Game/Menus.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace GameData
{
namespace
{
namespace N = GameNames;
// "Player" is one of the engine's own tags: it keeps the engine's number.
const char* const kTagNames[] = {N::kManagersTag,         N::kSoundHolderTag,    N::kUIRootTag,
                                 N::kUICameraTag,         N::kLevelBoundsRootTag, N::kLandingSurfaceTag, N::kDropHolderTag,
                                 N::kPlayerSpawnTag,      N::kCameraRigTag,      N::kAreaCoverTag,
                                 // The HUD's spawned element goes under the object of this tag.
                                 N::kSpawnContainerTag};
} // namespace

const char* const* TagNames(int& count)
{
    count = static_cast<int>(sizeof(kTagNames) / sizeof(kTagNames[0]));
    return kTagNames;
}

// The engine's own player tag is tested first because the table leaves it out. Other names get the
// first user tag plus their index: kUIRootTag, at index 2, gives kFirstUserTag + 2. An unknown
// name logs an error and gives 0, so the caller still receives a number.
uint32_t TagOf(const char* name)
{
    if (std::strcmp(name, N::kPlayerTag) == 0)
        return kPlayerTag;
    int count = 0;
    const char* const* names = TagNames(count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0)
            return kFirstUserTag + static_cast<uint32_t>(i);
    ErrorString(FormatString("%s is not one of the game's tags", name));
    return 0;
}

void RegisterGameTagsAndLayers()
{
    RegisterDefaultTagsAndLayers();
    int count = 0;
    const char* const* names = TagNames(count);
    for (int i = 0; i < count; ++i)
        RegisterDefaultTag(kFirstUserTag + static_cast<uint32_t>(i), names[i]);
    RegisterDefaultLayer(kHeroLayer, kHeroLayerName);
    RegisterDefaultLayer(kGroundLayer, kGroundLayerName);
    RegisterDefaultLayer(kOneWayLayer, kOneWayLayerName);
    RegisterDefaultLayer(kHitTargetLayer, N::kHitTargetLayer);
    RegisterDefaultLayer(kTouchButtonsLayer, N::kTouchButtonsLayer);
}
} // namespace GameData
