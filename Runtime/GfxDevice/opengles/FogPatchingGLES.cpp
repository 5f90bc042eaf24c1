/*
 * Makes a separate GL program for each fog mode asked for and stores it in the mode's slot of the
 * GLSL program. A request passes the early exits, patches the two shader texts, compiles them, and
 * then gathers parameters and fog uniform locations. The failed flag makes a bad mode cost one
 * attempt, since later requests return 0 at once.
 */
#include "Runtime/GfxDevice/opengles/FogPatchingGLES.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

namespace
{
void DropVariant(GlslGpuProgramGLES& program, int fogMode)
{
    // The names must be read and deleted before SetVariant overwrites them with 0. GL keeps a
    // deleted shader alive while it is attached, so deleting the shaders ahead of the program is
    // allowed.
    GLESFunctions& gl = GetGL();
    if (program.GetVertexShader(fogMode) != 0)
        gl.DeleteShader(program.GetVertexShader(fogMode));
    if (program.GetFragmentShader(fogMode) != 0)
        gl.DeleteShader(program.GetFragmentShader(fogMode));
    if (program.GetGLProgram(fogMode) != 0)
        gl.DeleteProgram(program.GetGLProgram(fogMode));
    program.SetVariant(fogMode, 0, 0, 0);
    program.SetFogFailed(fogMode, true);
}
} // namespace

int PatchFogIntoProgramGLES(GlslGpuProgramGLES& program, int fogMode, GpuProgramParameters& params,
                            ChannelAssigns& channels)
{
    if (fogMode <= 0 || fogMode > 3)
        return 0;
    if (program.HasFogFailed(fogMode) || program.GetVertexText().empty() || program.GetFragmentText().empty())
        return 0;
    // A variant built earlier is reused, and params and channels are then left untouched.
    if (program.GetGLProgram(fogMode) != 0)
        return fogMode;

    EngineString vertex(program.GetVertexText().c_str(), program.GetVertexText().size());
    EngineString fragment(program.GetFragmentText().c_str(), program.GetFragmentText().size());
    // Per-vertex fog colour when two more four-component varyings fit.
    const bool perVertex = HasRoomForFogVaryings(program.GetVertexText(), GetGraphicsCaps().maxVaryings);
    if (!PatchFogIntoShaderSources(vertex, fragment, fogMode, perVertex))
    {
        // No GL object exists yet at this point, so setting the flag is all the cleanup needed.
        ConsolePrint("failed to patch fog code into shader\n");
        program.SetFogFailed(fogMode, true);
        return 0;
    }
    // The new program object goes into the slot before compiling, so that DropVariant finds it
    // there if the compile fails.
    program.SetVariant(fogMode, GetGL().CreateProgram(), 0, 0);
    if (!CompileGLSLProgram(program, fogMode, std::string(vertex.c_str()), std::string(fragment.c_str()), channels))
    {
        DropVariant(program, fogMode);
        return 0;
    }
    const unsigned glProgram = program.GetGLProgram(fogMode);
    BindGLSLProgramParameters(glProgram, params, nullptr);
    GLESFunctions& gl = GetGL();
    // GL gives location -1 for a uniform the linked program does not use.
    program.SetFogLocations(fogMode, gl.GetUniformLocation(glProgram, "_orvel_FogColor"),
                            gl.GetUniformLocation(glProgram, "_orvel_FogParams"));
    params.MakeReady();
    program.CreateValueCache(fogMode, params);
    return fogMode;
}
