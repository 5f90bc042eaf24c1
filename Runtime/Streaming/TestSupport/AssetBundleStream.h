#pragma once
// An asset bundle's streamed form built by hand, field by field in stream
// order, so that tests (and fuzz seeds) compare the class's transfer with
// the layout rather than with itself.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"

namespace asset_bundle_test
{
using resource_manager_test::ById;
using resource_manager_test::InThisFile;
using resource_manager_test::StreamedReference;

struct StreamedAssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    StreamedReference asset;
};

struct StreamedScriptInfo
{
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    uint32_t hash = 0;
};

struct AssetBundleStream
{
    std::string name;
    std::vector<StreamedReference> preloadTable;
    // In stream order (keys in byte order, equal keys in stored order).
    std::vector<std::pair<std::string, StreamedAssetInfo>> container;
    StreamedAssetInfo mainAsset;
    std::vector<StreamedScriptInfo> scripts;
    std::vector<std::pair<int32_t, uint32_t>> classes;
    uint32_t runtimeCompatibility = 1;

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        AppendString(bytes, name);
        AppendWord(bytes, static_cast<uint32_t>(preloadTable.size()));
        for (const StreamedReference& reference : preloadTable)
            AppendReference(bytes, reference);
        AppendWord(bytes, static_cast<uint32_t>(container.size()));
        for (const auto& [key, info] : container)
        {
            AppendString(bytes, key);
            AppendInfo(bytes, info);
        }
        AppendInfo(bytes, mainAsset);
        AppendWord(bytes, static_cast<uint32_t>(scripts.size()));
        for (const StreamedScriptInfo& script : scripts)
        {
            AppendString(bytes, script.className);
            AppendString(bytes, script.nameSpace);
            AppendString(bytes, script.assemblyName);
            AppendWord(bytes, script.hash);
        }
        AppendWord(bytes, static_cast<uint32_t>(classes.size()));
        for (const auto& [classId, hash] : classes)
        {
            AppendWord(bytes, static_cast<uint32_t>(classId));
            AppendWord(bytes, hash);
        }
        AppendWord(bytes, runtimeCompatibility);
        return bytes;
    }

    static void AppendWord(std::vector<uint8_t>& bytes, uint32_t word)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    static void AppendReference(std::vector<uint8_t>& bytes, const StreamedReference& reference)
    {
        AppendWord(bytes, static_cast<uint32_t>(reference.fileId));
        AppendWord(bytes, static_cast<uint32_t>(reference.pathId));
    }
    static void AppendInfo(std::vector<uint8_t>& bytes, const StreamedAssetInfo& info)
    {
        AppendWord(bytes, static_cast<uint32_t>(info.preloadIndex));
        AppendWord(bytes, static_cast<uint32_t>(info.preloadSize));
        AppendReference(bytes, info.asset);
    }
    static void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
    {
        AppendWord(bytes, static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
};
} // namespace asset_bundle_test
