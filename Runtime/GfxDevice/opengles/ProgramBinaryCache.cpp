/*
 * Keeps linked GL programs on disk so that a later run can hand them back to the driver.
 * InitProgramBinaryCache has to succeed first, since it sets the path, and an empty path makes
 * reading fail and storing do nothing. A caller then builds a key from the shader texts, reads the
 * file of that key and loads its bytes into a program. When either step returns false the program
 * has to be compiled, and the linked result can be stored under the same key. The path and base
 * folder are file-wide statics, so a process has one cache.
 */
#include "Runtime/GfxDevice/opengles/ProgramBinaryCache.h"
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "Platform/Foundation/Digest.h"
#include "Runtime/Core/Files.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESCapabilities.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"

namespace
{
std::string s_CachePath;
std::string s_BaseFolder;

// A file from another driver may name a format this one does not know:
// loading it would raise a GL error instead of just failing to link.
bool IsDriverBinaryFormat(uint32_t format)
{
    GLint count = 0;
    GetGL().GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
    if (count <= 0)
        return false;
    std::vector<GLint> formats(static_cast<size_t>(count), 0);
    // GL writes as many values as the first query reported, so the vector must already have that
    // size.
    GetGL().GetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
    return std::find(formats.begin(), formats.end(), static_cast<GLint>(format)) != formats.end();
}
} // namespace

bool InitProgramBinaryCache()
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    if (FindInString(caps.rendererString.c_str(), "Immersion", 0, static_cast<int>(caps.rendererString.size())) >= 0 ||
        caps.isVivante || table == nullptr || table->getProgramBinary == nullptr || table->programBinary == nullptr)
        return false;
    GLint formats = 0;
    GetGL().GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0)
        return false;
    // The base folder is read only here: setting it later has no effect until the next
    // initialisation. A false return above leaves the path as it was.
    s_CachePath = (s_BaseFolder.empty() ? TemporaryCachePath() : s_BaseFolder) + "/OrvelShaderCache/";
    // mkdir creates just the last level, so the folder above must already exist.
    if (!DirectoryExists(s_CachePath))
        mkdir(s_CachePath.c_str(), 0755);
    return true;
}

void SetProgramBinaryCacheBaseFolder(const std::string& folder)
{
    s_BaseFolder = folder;
}

const std::string& GetProgramBinaryCachePath()
{
    return s_CachePath;
}

std::string ProgramBinaryCacheKey(int fogMode, const std::string& vertexText, const std::string& fragmentText)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // Each part with its length, so that no two inputs run together alike.
    std::string input;
    // The parts "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; joined without
    // lengths both would be "abc".
    for (const std::string* part : {&caps.rendererString, &caps.versionString, &vertexText, &fragmentText})
    {
        input += std::to_string(part->size());
        input += ':';
        input += *part;
    }
    input += "fog:" + std::to_string(fogMode);
    return MD5HexDigest(input.data(), input.size());
}

bool ReadCachedProgramBinary(const std::string& key, uint32_t& format, std::vector<uint8_t>& binary)
{
    if (s_CachePath.empty() || key.empty())
        return false;
    FILE* file = std::fopen((s_CachePath + key).c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<uint8_t> contents;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        contents.insert(contents.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // The first 4 bytes are the format. A file of exactly 4 bytes passes with an empty binary,
    // which LoadProgramBinary then refuses.
    if (failed || contents.size() < 4)
        return false;
    std::memcpy(&format, contents.data(), 4);
    binary.assign(contents.begin() + 4, contents.end());
    return true;
}

bool LoadProgramBinary(unsigned program, uint32_t format, const std::vector<uint8_t>& binary)
{
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    if (table == nullptr || table->programBinary == nullptr || binary.empty() || !IsDriverBinaryFormat(format))
        return false;
    table->programBinary(program, format, binary.data(), static_cast<GLsizei>(binary.size()));
    // A driver may reject a binary it made earlier, so the link status decides, not the call
    // itself.
    GLint linked = GL_FALSE;
    GetGL().GetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

void StoreProgramBinary(unsigned program, const std::string& key)
{
    const GLExtensionTable* table = GetCurrentGLExtensionTable();
    if (s_CachePath.empty() || key.empty() || table == nullptr || table->getProgramBinary == nullptr)
        return;
    GLint length = 0;
    GetGL().GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    // GL reports length 0 for a program that is not linked, so nothing is stored for one.
    if (length <= 0)
        return;
    std::vector<uint8_t> buffer(static_cast<size_t>(length) + 4);
    GLenum format = 0;
    GLsizei written = 0;
    // The binary is written 4 bytes in, leaving room for the format, so header and binary go out
    // in one write. Only the bytes reported in written are saved, which may be fewer than length.
    table->getProgramBinary(program, length, &written, &format, buffer.data() + 4);
    if (written <= 0)
        return;
    const uint32_t format32 = format;
    std::memcpy(buffer.data(), &format32, 4);
    FILE* file = std::fopen((s_CachePath + key).c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(buffer.data(), 1, static_cast<size_t>(written) + 4, file);
    std::fclose(file);
}
