#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Object;
class Texture;
namespace Teolin
{
class TexEnv;
}

// What texture environments read of a Texture and how they join its user
// list. Textures live above the shader runtime; their code installs this
// table. Until it does, a texture reads as an unbound 2D texture of size 1
// and keeps no users.
// Texture's class id (declared with the class above this module), for the
// saved material slots and script calls that find a texture by instance id.
constexpr ClassID kTexEnvTextureClassID = 27;

struct TexEnvTextureAccess
{
    TextureID (*getTextureID)(const Texture* texture);
    int (*getDimension)(const Texture* texture);
    void (*getTexelSize)(const Texture* texture, float* outX, float* outY);
    int (*getGLWidth)(const Texture* texture);
    int (*getGLHeight)(const Texture* texture);
    void (*getUVScale)(const Texture* texture, float* outX, float* outY);
    float (*getMipBias)(const Texture* texture);
    // Returns the environment's position in the texture's user list.
    int (*addTexEnvUser)(Texture* texture, Teolin::TexEnv* env);
    void (*removeTexEnvUser)(Texture* texture, Teolin::TexEnv* env, int userIndex);
    // The texture behind a loaded object already checked to be of a texture
    // class (saved material slots hold bare instance ids).
    Texture* (*textureFromObject)(Object* object);
    // The instance id a saved slot keeps for the texture.
    int32_t (*getInstanceID)(const Texture* texture);
};

// Null restores the table that knows no textures. The table must outlive its use.
void SetTexEnvTextureAccess(const TexEnvTextureAccess* access);
const TexEnvTextureAccess& GetTexEnvTextureAccess();

// The id of the process-wide default texture of a dimension (0 none .. 5
// any), which an environment without any texture binds. The texture code
// installs it; without it there is none.
typedef TextureID (*DefaultTextureLookup)(int dimension);
void SetDefaultTextureLookup(DefaultTextureLookup lookup);
TextureID GetDefaultTextureForDimension(int dimension);
