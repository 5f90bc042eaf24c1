#include "Runtime/Graphics/Procedural/SubstanceCache.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"

namespace
{
SubstanceCacheStore* s_Store = nullptr;

// The largest pixel chain a cache file may claim: 4096 x 4096 RGBA with its mips.
constexpr uint32_t kMaxCachedPixelBytes = 89478488u;

bool UsesCache(const ProceduralMaterial& material)
{
    const int behavior = material.GetLoadingBehavior();
    return (behavior == 4 || behavior == 5) && !material.HasFlags(kProceduralInputsChanged);
}

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// Bytes of the whole chain a result describes in the texture's upload format; 0 when it describes none.
uint32_t ChainBytes(const ProceduralTexture& texture, const SubstanceTextureResult& result)
{
    if (result.width == 0 || result.height == 0)
        return 0;
    const int full = CountMipLevels(result.width, result.height, 1);
    // More levels than the size has would have the upload walk past the pixels.
    if (result.mipCount > full)
        return 0;
    const int mips = result.mipCount != 0 ? result.mipCount : full;
    const int bytes = ComputeMipOffset(result.width, result.height, texture.GetUploadFormat(), mips);
    return bytes > 0 ? static_cast<uint32_t>(bytes) : 0;
}

// Opens an entry file without waiting and keeps it only when it is a regular file. Whatever looked at the path
// before, another process can have put a pipe under the name since: opened the usual way, a pipe would block
// the worker in the open (or its reads and writes) for good. The check is made on what was opened.
FILE* OpenRegularFile(const std::string& path, bool forWriting)
{
    const int access = forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    const int fd = open(MakeAbsolutePath(path).c_str(), access | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info;
    const int status = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status == -1 ||
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
    {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, forWriting ? "wb" : "rb");
    if (file == nullptr)
        close(fd);
    return file;
}

void Drop(std::vector<std::string>& paths, const std::string& path)
{
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}
} // namespace

void SetSubstanceCacheStore(SubstanceCacheStore* store)
{
    s_Store = store;
}

SubstanceCacheStore* GetSubstanceCacheStore()
{
    return s_Store;
}

std::string SubstanceCacheFolder(const uint8_t hash[16])
{
    std::string name;
    for (int i = 0; i < 16; ++i)
        name += std::to_string(static_cast<unsigned>(hash[i]));
    return name;
}

std::string SubstanceCacheFileName(const ProceduralTexture& texture)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%u.cache", texture.GetPackageUID());
    return name;
}

bool ReadCachedOutput(ProceduralTexture& texture, const std::string& folder,
                      std::map<ProceduralTexture*, SubstanceTextureResult>& results)
{
    // An output a material lists twice is read once: a second read would
    // drop the first one's pixels without freeing them.
    if (results.count(&texture) != 0)
        return true;
    const std::string path = folder + "/" + SubstanceCacheFileName(texture);
    // Only a regular file is a cached output; the open itself tells, so the file cannot change in between.
    FILE* file = OpenRegularFile(path, false);
    if (file == nullptr)
        return false;
    SubstanceTextureResult& result = results[&texture];
    result = SubstanceTextureResult{};
    uint32_t n = 0;
    bool ok = std::fread(&result, sizeof(result), 1, file) == 1 && std::fread(&n, 4, 1, file) == 1;
    result.buffer = nullptr;
    // The file is outside input: its count must be the chain its record describes.
    ok = ok && n != 0 && n <= kMaxCachedPixelBytes && n == ChainBytes(texture, result);
    if (ok)
    {
        result.buffer = SubstanceSystem::OnMalloc(n, 16);
        ok = result.buffer != nullptr && std::fread(result.buffer, 1, n, file) == n;
    }
    // Anything after the pixels means the file is not one we wrote.
    ok = ok && std::fgetc(file) == EOF;
    std::fclose(file);
    if (!ok)
    {
        SubstanceSystem::OnFree(result.buffer);
        results.erase(&texture);
    }
    return ok;
}

bool WriteCachedOutput(ProceduralTexture& texture, const SubstanceTextureResult& result, const std::string& folder)
{
    const std::string path = folder + "/" + SubstanceCacheFileName(texture);
    const int state = texture.GetState();
    if (RegularFileExists(path) && (state == ProceduralTexture::kBakedData || state == ProceduralTexture::kGenerated))
        return true;
    const uint32_t n = ChainBytes(texture, result);
    if (n == 0 || result.buffer == nullptr)
        return false;
    SubstanceCacheStore* store = GetSubstanceCacheStore();
    if (store == nullptr || !store->ReserveSpace(static_cast<uint64_t>(n) + 20))
        return false;
    FILE* file = OpenRegularFile(path, true);
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(&result, sizeof(result), 1, file) == 1 && std::fwrite(&n, 4, 1, file) == 1 &&
                    std::fwrite(result.buffer, 1, n, file) == n;
    const bool closed = std::fclose(file) == 0;
    ExcludeFromBackup(path);
    return closed && ok;
}

bool ReadSubstanceCache(ProceduralMaterial& material, std::set<uint32_t>& cached)
{
    SubstanceCacheStore* store = GetSubstanceCacheStore();
    if (!UsesCache(material) || store == nullptr)
        return false;
    const std::string folder = store->GetFolderPath(SubstanceCacheFolder(material.GetHash()));
    if (folder.empty())
        return false;
    std::vector<std::string> paths;
    if (!store->ReadEntryInfo(folder, paths) || paths.empty())
        return false;
    std::map<ProceduralTexture*, SubstanceTextureResult> results;
    bool complete = true;
    for (ProceduralTexture* texture : material.GetOutputTextures())
    {
        if (texture == nullptr)
            continue;
        if (ReadCachedOutput(*texture, folder, results))
            cached.insert(texture->GetPackageUID());
        else
        {
            const std::string path = folder + "/" + SubstanceCacheFileName(*texture);
            RemoveFileOrTree(path);
            Drop(paths, path);
            complete = false;
        }
    }
    if (SubstanceSystem* system = SubstanceSystem::Get())
        system->SetCurrentOutputs(results);
    else
        for (auto& entry : results)
            SubstanceSystem::OnFree(entry.second.buffer);
    if (paths.empty())
    {
        RemoveFileOrTree(folder);
        return false;
    }
    const int64_t now = Now();
    store->WriteEntryInfo(folder, paths, now);
    store->TouchEntry(folder, now);
    return complete;
}

void WriteSubstanceCache(ProceduralMaterial& material, SubstanceRequest& request, const std::set<uint32_t>& cached)
{
    SubstanceCacheStore* store = GetSubstanceCacheStore();
    if (!UsesCache(material) || material.HasFlags(kProceduralCacheWritten) || store == nullptr)
        return;
    const std::string folder = store->GetFolderPath(SubstanceCacheFolder(material.GetHash()));
    if (folder.empty())
        return;
    std::vector<std::string> paths;
    store->ReadEntryInfo(folder, paths);
    for (auto& entry : request.results)
    {
        ProceduralTexture* texture = entry.first;
        if (texture == nullptr || cached.count(texture->GetPackageUID()) != 0)
            continue;
        const std::string path = folder + "/" + SubstanceCacheFileName(*texture);
        if (WriteCachedOutput(*texture, entry.second, folder))
        {
            if (std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(path);
        }
        else
        {
            RemoveFileOrTree(path);
            Drop(paths, path);
        }
    }
    if (paths.empty())
    {
        RemoveFileOrTree(folder);
        return;
    }
    store->WriteEntryInfo(folder, paths, Now());
    material.AddFlags(kProceduralCacheWritten);
}
