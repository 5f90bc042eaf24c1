#pragma once
// The resource manager's streamed form built by hand, field by field in the
// order the file holds them, so that tests compare the class's transfer with
// the layout rather than with itself.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace resource_manager_test
{
// A reference as streamed: in a file (file id, path id); in a stream that
// is not a file the instance id stands in the first word and 0 in the second.
struct StreamedReference
{
    int32_t fileId = 0;
    int32_t pathId = 0;
};
inline StreamedReference ById(int32_t instanceId)
{
    return {instanceId, 0};
}
inline StreamedReference InThisFile(int32_t pathId)
{
    return {0, pathId};
}

struct ResourceManagerStream
{
    // In stream order: paths in byte order, equal paths in stored order.
    std::vector<std::pair<std::string, StreamedReference>> container;
    // Each asset with the assets it needs, in stream order.
    std::vector<std::pair<StreamedReference, std::vector<StreamedReference>>> dependentAssets;

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        AppendWord(bytes, static_cast<uint32_t>(container.size()));
        for (const auto& [path, reference] : container)
        {
            AppendString(bytes, path);
            AppendReference(bytes, reference);
        }
        AppendWord(bytes, static_cast<uint32_t>(dependentAssets.size()));
        for (const auto& [asset, dependencies] : dependentAssets)
        {
            AppendReference(bytes, asset);
            AppendWord(bytes, static_cast<uint32_t>(dependencies.size()));
            for (const StreamedReference& dependency : dependencies)
                AppendReference(bytes, dependency);
        }
        return bytes;
    }

private:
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
    static void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
    {
        AppendWord(bytes, static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
};
} // namespace resource_manager_test
