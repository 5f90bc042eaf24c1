#pragma once
#include "Runtime/Core/Math.h"

// The GL objects a GLES device last made current, so that a request for
// the current one makes no GL call.
struct GLESCurrentObjects
{
    int program = -1;
    // The GfxPrimitiveType of the draw being prepared.
    int topology = 0;
};

// glUseProgram only when the program differs (or the driver needs a rebind).
void UseProgramGLES(GLESCurrentObjects& state, unsigned program);
void SetTopologyGLES(GLESCurrentObjects& state, int primitiveType);

// What a device last set on one texture unit; -1 and the like mean unknown.
struct TextureUnitStateGLES
{
    Matrix4x4f textureMatrix;
    float constantColor[4];
    float mipBias;
    int texture;
    int colorCombiner;
    int alphaCombiner;
    int dimension;
    int texGenMode;
    bool identityMatrix;
    bool projected;
    bool needsPosition;
    bool needsNormal;
    int target;
    int samplerFlags;

    TextureUnitStateGLES() { Reset(); }
    void Reset();
};

void ResetTextureUnitStateGLES(TextureUnitStateGLES& unit);
// Modes: 0 none, 1 sphere map, 2 object, 3 eye linear, 4 cube reflect, 5 cube normal.
void SetTexGenModeGLES(TextureUnitStateGLES& unit, int mode);
