#pragma once
// Engine sprites for the frames of test animations: made named "Frame0",
// "Frame1", ... and destroyed again after the scene, with the list's memory
// given back before the engine's allocators go down.
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/Sprite.h"

namespace GameTest
{
inline std::vector<::Object*> MakeFrameSprites(int count)
{
    std::vector<::Object*> sprites;
    for (int i = 0; i < count; ++i)
    {
        ::Object* sprite = CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        sprite->SetName(("Frame" + std::to_string(i)).c_str());
        sprites.push_back(sprite);
    }
    return sprites;
}

inline void DestroyFrameSprites(std::vector<::Object*>& sprites)
{
    for (::Object* sprite : sprites)
        DestroyObjectImmediate(sprite);
    std::vector<::Object*>().swap(sprites);
}
} // namespace GameTest
