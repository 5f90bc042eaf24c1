#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Graphics/Procedural/SubstanceTypes.h"

// The download cache as the procedural output cache uses it. The streaming
// library, which owns the download cache, installs it; without one nothing
// is cached.
class SubstanceCacheStore
{
public:
    virtual ~SubstanceCacheStore() = default;
    // The entry folder `name` in the current cache, made when missing; empty when it cannot be.
    virtual std::string GetFolderPath(const std::string& name) = 0;
    virtual bool ReadEntryInfo(const std::string& folder, std::vector<std::string>& paths) = 0;
    virtual bool WriteEntryInfo(const std::string& folder, const std::vector<std::string>& paths, int64_t time) = 0;
    virtual void TouchEntry(const std::string& folder, int64_t time) = 0;
    virtual bool ReserveSpace(uint64_t bytes) = 0;
};

void SetSubstanceCacheStore(SubstanceCacheStore* store);
SubstanceCacheStore* GetSubstanceCacheStore();

// The entry folder of a material: each hash byte as an unsigned decimal, concatenated.
std::string SubstanceCacheFolder(const uint8_t hash[16]);
// "<package UID>.cache".
std::string SubstanceCacheFileName(const ProceduralTexture& texture);

// Before rendering: hands what the cache holds to the current request and
// enters the package UIDs read into `cached`; true when every output was read.
bool ReadSubstanceCache(ProceduralMaterial& material, std::set<uint32_t>& cached);
// After rendering: stores the request's results not read from the cache.
void WriteSubstanceCache(ProceduralMaterial& material, SubstanceRequest& request, const std::set<uint32_t>& cached);

bool ReadCachedOutput(ProceduralTexture& texture, const std::string& folder,
                      std::map<ProceduralTexture*, SubstanceTextureResult>& results);
bool WriteCachedOutput(ProceduralTexture& texture, const SubstanceTextureResult& result, const std::string& folder);
