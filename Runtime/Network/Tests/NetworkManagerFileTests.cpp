// The network manager as the player gets it: read with the other global
// managers from the global managers file through the PersistentManager; its
// stored layout and type tree; the prefab table and its reverse.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"

namespace
{
// The manager's stream: the debug level, the send rate, then the pairs of
// GUID words and a reference (file id, path id).
struct NetworkManagerStream
{
    struct Pair
    {
        uint32_t guid[4];
        int32_t fileID;
        int32_t pathID;
    };
    int32_t debugLevel = 0;
    float sendRate = 15.0f;
    std::vector<Pair> pairs;

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        auto append = [&](const void* data, size_t size) {
            const uint8_t* begin = static_cast<const uint8_t*>(data);
            bytes.insert(bytes.end(), begin, begin + size);
        };
        append(&debugLevel, 4);
        append(&sendRate, 4);
        const int32_t count = static_cast<int32_t>(pairs.size());
        append(&count, 4);
        for (const Pair& pair : pairs)
        {
            append(pair.guid, 16);
            append(&pair.fileID, 4);
            append(&pair.pathID, 4);
        }
        return bytes;
    }
};

void NetworkManagerDescribeTree(const TypeTree& node, int depth, std::vector<std::string>& lines)
{
    lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + node.m_Name.c_str() + " " + node.m_Type.c_str() +
                    (node.m_MetaFlag != 0 ? " flags " + std::to_string(node.m_MetaFlag) : std::string()));
    for (const TypeTree& child : node.m_Children)
        NetworkManagerDescribeTree(child, depth + 1, lines);
}

class NetworkManagerLoadedFromFile : public GlobalManagersFileFixture
{
protected:
    NetworkManagerLoadedFromFile() : GlobalManagersFileFixture("network-manager-from-file") {}
    void SetUp() override { StartWithManager(kNetworkManagerSlot, &NetworkManager::RegisterClassCallbacks); }
};
} // namespace

TEST_F(NetworkManagerLoadedFromFile, ReadsItsFieldsAndKeepsTheFirstReferenceOfARepeatedGuid)
{
    NetworkManagerStream stream;
    stream.debugLevel = 2;
    stream.sendRate = 30.0f;
    // Out of order, one GUID twice, and a word with the top bit set (which
    // an ordering by signed words would put first).
    stream.pairs = {
        {{0x80000000u, 0, 0, 0}, 0, 40},
        {{7, 1, 0, 0}, 0, 41},
        {{7, 0, 0, 9}, 0, 42},
        {{7, 1, 0, 0}, 0, 43},
    };
    LoadGlobalManagers(NetworkManager::kClassID, stream.Bytes());

    NetworkManager* manager = GetNetworkManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetDebugLevel(), 2);
    EXPECT_EQ(manager->GetSendRate(), 30.0f);
    const NetworkManager::AssetToPrefab& table = manager->GetAssetToPrefab();
    ASSERT_EQ(table.size(), 3u);
    std::vector<std::pair<uint32_t, InstanceID>> order;
    for (const auto& [guid, prefab] : table)
        order.push_back({guid.data[0] ^ guid.data[1] ^ guid.data[3], prefab.GetInstanceID()});
    EXPECT_EQ(order, (std::vector<std::pair<uint32_t, InstanceID>>{{7 ^ 9, IdInFile(42)}, {7 ^ 1, IdInFile(41)}, {0x80000000u, IdInFile(40)}}))
        << "word by word, unsigned; the repeated GUID keeps its first reference";

    // The reverse table was rebuilt when the manager woke.
    for (const auto& [guid, prefab] : table)
    {
        const GUID* asset = manager->FindAssetOfPrefab(prefab.GetInstanceID());
        ASSERT_NE(asset, nullptr);
        EXPECT_TRUE(*asset == guid);
    }
    EXPECT_EQ(manager->FindAssetOfPrefab(IdInFile(43)), nullptr) << "the dropped duplicate";
    EXPECT_FALSE(manager->GetPeer().IsActive()) << "loading starts nothing";
}

TEST_F(NetworkManagerLoadedFromFile, DefaultsRoundTripAndTheTypeTreeNamesTheFields)
{
    NetworkManager& manager = *static_cast<NetworkManager*>(manager_test::Create(NetworkManager::kClassID));
    EXPECT_EQ(WriteObjectBody(manager), NetworkManagerStream().Bytes());
    EXPECT_EQ(manager.GetDebugLevel(), 0);
    EXPECT_EQ(manager.GetSendRate(), 15.0f);
    EXPECT_EQ(manager.GetPeerType(), NetworkManager::kDisconnected);
    EXPECT_EQ(manager.GetPlayerID(), -1);
    EXPECT_TRUE(manager.GetMessageQueueRunning());
    EXPECT_EQ(manager.GetLastSendTime(), -1.0);
    EXPECT_TRUE(manager.QueryAssetTrait());

    NetworkManagerStream stream;
    stream.debugLevel = -1;
    stream.sendRate = 2.5f;
    stream.pairs = {{{1, 2, 3, 4}, 0, 0}};
    ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { manager.ReadObjectData(transfer); }));
    EXPECT_EQ(WriteObjectBody(manager), stream.Bytes());
    NetworkManager& copy = *static_cast<NetworkManager*>(manager_test::Create(NetworkManager::kClassID));
    ExpectObjectRoundTrip(manager, copy);
    // Reading clears the table first.
    ASSERT_TRUE(ReadBytes(NetworkManagerStream().Bytes(), 0, [&](BinaryReadTransfer& transfer) { manager.ReadObjectData(transfer); }));
    EXPECT_TRUE(manager.GetAssetToPrefab().empty());

    std::vector<std::string> lines;
    NetworkManagerDescribeTree(BuildObjectTree(manager, 0), 0, lines);
    // The map's flag passes down to every node under it.
    const std::vector<std::string> expected = {
        "Base NetworkManager",
        "  m_DebugLevel int",
        "  m_Sendrate float",
        "  m_AssetToPrefab map flags 1",
        "    Array Array flags 1",
        "      size int flags 1",
        "      data pair flags 1",
        "        first GUID flags 1",
        "          data[0] unsigned int flags 1",
        "          data[1] unsigned int flags 1",
        "          data[2] unsigned int flags 1",
        "          data[3] unsigned int flags 1",
        "        second PPtr<GameObject> flags 1",
        "          m_FileID int flags 1",
        "          m_PathID int flags 1",
    };
    EXPECT_EQ(lines, expected);
    DeleteObject(&copy);
    DeleteObject(&manager);
}
