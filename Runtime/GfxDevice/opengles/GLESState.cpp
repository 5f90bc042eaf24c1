/*
 * Keeps a device's record of its current program and texture unit settings. The program record
 * saves GL calls; the other functions only store values and make none.
 */
#include "Runtime/GfxDevice/opengles/GLESState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

void UseProgramGLES(GLESCurrentObjects& state, unsigned program)
{
    GLESFunctions& gl = GetGL();
    if (state.program != static_cast<int>(program))
    {
        gl.UseProgram(program);
        state.program = static_cast<int>(program);
    }
    else if (GetGraphicsCaps().needsProgramRebind)
    {
        // The program is already current, so binding 0 in between turns the second call into a
        // real change.
        gl.UseProgram(0);
        gl.UseProgram(program);
    }
}

void SetTopologyGLES(GLESCurrentObjects& state, int primitiveType)
{
    state.topology = primitiveType;
}

void TextureUnitStateGLES::Reset()
{
    textureMatrix.MakeIdentity();
    // Resets to values that mark the setting as unknown, not to GL's defaults.
    for (float& channel : constantColor)
        channel = -1.0F;
    mipBias = 1000000.0F;
    texture = -1;
    colorCombiner = -1;
    alphaCombiner = -1;
    dimension = 0;
    texGenMode = -1;
    identityMatrix = true;
    projected = false;
    needsPosition = false;
    needsNormal = false;
    target = -1;
    samplerFlags = 0;
}

void ResetTextureUnitStateGLES(TextureUnitStateGLES& unit)
{
    unit.Reset();
}

void SetTexGenModeGLES(TextureUnitStateGLES& unit, int mode)
{
    unit.texGenMode = mode;
    // Eye linear (3) needs the position only, cube reflect (4) the normal only; 0 and the unknown
    // mode -1 need neither.
    unit.needsPosition = mode == 2 || mode == 3;
    unit.needsNormal = mode == 1 || mode == 4 || mode == 5;
}
