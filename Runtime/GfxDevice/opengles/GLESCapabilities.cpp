/*
 * Fills the capability fields from the driver's strings, its integer limits and the current
 * extension table, then logs the driver's texts. The strings come first because the driver version
 * and the GPU family flags are parsed from them. Limits go through ReadGLInteger, which falls back
 * to a start value. The caller has to set hasMultiSample, and maxSamplesEnum if it wants another
 * enum, before the fill, because both are read here.
 */
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include <cctype>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"

namespace
{
// 0 or less means no override, and the machine's physical memory is used.
int s_SystemMemoryOverrideMB = 0;

std::string StringOrUnknown(GLenum name)
{
    const char* text = GLGetStringOrNull(name);
    return text != nullptr ? text : "<unknown>";
}

} // namespace

// The scan is cut at the terminator or at start + length, whichever comes first, so a length
// beyond the text is harmless. The result counts from the beginning of text and not from start:
// searching "Mali-G78" for "G78" with start 5 and length 3 finds offset 0 in the window and
// returns 5. An empty needle returns start.
int FindInString(const char* text, const char* needle, int start, int length)
{
    if (text == nullptr || needle == nullptr || start < 0 || length < 0)
        return -1;
    const size_t end = strnlen(text, static_cast<size_t>(start) + static_cast<size_t>(length));
    if (static_cast<size_t>(start) > end)
        return -1;
    const std::string window(text + start, end - static_cast<size_t>(start));
    const size_t found = window.find(needle);
    return found == std::string::npos ? -1 : static_cast<int>(found) + start;
}

// Checks three space-terminated words and returns what follows them. "OpenGL ES 3.2 build 7" gives
// "build 7", while "OpenGL ES 3.2" gives "n/a" because no space follows the third word. The first
// two words are compared by prefix only, so "ES-CM" passes as "ES".
std::string DriverVersionFromVersionText(const std::string& version)
{
    size_t wordStart = 0;
    for (int word = 0; word < 3; ++word)
    {
        const size_t space = version.find(' ', wordStart);
        if (space == std::string::npos)
            return "n/a";
        const std::string text = version.substr(wordStart, space - wordStart);
        const bool matches = (word == 0 && text.rfind("OpenGL", 0) == 0) || (word == 1 && text.rfind("ES", 0) == 0) ||
                             (word == 2 && !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])));
        if (!matches)
            return "n/a";
        wordStart = space + 1;
    }
    return version.substr(wordStart);
}

// For 3000 MB the power grows to 4096 and the result is 1024. The division is on integers, so 2 MB
// or less gives 0.
float EstimateVideoMemoryMB(int systemMemoryMB)
{
    int64_t power = 1;
    while (power < systemMemoryMB)
        power *= 2;
    return static_cast<float>(power / 4);
}

void SetSystemMemoryMBForCapabilities(int megabytes)
{
    s_SystemMemoryOverrideMB = megabytes;
}

const int* GetMaxVertexAttribsAddress()
{
    // This is the address of the field itself, so a limit stored there later is seen through a
    // pointer taken earlier.
    return &GetGraphicsCaps().maxVertexAttribs;
}

void FillCommonGLCapabilities(GraphicsCapabilities& caps)
{
    caps.reservedFlags = 0;
    caps.rendererString = StringOrUnknown(GL_RENDERER);
    caps.vendorString = StringOrUnknown(GL_VENDOR);
    caps.versionString = StringOrUnknown(GL_VERSION);
    caps.driverVersionString = DriverVersionFromVersionText(caps.versionString);
    caps.fullVersionString = caps.versionString;

    const int memory = s_SystemMemoryOverrideMB > 0 ? s_SystemMemoryOverrideMB : PhysicalMemoryMegabytes();
    caps.videoMemoryMB = EstimateVideoMemoryMB(memory);

    caps.maxVertexAttribs = ReadGLInteger(GL_MAX_VERTEX_ATTRIBS, 0);
    caps.maxVaryings = ReadGLInteger(GL_MAX_VARYING_VECTORS, 0);
    caps.maxVertexTextureUnits = ReadGLInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, 0);
    // A caller that left the enum at 0 gets the core one; an enum set beforehand is kept.
    if (caps.maxSamplesEnum == 0)
        caps.maxSamplesEnum = GL_MAX_SAMPLES;
    if (caps.hasMultiSample)
        caps.maxSamples = ReadGLInteger(static_cast<GLenum>(caps.maxSamplesEnum), 0);

    const char* renderer = caps.rendererString.c_str();
    const int length = static_cast<int>(caps.rendererString.size());
    caps.isPVR = FindInString(renderer, "PowerVR", 0, length) >= 0;
    caps.isMali = FindInString(renderer, "Mali", 0, length) >= 0;
    caps.isAdreno = FindInString(renderer, "Adreno", 0, length) >= 0;
    caps.isTegra = FindInString(renderer, "Tegra", 0, length) >= 0;
    caps.isIntel = FindInString(renderer, "Intel", 0, length) >= 0;
    caps.isVivante = FindInString(renderer, "Vivante", 0, length) >= 0;
    // The device paths were tuned on one tile-based GPU family and take its
    // branch everywhere.
    caps.isPVR = true;
    caps.needsFrameStartClear = true;

    // Stands in when no table is current, so the entry point tests below have an object to read.
    const GLExtensionTable empty;
    const GLExtensionTable* table = GetCurrentGLExtensionTable() != nullptr ? GetCurrentGLExtensionTable() : &empty;
    // An extension counts only when the driver lists it and its entry points were also found, so
    // code that checks the flag can call them.
    caps.hasDebugMarkers =
        HasGLExtension("GL_EXT_debug_marker") && table->pushGroupMarker != nullptr && table->popGroupMarker != nullptr;
    caps.hasAlphaTestQCOM = HasGLExtension("GL_QCOM_alpha_test") && table->alphaFuncQCOM != nullptr;
    caps.hasDebugOutput = HasGLExtension("GL_KHR_debug") && table->debugMessageControl != nullptr &&
                          table->debugMessageCallback != nullptr;
    caps.useMapBufferRangeUploads = false;
    caps.vboUploadOption = false;

    ConsolePrint("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrint("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrint("Version:  %s\n", caps.versionString.c_str());
    const char* extensions = GLGetStringOrNull(GL_EXTENSIONS);
    if (extensions != nullptr)
        ConsolePrint("%s\n", extensions);
    else
        ConsolePrint("glGetString(GL_EXTENSIONS) - failure");
}

bool HasAnyGLExtension(std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        if (HasGLExtension(name))
            return true;
    }
    return false;
}

// GL leaves the variable alone when it rejects the enum, which is how start survives as the
// result. Use it only for enums with a single value: one such as GL_VIEWPORT writes four integers.
int ReadGLInteger(unsigned int name, int start)
{
    GLint value = start;
    GetGL().GetIntegerv(static_cast<GLenum>(name), &value);
    return value;
}
