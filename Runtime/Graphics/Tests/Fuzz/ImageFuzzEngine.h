#pragma once
// The engine started headless for the image-file fuzz entry points: texture
// classes registered, a null device active, every log and print discarded.
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/FuzzObjectModel.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"

namespace ImageFuzz
{
inline bool StartEngine()
{
    FuzzSupport::StartObjectModel({&Texture::RegisterClassCallbacks, &Texture2D::RegisterClassCallbacks});
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
    return true;
}

inline Texture2D* CreateTexture()
{
    return static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

inline void DestroyTexture(Texture2D* texture)
{
    texture->ReleaseResourcesBeforeDelete();
    DeleteObject(texture);
}
} // namespace ImageFuzz
