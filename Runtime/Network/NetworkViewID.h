#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class BitStream;

// The identity of a network view on the wire: a scene identifier (placed in
// a scene file, stamped with the level load it belongs to) or an allocated
// one (handed out at run time in batches).
class NetworkViewID
{
public:
    enum : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };
    // The largest values the compact forms hold.
    enum : uint32_t
    {
        kMaxShortSceneID = 1023,
        kMaxShortLevelPrefix = 15,
        kMaxLongSceneID = 16383,
        kMaxLongLevelPrefix = 32767,
        kMaxShortAllocatedID = 16383,
        kMaxAllocatedID = 536870911,
    };

    NetworkViewID() = default;
    static NetworkViewID MakeSceneID(uint32_t id);
    static NetworkViewID MakeAllocatedID(uint32_t id);

    uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
    uint32_t GetID() const { return m_ID; }
    uint32_t GetType() const { return m_Type; }
    bool IsSceneID() const { return m_Type == kScene; }
    void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;

    bool operator==(const NetworkViewID& other) const
    {
        return m_LevelPrefix == other.m_LevelPrefix && m_ID == other.m_ID && m_Type == other.m_Type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

    // Whether Pack can write this identifier.
    bool HasCompactForm() const;
    // Writes the 16- or 32-bit compact form. An identifier without one is
    // refused with a logged error and nothing is written (the caller must not
    // send the message then, or later fields would shift): false.
    bool Pack(BitStream& stream) const;
    // Reads a compact form; false when too few bits remain. The identifier is
    // all zero first; the 64-bit form (never written) reads as zero.
    bool Unpack(BitStream& stream);

    static const char* TypeName() { return "NetworkViewID"; }
    // Persisted: m_ID then m_Type; the level prefix comes from the level load.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }

private:
    uint32_t m_LevelPrefix = 0;
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
};

// The table of identifier batches: which player the server gave each batch
// to, and which batches this client received.
class NetworkViewIDAllocator
{
public:
    struct AvailableRange
    {
        uint32_t first;
        uint32_t count;
    };
    // AllocateBatch's answer when no batch can be handed out.
    static constexpr uint32_t kNoBatch = 0xFFFFFFFFu;
    // The identifiers in each batch a server hands out.
    static constexpr uint32_t kDefaultBatchSize = 50;

    NetworkViewIDAllocator() = default;

    void Initialize(uint32_t batchSize, uint32_t minimumAvailable, uint32_t serverPlayer, uint32_t clientPlayer);
    // Server side: a batch for `player`. The batches of players who left
    // (ReleaseBatchesOf) go out again first, lowest first, passing over those
    // `stillUsed` names (null: none is); then the next batch never handed
    // out. kNoBatch when neither is left: the identifiers of the next one
    // would not all have a compact form. That is logged once, until a batch
    // is handed out again, as a peer may keep asking.
    uint32_t AllocateBatch(uint32_t player, const std::function<bool(uint32_t batch)>& stillUsed = nullptr);
    // Server side: `player` has left. Its batches stay its own (FindOwner
    // still names it) until one is handed out again.
    void ReleaseBatchesOf(uint32_t player);
    // Server side: the batches of players who left, not handed out again.
    const std::set<uint32_t>& GetReleasedBatches() const { return m_ReleasedBatches; }
    // The batches of this allocator's size whose identifiers all have a
    // compact form.
    uint32_t CountPossibleBatches() const;
    // Client side: a batch the server sent. False (logged, nothing fed) when
    // its identifiers would not all have a compact form.
    bool FeedAvailableBatch(uint32_t batch);
    // Server side: how many batches `player` has been given.
    uint32_t CountBatchesOf(uint32_t player) const;
    // The player owning an identifier; -1 when nobody does.
    int32_t FindOwner(uint32_t id, uint32_t type) const;
    // Client side: takes the first identifier of the received ranges; false
    // when none is left.
    bool TakeAvailableID(uint32_t& id);
    // Identifiers left in the received ranges.
    uint32_t CountAvailableIDs() const;

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    uint32_t GetOutstandingRequests() const { return m_OutstandingRequests; }
    void SetOutstandingRequests(uint32_t count) { m_OutstandingRequests = count; }
    uint32_t GetClientPlayer() const { return m_ClientPlayer; }
    uint32_t GetServerPlayer() const { return m_ServerPlayer; }
    const std::vector<uint32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<AvailableRange>& GetAvailableRanges() const { return m_AvailableRanges; }

private:
    bool BatchFits(uint32_t batch) const;

    std::vector<uint32_t> m_BatchOwners;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<AvailableRange> m_AvailableRanges;
    // Batches per owner, so a request is checked against its player's share
    // without walking the whole owner table.
    std::unordered_map<uint32_t, uint32_t> m_BatchCounts;
    std::set<uint32_t> m_ReleasedBatches;
    bool m_ExhaustionLogged = false;
    uint32_t m_BatchSize = kDefaultBatchSize;
    uint32_t m_MinimumAvailable = 100;
    uint32_t m_OutstandingRequests = 0;
    uint32_t m_ClientPlayer = 0xFFFFFFFFu;
    uint32_t m_ServerPlayer = 0;
};
