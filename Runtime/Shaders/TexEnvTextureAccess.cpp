/*
 * Holds two process-wide hooks through which texture environments reach textures: a table of
 * access functions and a lookup for default textures. Until a table is installed, neutral
 * functions answer instead, so callers can use the table without a null check.
 */
#include "Runtime/Shaders/TexEnvTextureAccess.h"

namespace
{
TextureID NoTextureID(const Texture*) { return TextureID(); }
int NoDimension(const Texture*) { return kTexDim2D; }
void UnitPair(const Texture*, float* outX, float* outY)
{
    *outX = 1.0F;
    *outY = 1.0F;
}
int UnitSize(const Texture*) { return 1; }
float NoMipBias(const Texture*) { return 0.0F; }
// -1 is also the user index of an environment that is in no list.
int NoUser(Texture*, Teolin::TexEnv*) { return -1; }
void NoRemove(Texture*, Teolin::TexEnv*, int) {}
Texture* NoTexture(Object*) { return nullptr; }
int32_t NoInstanceID(const Texture*) { return 0; }

// Entries are positional and several share a signature, so a wrong order could still compile.
const TexEnvTextureAccess kNoTextures = {NoTextureID, NoDimension, UnitPair, UnitSize, UnitSize,
                                         UnitPair, NoMipBias, NoUser, NoRemove, NoTexture, NoInstanceID};
const TexEnvTextureAccess* s_Access = &kNoTextures;
DefaultTextureLookup s_DefaultTexture = nullptr;
} // namespace

void SetTexEnvTextureAccess(const TexEnvTextureAccess* access)
{
    // Only the pointer is kept, so the table must outlive its use here.
    s_Access = access != nullptr ? access : &kNoTextures;
}

const TexEnvTextureAccess& GetTexEnvTextureAccess()
{
    return *s_Access;
}

void SetDefaultTextureLookup(DefaultTextureLookup lookup)
{
    s_DefaultTexture = lookup;
}

TextureID GetDefaultTextureForDimension(int dimension)
{
    return s_DefaultTexture != nullptr ? s_DefaultTexture(dimension) : TextureID();
}
