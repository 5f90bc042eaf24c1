// Compiled-in images: declared by file name, registered on first open. A
// path never reaches the file system; only its last part selects an image.
#include <cstring>
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
namespace
{
std::string WithoutExtension(const std::string& name)
{
    const size_t dot = name.size() >= 4 ? name.size() - 4 : std::string::npos;
    if (dot != std::string::npos && (name.compare(dot, 4, ".dll") == 0 || name.compare(dot, 4, ".exe") == 0))
        return name.substr(0, dot);
    return name;
}

std::string LastPathPart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* start = path;
    if (slash != nullptr)
        start = slash + 1;
    if (backslash != nullptr && backslash + 1 > start)
        start = backslash + 1;
    return start;
}

Image* FindDeclared(const std::string& assemblyName)
{
    for (Image* image : Runtime().images)
    {
        if (image->assemblyName == assemblyName)
            return image;
    }
    return nullptr;
}
} // namespace

void DeclareImage(const char* fileName, ImageRegistration registration)
{
    ORVEL_GUARD(!(fileName == nullptr || fileName[0] == '\0' || registration == nullptr),
                "DeclareImage needs a file name and a registration function");
    RuntimeState& runtime = Runtime();
    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    const std::string assemblyName = WithoutExtension(fileName);
    if (Image* existing = FindDeclared(assemblyName))
    {
        if (existing->registration != registration)
            ErrorString(FormatString("Image %s is declared twice; the first declaration stays", fileName));
        return;
    }
    Image* image = new Image();
    image->name = fileName;
    image->assemblyName = assemblyName;
    image->registration = registration;
    image->assembly.image = image;
    runtime.images.push_back(image);
}

Assembly* OpenAssembly(Domain* domain, const char* path)
{
    RuntimeState& runtime = Runtime();
    if (path == nullptr || path[0] == '\0' || !runtime.started || (domain != nullptr && domain != runtime.domain))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    Image* image = FindDeclared(WithoutExtension(LastPathPart(path)));
    if (image == nullptr)
        return nullptr;
    if (!image->opened && !image->registering)
    {
        // Marked first so that registrations which open their dependencies
        // (and those that open this image back) terminate.
        image->registering = true;
        image->registration(image);
        image->registering = false;
        image->opened = true;
    }
    return &image->assembly;
}

Image* OpenImage(const char* path)
{
    return AssemblyImage(OpenAssembly(GetDomain(), path));
}

Image* FindOpenImage(const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(Runtime().registryMutex);
    Image* image = FindDeclared(WithoutExtension(fileName));
    return image != nullptr && (image->opened || image->registering) ? image : nullptr;
}

const char* ImageName(const Image* image)
{
    return image != nullptr ? image->name.c_str() : nullptr;
}

Assembly* ImageAssembly(const Image* image)
{
    return image != nullptr ? const_cast<Assembly*>(&image->assembly) : nullptr;
}

Image* AssemblyImage(const Assembly* assembly)
{
    return assembly != nullptr ? assembly->image : nullptr;
}

Class* FindClass(const Image* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    std::string fullName = nameSpace != nullptr && nameSpace[0] != '\0' ? std::string(nameSpace) + "." + name : std::string(name);
    std::lock_guard<std::recursive_mutex> lock(Runtime().registryMutex);
    auto found = image->classesByFullName.find(fullName);
    return found != image->classesByFullName.end() ? found->second : nullptr;
}

int32_t ImageClassCount(const Image* image)
{
    return image != nullptr ? static_cast<int32_t>(image->classes.size()) : 0;
}

Class* ImageClassAt(const Image* image, int32_t index)
{
    if (image == nullptr || index < 0 || index >= static_cast<int32_t>(image->classes.size()))
        return nullptr;
    return image->classes[static_cast<size_t>(index)];
}
} // namespace Durnex
