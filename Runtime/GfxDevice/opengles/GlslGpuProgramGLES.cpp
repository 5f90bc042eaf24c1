/*
 * Turns shader text into linked GL programs, lists their uniforms as engine parameters and uploads
 * the values when a program is applied. A shader program has room for one GL program per fog mode,
 * 0 to 3, and ApplyGLSLProgram picks among them by the device's fog settings. Attribute locations
 * are set before a link, uniforms are gathered after it, and the value cache is sized last, from
 * the gathered parameters. s_CurrentObjects records the program in use for all of this code, while
 * each program's cache remembers the vector values GL already holds for it. The fixed-function
 * program takes the same path with shaders made elsewhere and built-in values alone.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/FogShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include "Runtime/GfxDevice/opengles/GLESState.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/opengles/UniformBufferCacheGLES.h"

namespace
{
// One row ties together the attribute's name in the vertex text, its fixed location, the vertex
// component it feeds and the key ChannelOfName turns into a mesh channel.
struct FixedAttribute
{
    const char* name;
    int location; // -1: none
    VertexComponent input;
    const char* channelName;
};

// The engine's vertex inputs and where they live in every program.
const FixedAttribute kAttributes[12] = {
    {"_glesVertex", 0, kVertexCompVertex, "Vertex"},
    {"_glesColor", 1, kVertexCompColor, "Color"},
    {"_glesNormal", 2, kVertexCompNormal, "Normal"},
    {"_gles_unused__", -1, kVertexCompTexCoord, ""},
    {"_glesMultiTexCoord0", 3, kVertexCompTexCoord0, "TexCoord"},
    {"_glesMultiTexCoord1", 4, kVertexCompTexCoord1, "TexCoord1"},
    {"_glesMultiTexCoord2", 5, kVertexCompTexCoord2, "TexCoord2"},
    {"_glesMultiTexCoord3", 6, kVertexCompTexCoord3, "TexCoord3"},
    {"_glesMultiTexCoord4", 7, static_cast<VertexComponent>(9), "TexCoord4"},
    {"_glesMultiTexCoord5", 8, static_cast<VertexComponent>(10), "TexCoord5"},
    {"_glesMultiTexCoord6", 9, static_cast<VertexComponent>(11), "TexCoord6"},
    {"_glesMultiTexCoord7", 10, kVertexCompTexCoord7, "TexCoord7"},
};

// The mesh channel of an attribute's channel name; only the first six
// channel names have one.
ShaderChannel ChannelOfName(const char* name)
{
    static const struct
    {
        const char* name;
        ShaderChannel channel;
    } kChannels[] = {{"Vertex", kShaderChannelVertex},     {"Color", kShaderChannelColor},
                     {"Normal", kShaderChannelNormal},     {"TexCoord", kShaderChannelTexCoord0},
                     {"TexCoord1", kShaderChannelTexCoord1}};
    // A name without a row, such as "TexCoord2" or the empty one, gives kShaderChannelNone:
    // BindGLSLAttributes may still fix its location but binds no mesh channel to it.
    for (const auto& entry : kChannels)
    {
        if (std::strcmp(entry.name, name) == 0)
            return entry.channel;
    }
    return kShaderChannelNone;
}

struct BuiltinMapping
{
    std::string glslName;
    std::string builtinName;
};

// Built once, on first use: four fields for four lights plus the ambient row, 17 in total. For
// example "_glesLightSource[2].diffuse" maps to "orvel_LightColor2".
const std::vector<BuiltinMapping>& BuiltinMappings()
{
    static const std::vector<BuiltinMapping> table = [] {
        std::vector<BuiltinMapping> rows;
        const char* const fields[4][2] = {{"diffuse", "orvel_LightColor"},
                                          {"position", "orvel_LightPosition"},
                                          {"spotDirection", "orvel_SpotDirection"},
                                          {"atten", "orvel_LightAtten"}};
        for (const auto& field : fields)
        {
            for (int light = 0; light < 4; ++light)
                rows.push_back({"_glesLightSource[" + std::to_string(light) + "]." + field[0],
                                field[1] + std::to_string(light)});
        }
        rows.push_back({"_glesLightModel.ambient", "glstate_lightmodel_ambient"});
        return rows;
    }();
    return table;
}

// The pointer returned points into the static table, which does not change after it is built, so
// callers need not copy it at once. Null means the uniform keeps its own name.
const char* MappedBuiltinName(const std::string& name)
{
    for (const BuiltinMapping& row : BuiltinMappings())
    {
        if (row.glslName == name)
            return row.builtinName.c_str();
    }
    return nullptr;
}

// A program of -1 means that the one in use is not known. Code that deletes a program has to reset
// this record if it names that program.
GLESCurrentObjects s_CurrentObjects;

// The length test asks for at least one character before "[0]", so the base name left after
// cutting the suffix is not empty.
bool EndsWithIndexZero(const std::string& name)
{
    return name.size() >= 4 && name.compare(name.size() - 3, 3, "[0]") == 0;
}

// The length of the leading blank characters and whole "#" lines.
size_t LeadingDirectivesLength(const std::string& text)
{
    // For "\n#version 100\nvoid" the newline moves the position to 1, the directive line moves it
    // to 14, and the 'v' ends the scan, giving 14. A directive without a newline after it runs to
    // the end of the text. A comment also ends the scan.
    size_t position = 0;
    while (position < text.size())
    {
        const char c = text[position];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
        {
            ++position;
            continue;
        }
        if (c != '#')
            break;
        const size_t end = text.find('\n', position);
        position = end == std::string::npos ? text.size() : end + 1;
    }
    return position;
}

// With cbIndex -1 the location is a GL uniform location; otherwise it is the byte offset inside
// that uniform block. Sampler units are set in GL right here, so with assignUnits the program must
// already be in use.
void AddUniform(GpuProgramParameters& params, PropertyNamesSet* names, const char* name, GLenum type, int location,
                int cbIndex, bool assignUnits)
{
    switch (type)
    {
        case GL_FLOAT: params.AddVectorParam(location, GpuProgramParameters::kValueFloat, 1, name, cbIndex, names); break;
        case GL_FLOAT_VEC2: params.AddVectorParam(location, GpuProgramParameters::kValueFloat, 2, name, cbIndex, names); break;
        case GL_FLOAT_VEC3: params.AddVectorParam(location, GpuProgramParameters::kValueFloat, 3, name, cbIndex, names); break;
        case GL_FLOAT_VEC4: params.AddVectorParam(location, GpuProgramParameters::kValueFloat, 4, name, cbIndex, names); break;
        case GL_INT: params.AddVectorParam(location, GpuProgramParameters::kValueInt, 1, name, cbIndex, names); break;
        case GL_INT_VEC2: params.AddVectorParam(location, GpuProgramParameters::kValueInt, 2, name, cbIndex, names); break;
        case GL_INT_VEC3: params.AddVectorParam(location, GpuProgramParameters::kValueInt, 3, name, cbIndex, names); break;
        case GL_INT_VEC4: params.AddVectorParam(location, GpuProgramParameters::kValueInt, 4, name, cbIndex, names); break;
        case GL_BOOL: params.AddVectorParam(location, GpuProgramParameters::kValueBool, 1, name, cbIndex, names); break;
        case GL_BOOL_VEC2: params.AddVectorParam(location, GpuProgramParameters::kValueBool, 2, name, cbIndex, names); break;
        case GL_BOOL_VEC3: params.AddVectorParam(location, GpuProgramParameters::kValueBool, 3, name, cbIndex, names); break;
        case GL_BOOL_VEC4: params.AddVectorParam(location, GpuProgramParameters::kValueBool, 4, name, cbIndex, names); break;
        case GL_FLOAT_MAT3: params.AddMatrixParam(location, GpuProgramParameters::kValueFloat, name, 3, 3, cbIndex, names); break;
        case GL_FLOAT_MAT4: params.AddMatrixParam(location, GpuProgramParameters::kValueFloat, name, 4, 4, cbIndex, names); break;
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
        {
            if (!assignUnits)
                break;
            // Units are given out in the order samplers are met: the third one gets unit 2, the
            // number of texture parameters added before it. Cube maps are passed as dimension 4.
            const int dimension = type == GL_SAMPLER_3D ? 3 : (type == GL_SAMPLER_CUBE || type == GL_SAMPLER_CUBE_SHADOW) ? 4 : 2;
            const int unit = static_cast<int>(params.GetTextureParams().size());
            GetGL().Uniform1i(location, unit);
            params.AddTextureParam(unit, -1, name, dimension, names);
            break;
        }
        default: break; // 2x2 matrices and other kinds are not used
    }
}

// Compares bits rather than numbers. A NaN thus matches itself and is not sent again and again,
// while 0.0 and -0.0 differ and the change is sent. The copies through memcpy avoid reading floats
// through an integer pointer.
bool SameBits(const float* a, const float* b, int count)
{
    if (count == 1)
    {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y;
    }
    if (count == 2)
    {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        return x == y;
    }
    return std::memcmp(a, b, static_cast<size_t>(count) * 4) == 0;
}

// The program the cache belongs to must be in use, since glUniform calls act on the current
// program. A negative location stands for a uniform the program does not have and is ignored.
void SetUniformN(int count, UniformValueCacheGLES& cache, int type, int location, const float* values)
{
    if (location < 0)
        return;
    // The cache keeps four floats per location, in the form before any conversion to integers. A
    // location past its end is simply sent every time.
    if (location < cache.GetLength())
    {
        float* cached = cache.At(location);
        if (SameBits(cached, values, count))
            return;
        std::memcpy(cached, values, static_cast<size_t>(count) * 4);
    }
    GLESFunctions& gl = GetGL();
    if (type == GpuProgramParameters::kValueFloat)
    {
        switch (count)
        {
            case 1: gl.Uniform1fv(location, 1, values); break;
            case 2: gl.Uniform2fv(location, 1, values); break;
            case 3: gl.Uniform3fv(location, 1, values); break;
            default: gl.Uniform4fv(location, 1, values); break;
        }
        return;
    }
    // Booleans take this path as well: GL accepts integer calls for them and reads 0 as false.
    GLint integers[4] = {};
    // Property values are floats of any size: NaN and values past the range
    // must not reach a plain conversion.
    for (int i = 0; i < count; ++i)
        integers[i] = SaturatingTruncate(values[i]);
    switch (count)
    {
        case 1: gl.Uniform1iv(location, 1, integers); break;
        case 2: gl.Uniform2iv(location, 1, integers); break;
        case 3: gl.Uniform3iv(location, 1, integers); break;
        default: gl.Uniform4iv(location, 1, integers); break;
    }
}

// Bytes a parameter list takes in a values buffer.
const uint8_t* SkipValueList(const std::vector<GpuProgramParameters::ValueParameter>& list, const uint8_t* values)
{
    for (const GpuProgramParameters::ValueParameter& param : list)
    {
        // A plain vector takes 16 bytes whatever its column count; anything else is an int32 count
        // followed by that many floats. One vector and one 4x4 matrix take 16 + 4 + 64 = 84 bytes.
        // This must stay in step with how UploadGLSLUniforms reads the same buffer.
        if (param.rows == 1 && param.arraySize < 2)
        {
            values += 16;
            continue;
        }
        int32_t count = 0;
        std::memcpy(&count, values, 4);
        values += 4 + static_cast<size_t>(std::max(count, 0)) * 4;
    }
    return values;
}
} // namespace

GLESCurrentObjects& GetGLESCurrentObjects()
{
    return s_CurrentObjects;
}

// Resets what is recorded about the context's bindings. The uniform value caches are not touched:
// they mirror values stored in the program objects, not in the context.
void InvalidateGLESProgramState()
{
    s_CurrentObjects = GLESCurrentObjects();
    GetGLESStateShadow().Invalidate();
}

void UniformValueCacheGLES::Create(int length)
{
    values.assign(static_cast<size_t>(std::max(length, 0)) * 4, 0.0F);
    // All bits set is a NaN pattern that ordinary values do not have, so the first value set at a
    // location differs from the cache and reaches GL, even if it is zero.
    const uint32_t allBits = 0xFFFFFFFFu;
    for (float& value : values)
        std::memcpy(&value, &allBits, 4);
}

// Null or empty text leaves the object without a GL program, and ApplyGLSLProgram then returns at
// once. Otherwise a GL context must be current, and the parameters and channel assignments found
// are written into status.
GlslGpuProgramGLES::GlslGpuProgramGLES(const char* text, GpuProgramCreateStatus& status)
{
    m_ImplType = kGpuProgramGLSLES;
    status.kind = 1;
    if (text == nullptr || *text == '\0')
        return;
    // Set before anything can fail and cleared only at the end, once the program has linked and
    // its textures fit the available units.
    m_NotSupported = true;
    GLESFunctions& gl = GetGL();
    m_Programs[0] = gl.CreateProgram();
    std::string remainder = text;
    std::string vertex = ExtractGLSLSection("VERTEX", remainder, remainder);
    std::string fragment = ExtractGLSLSection("FRAGMENT", remainder, remainder);
    // What is left outside the two sections is common to both stages and goes in front of each.
    // Text made of C, a VERTEX section V and a FRAGMENT section F gives C + V and C + F.
    vertex = remainder + vertex;
    fragment = remainder + fragment;
    if (CompileGLSLProgram(*this, 0, vertex, fragment, status.GetChannelAssigns()))
    {
        m_VertexText = vertex;
        m_SourceText = fragment;
        GpuProgramParameters& params = status.GetParameters();
        BindGLSLProgramParameters(m_Programs[0], params, nullptr);
        // Has to follow the gathering of parameters, because their locations decide the length of
        // the cache.
        CreateValueCache(0, params);
        if (static_cast<int>(params.GetTextureParams().size()) > GetGraphicsCaps().maxTexUnits)
            WarningString(FormatString("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.",
                                       GetLoadingShaderName()));
        else
            m_NotSupported = false;
        return;
    }
    LogGLSLError(m_Programs[0], 2, nullptr);
    WarningString(FormatString("Warning: Creation of shader '%s' failed.", GetLoadingShaderName()));
    // Nothing unlinked may be kept: applying it would bind a program GL refuses.
    if (m_VertexShaders[0] != 0)
        gl.DeleteShader(m_VertexShaders[0]);
    if (m_FragmentShaders[0] != 0)
        gl.DeleteShader(m_FragmentShaders[0]);
    gl.DeleteProgram(m_Programs[0]);
    // With the names at 0 the destructor does not delete them a second time, when GL may have
    // given them to other objects, and ApplyGLSLProgram takes the program as absent.
    m_Programs[0] = m_VertexShaders[0] = m_FragmentShaders[0] = 0;
}

// Deletes the objects of all four fog modes, including those handed over through SetVariant, so
// the context that owns them must be current. Shaders still attached are freed by GL once their
// program goes.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GLESFunctions& gl = GetGL();
    for (int mode = 0; mode < 4; ++mode)
    {
        if (m_VertexShaders[mode] != 0)
            gl.DeleteShader(m_VertexShaders[mode]);
        if (m_FragmentShaders[mode] != 0)
            gl.DeleteShader(m_FragmentShaders[mode]);
        if (m_Programs[mode] != 0)
        {
            // GL may give the deleted name to a new program. A stale record would then claim that
            // the new program is already in use.
            if (s_CurrentObjects.program == static_cast<int>(m_Programs[mode]))
                s_CurrentObjects.program = -1;
            gl.DeleteProgram(m_Programs[mode]);
        }
    }
}

// The object takes ownership of the three names: its destructor deletes them. The mode is used as
// an array index without a check and must be 0 to 3.
void GlslGpuProgramGLES::SetVariant(int fogMode, unsigned program, unsigned vertexShader, unsigned fragmentShader)
{
    m_Programs[fogMode] = program;
    m_VertexShaders[fogMode] = vertexShader;
    m_FragmentShaders[fogMode] = fragmentShader;
}

// A location of -1 means the variant does not use that fog uniform. Call this before
// CreateValueCache for the same mode, which counts these locations in the cache length.
void GlslGpuProgramGLES::SetFogLocations(int fogMode, int colorLocation, int paramsLocation)
{
    m_FogColorLocations[fogMode] = colorLocation;
    m_FogParamsLocations[fogMode] = paramsLocation;
}

// The result is the highest cached location plus one. With vectors at 0 and 5 and nothing higher
// it is 6; with nothing but -1 it is 0 and the cache is empty. Matrices are not counted because
// they are uploaded without the cache.
int ValueCacheLength(const GpuProgramParameters& params, int fogColorLocation, int fogParamsLocation)
{
    int largest = std::max(fogColorLocation, fogParamsLocation);
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        if (param.rows == 1 && param.arraySize == 1)
            largest = std::max(largest, param.index);
    }
    largest = std::max(largest, params.GetBuiltinParams().vec.gpuIndex);
    return largest + 1;
}

void GlslGpuProgramGLES::CreateValueCache(int fogMode, const GpuProgramParameters& params)
{
    m_ValueCaches[fogMode].Create(ValueCacheLength(params, m_FogColorLocations[fogMode], m_FogParamsLocations[fogMode]));
}

GpuProgram* CreateGlslGpuProgramGLES(const char* body, GpuProgramCreateStatus& status)
{
    return new GlslGpuProgramGLES(body, status);
}

// Cuts the body of an #ifdef block out of the text. "A#ifdef VERTEX\nB#endif\nC" gives the section
// "\nB" and the remainder "A\nC". If the block is absent or has no closing #endif, the result is
// empty and remainder is not written.
std::string ExtractGLSLSection(const char* name, const std::string& text, std::string& remainder)
{
    const std::string opening = std::string("#ifdef ") + name;
    const size_t start = text.find(opening);
    if (start == std::string::npos)
        return std::string();
    const size_t bodyStart = start + opening.size();
    size_t position = bodyStart;
    int depth = 1;
    while (true)
    {
        const size_t endif = text.find("#endif", position);
        if (endif == std::string::npos)
            return std::string();
        // Searching for "#if" also finds #ifdef and #ifndef, so any nested conditional raises the
        // depth and its #endif does not close the section.
        const size_t nestedIf = text.find("#if", position);
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            ++depth;
            position = nestedIf + 1;
            continue;
        }
        if (--depth == 0)
        {
            // The section is copied before remainder is assigned, since the constructor passes the
            // same string as text and remainder and the assignment overwrites both.
            const std::string section = text.substr(bodyStart, endif - bodyStart);
            remainder = text.substr(0, start) + text.substr(endif + 6);
            return section;
        }
        position = endif + 1;
    }
}

// Must run before the program is linked, as GL applies bound locations at the next link. Names are
// found by a plain text search, so a mention in a comment counts as well. For one program this can
// run twice: before a cached binary is tried and again if that binary does not load.
bool BindGLSLAttributes(const std::string& vertexText, ChannelAssigns& channels, unsigned program)
{
    GLESFunctions& gl = GetGL();
    const int maxAttributes = GetGraphicsCaps().maxVertexAttribs;
    for (const FixedAttribute& attribute : kAttributes)
    {
        if (vertexText.find(attribute.name) == std::string::npos)
            continue;
        ORVEL_GUARD(attribute.location < maxAttributes, "Shader uses too many vertex attributes for this platform",
                    false);
        if (attribute.location >= 0)
            gl.BindAttribLocation(program, static_cast<GLuint>(attribute.location), attribute.name);
        const ShaderChannel channel = ChannelOfName(attribute.channelName);
        if (channel != kShaderChannelNone)
            channels.Bind(channel, attribute.input);
    }
    // A single mention of TANGENT is not enough; at least two are needed before a tangent input is
    // set up.
    const size_t first = vertexText.find("TANGENT");
    if (first != std::string::npos && vertexText.find("TANGENT", first + 1) != std::string::npos)
    {
        for (int input = 7; input <= 11; ++input)
        {
            // Tangents go to the first component from 7 to 11 that has no source yet. Subtracting
            // 2 gives the location kAttributes uses for that component: component 9 is at location
            // 7 there.
            const VertexComponent component = static_cast<VertexComponent>(input);
            if (channels.GetSourceForTarget(component) != kShaderChannelNone)
                continue;
            channels.Bind(kShaderChannelTangent, component);
            gl.BindAttribLocation(program, static_cast<GLuint>(input - 2), "_glesTANGENT");
            break;
        }
    }
    return true;
}

// Gives a fog variant the same vertex layout as the base program, so one vertex setup serves both.
// The source must be linked, as its active attributes are known only then, and the destination
// must not be linked yet.
void CopyAttributeLocations(unsigned destination, unsigned source)
{
    GLESFunctions& gl = GetGL();
    GLint count = 0;
    gl.GetProgramiv(source, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveAttrib(source, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        const GLint location = gl.GetAttribLocation(source, name);
        // Built-in inputs such as gl_VertexID are reported as active but have no location, so they
        // cannot be bound.
        if (location >= 0)
            gl.BindAttribLocation(destination, static_cast<GLuint>(location), name);
    }
}

// GLSL ES has no default float precision in fragment shaders, and a #version line must stay first.
// The statement therefore goes behind the leading directives: "#version 300 es\nvoid main..."
// becomes "#version 300 es\nprecision mediump float;\nvoid main...".
std::string InsertFragmentPrecision(const std::string& fragmentText, bool highp)
{
    const size_t split = LeadingDirectivesLength(fragmentText);
    return fragmentText.substr(0, split) + (highp ? "precision highp float;\n" : "precision mediump float;\n") +
           fragmentText.substr(split);
}

// The GL program for fogMode must exist already, and for modes above 0 the program of mode 0 must
// be linked. A cached binary is tried first, and if it fails the text is compiled as usual. On
// failure the shaders made so far stay recorded in the program object, where the caller or the
// destructor can delete them.
bool CompileGLSLProgram(GlslGpuProgramGLES& program, int fogMode, const std::string& vertexText,
                        const std::string& fragmentText, ChannelAssigns& channels)
{
    GLESFunctions& gl = GetGL();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLuint glProgram = program.m_Programs[fogMode];
    const std::string fragment = InsertFragmentPrecision(fragmentText, caps.useHighpFragment);
    std::string cacheKey;
    if (caps.hasProgramBinary)
    {
        cacheKey = ProgramBinaryCacheKey(fogMode, vertexText, fragment);
        uint32_t format = 0;
        std::vector<uint8_t> binary;
        if (ReadCachedProgramBinary(cacheKey, format, binary))
        {
            // For mode 0 the attributes are gone through even with a cached binary, because this
            // also fills channels. Variants take over locations alone, so channels is not touched
            // for them.
            const bool bound = fogMode == 0 ? BindGLSLAttributes(vertexText, channels, glProgram)
                                            : (CopyAttributeLocations(glProgram, program.m_Programs[0]), true);
            if (bound && LoadProgramBinary(glProgram, format, binary))
                return true;
        }
    }
    // Checked before any shader object is made. The search for "texture2D" also catches longer
    // names such as texture2DLod.
    if (vertexText.find("texture2D") != std::string::npos || vertexText.find("tex2D") != std::string::npos)
    {
        if (caps.maxVertexTextureUnits <= 0)
        {
            ConsolePrint("GLES20: %s:\n", GetLoadingShaderName());
            ConsolePrint("GLES20: vprog textures are used, but not supported.\n");
            return false;
        }
    }
    const GLuint vertexShader = gl.CreateShader(GL_VERTEX_SHADER);
    program.m_VertexShaders[fogMode] = vertexShader;
    if (fogMode == 0)
    {
        if (!BindGLSLAttributes(vertexText, channels, glProgram))
            return false;
    }
    else
        CopyAttributeLocations(glProgram, program.m_Programs[0]);
    const bool vertexCompiled = CompileGLSLShader(vertexShader, 0, vertexText);

    const GLuint fragmentShader = gl.CreateShader(GL_FRAGMENT_SHADER);
    program.m_FragmentShaders[fogMode] = fragmentShader;
    const bool fragmentCompiled = CompileGLSLShader(fragmentShader, 1, fragment);
    // Tested after both stages have been compiled, so that errors in both are logged in one go.
    if (!vertexCompiled || !fragmentCompiled)
        return false;

    gl.AttachShader(glProgram, vertexShader);
    gl.AttachShader(glProgram, fragmentShader);
    gl.LinkProgram(glProgram);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(glProgram, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        LogGLSLError(glProgram, 2, nullptr);
        return false;
    }
    // Stored only after a successful link. The key was made from the same fog mode and texts
    // above, so the next creation from them finds this binary.
    if (caps.hasProgramBinary)
        StoreProgramBinary(glProgram, cacheKey);
    return true;
}

// kind, 0 for vertex and 1 for fragment, serves the log alone; the shader object must have been
// created for the matching stage. The source is passed without a length, so GL reads it up to its
// terminating zero.
bool CompileGLSLShader(unsigned shader, int kind, const std::string& text)
{
    GLESFunctions& gl = GetGL();
    const GLchar* source = text.c_str();
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return true;
    LogGLSLError(shader, kind, text.c_str());
    return false;
}

// kind 2 reads a program's log, 0 and 1 a shader's. False means GL had no message to give. A kind
// out of range returns true without logging anything. Messages are cut to 4095 characters by the
// buffer.
bool LogGLSLError(unsigned object, int kind, const char* text)
{
    if (kind < 0 || kind > 2)
        return true;
    GLESFunctions& gl = GetGL();
    char log[4096] = {};
    GLsizei length = 0;
    if (kind == 2)
        gl.GetProgramInfoLog(object, sizeof(log), &length, log);
    else
        gl.GetShaderInfoLog(object, sizeof(log), &length, log);
    if (length <= 0 || log[0] == '\0')
        return false;
    if (text != nullptr)
    {
        ConsolePrint("-------- %s\n", GetLoadingShaderName());
        ConsolePrint("-------- failed compiling %s:\n", kind == 0 ? "vertex program" : "fragment shader");
        PrintLinesToConsole(text);
    }
    ErrorString(FormatString("-------- GLSL error: %s\n\n", log));
    return true;
}

void GatherGLSLUniforms(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names, bool assignUnits)
{
    GLESFunctions& gl = GetGL();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    // Blocks are handled only if every entry point needed below is present, as calling a null
    // entry would crash.
    const bool uniformBlocks = caps.hasUniformBuffers && table != nullptr && table->getActiveUniformBlockiv != nullptr &&
                               table->getActiveUniformBlockName != nullptr && table->uniformBlockBinding != nullptr &&
                               table->getActiveUniformsiv != nullptr;
    if (uniformBlocks)
    {
        GLint blocks = 0;
        gl.GetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
        {
            char name[1024] = {};
            GLsizei length = 0;
            table->getActiveUniformBlockName(program, static_cast<GLuint>(block), sizeof(name), &length, name);
            GLint size = 0;
            table->getActiveUniformBlockiv(program, static_cast<GLuint>(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            params.AddConstantBuffer(name, size, block);
            // Each block is bound to the binding point equal to its own index, so block 2 reads
            // from binding 2. The same index goes to AddConstantBuffer and is the cbIndex of the
            // block's members.
            table->uniformBlockBinding(program, static_cast<GLuint>(block), static_cast<GLuint>(block));
        }
    }

    GLint count = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char nameBuffer[1024] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(program, static_cast<GLuint>(i), sizeof(nameBuffer), &length, &size, &type, nameBuffer);
        std::string name(nameBuffer);
        // The fog uniforms are left out of the parameter list because ApplyGLSLProgram sets them
        // through their stored locations. Names starting with "gl_" belong to GL.
        if (name == "_orvel_FogParams" || name == "_orvel_FogColor" || name.compare(0, 3, "gl_") == 0)
            continue;

        int location = gl.GetUniformLocation(program, name.c_str());
        int cbIndex = -1;
        // Members of a uniform block have no location. Their byte offset is passed in its place,
        // together with the block index. A uniform outside any block gets a block index of -1 and
        // keeps location -1.
        if (location == -1 && uniformBlocks)
        {
            const GLuint index = static_cast<GLuint>(i);
            GLint blockIndex = -1;
            GLint offset = -1;
            table->getActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            table->getActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
            if (blockIndex >= 0)
            {
                location = offset;
                cbIndex = blockIndex;
            }
        }

        // GL reports an array once, as "_Weights[0]" with its size. With size 3 it becomes three
        // parameters, "_Weights0", "_Weights1" and "_Weights2"; with size 1 it becomes "_Weights0"
        // alone.
        const bool endsWithIndex = EndsWithIndexZero(name);
        if (!endsWithIndex && size <= 1)
        {
            const char* builtin = MappedBuiltinName(name);
            AddUniform(params, names, builtin != nullptr ? builtin : name.c_str(), type, location, cbIndex, assignUnits);
            continue;
        }
        std::string base = endsWithIndex ? name.substr(0, name.size() - 3) : name;
        int elements = size;
        if (elements > 99)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            elements = 99;
        }
        if (elements < 2)
        {
            AddUniform(params, names, endsWithIndex ? (base + "0").c_str() : base.c_str(), type, location, cbIndex,
                       assignUnits);
            continue;
        }
        for (int element = 0; element < elements; ++element)
        {
            const std::string digits = std::to_string(element);
            // Each element is looked up by name rather than counted up from the first location.
            const int elementLocation = gl.GetUniformLocation(program, (base + "[" + digits + "]").c_str());
            AddUniform(params, names, (base + digits).c_str(), type, elementLocation, cbIndex, assignUnits);
        }
    }
}

void BindGLSLProgramParameters(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    if (program == 0)
        return;
    // Gathering with assigned units calls glUniform1i for every supported sampler, and that acts
    // on the program in use.
    UseProgramGLES(s_CurrentObjects, program);
    GatherGLSLUniforms(program, params, names, true);
    GfxDevice* device = GetBackendGfxDevice();
    if (device == nullptr)
        return;
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
        device->RegisterConstantBuffer(buffer.name.index, buffer.size, nullptr);
}

// This and its three siblings fix the component count, which sets both how many floats are read
// from values and which GL call is made.
void SetUniform1(UniformValueCacheGLES& cache, int type, int location, const float* values)
{
    SetUniformN(1, cache, type, location, values);
}

void SetUniform2(UniformValueCacheGLES& cache, int type, int location, const float* values)
{
    SetUniformN(2, cache, type, location, values);
}

void SetUniform3(UniformValueCacheGLES& cache, int type, int location, const float* values)
{
    SetUniformN(3, cache, type, location, values);
}

void SetUniform4(UniformValueCacheGLES& cache, int type, int location, const float* values)
{
    SetUniformN(4, cache, type, location, values);
}

// Uploads to the program in use, which must be the one cache belongs to. With values given, they
// are read from the packed buffer in parameter order; with null, built-in values are used, and a
// vector without one gets zeros.
void UploadGLSLUniforms(UniformValueCacheGLES& cache, const GpuProgramParameters& constParams,
                        const BuiltinShaderParams& builtins, const uint8_t* values)
{
    GpuProgramParameters& params = const_cast<GpuProgramParameters&>(constParams);
    params.MakeReady();
    GLESFunctions& gl = GetGL();
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        if (param.rows == 1 && param.arraySize == 1)
        {
            float vector[4];
            if (values != nullptr)
            {
                std::memcpy(vector, values, 16);
                // The step is 16 bytes even for a float or a two-component vector, since the
                // buffer stores vectors at full width.
                values += 16;
            }
            else if (param.name.BuiltinTag() == kShaderPropBuiltinVectorTag && param.name.BuiltinIndex() < kBuiltinVectorCount)
                std::memcpy(vector, builtins.GetVector(param.name.BuiltinIndex()).GetPtr(), 16);
            else
                std::memset(vector, 0, sizeof(vector)); // no built-in of that name
            switch (param.cols)
            {
                case 1: SetUniform1(cache, param.type, param.index, vector); break;
                case 2: SetUniform2(cache, param.type, param.index, vector); break;
                case 3: SetUniform3(cache, param.type, param.index, vector); break;
                default: SetUniform4(cache, param.type, param.index, vector); break;
            }
            continue;
        }
        float matrix[16];
        if (values != nullptr)
        {
            int32_t stored = 0;
            std::memcpy(&stored, values, 4);
            // The copy is limited to the 16 floats that fit, but the step below uses the stored
            // count. A count of 20 copies 16 floats and advances 4 + 80 = 84 bytes, so the next
            // parameter is still read from its own start.
            const int count = std::clamp(stored, 0, 16);
            std::memset(matrix, 0, sizeof(matrix));
            std::memcpy(matrix, values + 4, static_cast<size_t>(count) * 4);
            values += 4 + static_cast<size_t>(std::max(stored, 0)) * 4;
        }
        else if (param.name.BuiltinTag() == kShaderPropBuiltinMatrixTag && param.name.BuiltinIndex() < kBuiltinMatrixCount)
            std::memcpy(matrix, builtins.GetMatrix(param.name.BuiltinIndex()).GetPtr(), 64);
        else
            std::memcpy(matrix, Matrix4x4f().GetPtr(), 64);
        // Tested only after the value has been read, because an absent uniform still takes up room
        // in the buffer.
        if (param.index < 0)
            continue;
        if (param.rows == 3 && param.cols == 3)
        {
            // Leaves out the fourth number of each column and the whole fourth column: elements 3,
            // 7, 11 and 12 to 15 of the 4x4 matrix.
            const float upperLeft[9] = {matrix[0], matrix[1], matrix[2], matrix[4],  matrix[5],
                                        matrix[6], matrix[8], matrix[9], matrix[10]};
            gl.UniformMatrix3fv(param.index, 1, GL_FALSE, upperLeft);
        }
        else
            gl.UniformMatrix4fv(param.index, 1, GL_FALSE, matrix);
    }
}

// Makes the variant for the current fog mode current, then uploads its uniforms, textures and fog
// values in that order. Returns the fog mode used, or 0 if there is no base program. The values
// buffer holds the value parameters, then those of each constant buffer, then one
// TextureBindingRecord per texture.
int ApplyGLSLProgram(GlslGpuProgramGLES& program, const GpuProgramParameters& params, const uint8_t* values)
{
    if (program.GetGLProgram(0) == 0)
        return 0;
    GfxDevice* device = GetBackendGfxDevice();
    int fogMode = device != nullptr ? device->GetFogParams().mode : 0;
    if (fogMode < 0 || fogMode > 3)
        fogMode = 0;
    UseProgramGLES(s_CurrentObjects, program.GetGLProgram(fogMode));
    // Without the fog mode's variant no program is bound: its uniforms have
    // nowhere to go (GL refuses them), and the draw draws nothing.
    const bool bound = program.GetGLProgram(fogMode) != 0;
    UniformValueCacheGLES& cache = program.GetValueCache(fogMode);
    // On the C heap: 4 KB of numbers that script collections need not scan.
    static const BuiltinShaderParams& kNoBuiltins = *new BuiltinShaderParams;
    if (bound)
        UploadGLSLUniforms(cache, params, device != nullptr ? device->GetBuiltinParamValues() : kNoBuiltins, values);

    if (values != nullptr)
    {
        // The walk starts again from the front of the buffer, since the upload moved only its own
        // copy of the pointer. Constant buffer values are stepped over here, not uploaded.
        const uint8_t* textures = SkipValueList(params.GetValueParams(), values);
        for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
            textures = SkipValueList(buffer.valueParams, textures);
        for (const GpuProgramParameters::TextureParameter& texture : params.GetTextureParams())
        {
            ApplyTexEnv(texture.index, texture.index, textures);
            textures += sizeof(TextureBindingRecord);
        }
    }

    // Fog values come from the device, not from the values buffer. They go through the same cache,
    // so unchanged fog makes no GL call.
    if (bound && fogMode > 0 && device != nullptr)
    {
        const GfxFogParams& fog = device->GetFogParams();
        if (program.GetFogColorLocation(fogMode) >= 0)
            SetUniform4(cache, GpuProgramParameters::kValueFloat, program.GetFogColorLocation(fogMode), fog.color.GetPtr());
        if (program.GetFogParamsLocation(fogMode) >= 0)
        {
            const Vector4f fogParams = FogShaderParams(fog, fogMode);
            SetUniform4(cache, GpuProgramParameters::kValueFloat, program.GetFogParamsLocation(fogMode), fogParams.GetPtr());
        }
    }
    return fogMode;
}

// Links two shaders that the caller keeps: neither the failure path nor the destructor deletes
// them. If the link fails m_Program is 0, and Apply does nothing.
FixedFunctionProgramGLES::FixedFunctionProgramGLES(unsigned vertexShader, unsigned fragmentShader)
    : m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    GLESFunctions& gl = GetGL();
    m_Program = gl.CreateProgram();
    const int maxAttributes = GetGraphicsCaps().maxVertexAttribs;
    for (const FixedAttribute& attribute : kAttributes)
    {
        // Locations are bound without looking at the shader text. GL accepts names the program
        // does not use, and they have no effect.
        if (attribute.location >= 0 && attribute.location < maxAttributes)
            gl.BindAttribLocation(m_Program, static_cast<GLuint>(attribute.location), attribute.name);
    }
    gl.AttachShader(m_Program, vertexShader);
    gl.AttachShader(m_Program, fragmentShader);
    gl.LinkProgram(m_Program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        LogGLSLError(m_Program, 2, nullptr);
        gl.DeleteProgram(m_Program);
        m_Program = 0;
        return;
    }
    UseProgramGLES(s_CurrentObjects, m_Program);
    GatherGLSLUniforms(m_Program, m_Params, nullptr, false);
    // Samplers were left out of the gathering above because here the unit comes from the name:
    // u_sampler3 reads unit 3 even if u_sampler1 and u_sampler2 are absent. The program has to be
    // in use for these calls.
    for (int unit = 0; unit < 8; ++unit)
    {
        const int location = gl.GetUniformLocation(m_Program, FormatString("u_sampler%d", unit).c_str());
        if (location >= 0)
            gl.Uniform1i(location, unit);
    }
    if (GfxDevice* device = GetBackendGfxDevice())
    {
        for (const GpuProgramParameters::ConstantBuffer& buffer : m_Params.GetConstantBuffers())
            device->RegisterConstantBuffer(buffer.name.index, buffer.size, nullptr);
    }
    // There are no separate fog uniforms here, so both fog locations are passed as -1 and do not
    // add to the length.
    m_ValueCache.Create(ValueCacheLength(m_Params, -1, -1));
}

FixedFunctionProgramGLES::~FixedFunctionProgramGLES()
{
    if (m_Program == 0)
        return;
    // As with shader programs, the record must not go on naming a program whose name GL can hand
    // out again.
    if (s_CurrentObjects.program == static_cast<int>(m_Program))
        s_CurrentObjects.program = -1;
    GetGL().DeleteProgram(m_Program);
}

// Passes no values buffer, so every parameter is filled from builtins; a matrix that is not built
// in gets a default-constructed one.
void FixedFunctionProgramGLES::Apply(const BuiltinShaderParams& builtins, UniformBufferCacheGLES* uniformBuffers)
{
    if (m_Program == 0)
        return;
    UseProgramGLES(s_CurrentObjects, m_Program);
    if (GetGraphicsCaps().hasUniformBuffers && uniformBuffers != nullptr)
        uniformBuffers->ResetBindIndices();
    UploadGLSLUniforms(m_ValueCache, m_Params, builtins, nullptr);
}
