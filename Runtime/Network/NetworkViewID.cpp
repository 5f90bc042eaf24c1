/*
 * Writes and reads network view identifiers in compact bit forms, and keeps the account of
 * identifier batches on server and client. A few leading bits in each packed identifier tell
 * Unpack its width and type, so the reader needs no outside knowledge. On the server,
 * AllocateBatch and ReleaseBatchesOf work over an owner table indexed by batch number. On a
 * client, FeedAvailableBatch turns a received number into a range that TakeAvailableID draws from.
 * A batch is just a number that stands for batch times size onwards, so both ends must be
 * initialized with the same batch size.
 */
#include "Runtime/Network/NetworkViewID.h"
#include <algorithm>
#include <cstdio>
#include "Platform/NetPeer/BitStream.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// A field of `bits` bits: the value's bytes least significant first, the
// last partial byte giving its low bits (the stream's right-aligned write).
void NetworkViewIDWriteField(BitStream& stream, uint32_t value, uint32_t bits)
{
    // The bits in the order they go out, as one number written at once.
    uint64_t word = 0;
    uint32_t taken = 0;
    for (; taken + 8 <= bits; taken += 8)
        word = (word << 8) | ((value >> taken) & 0xFFu);
    // For 10 bits of 0x3A5 the loop has taken 0xA5, and the remaining two bits, 3, follow it: the
    // word is 0x297. Bits of the value above the field width are dropped, so the range must be
    // checked beforehand, as Pack does.
    if (taken < bits)
        word = (word << (bits - taken)) | ((value >> taken) & ((1u << (bits - taken)) - 1));
    stream.PutWord(word, bits);
}

uint32_t NetworkViewIDReadField(BitStream& stream, uint32_t bits)
{
    // A short field fills only the first bytes, two for 10 bits, and the others must be zero for
    // the sum below. The read's result is not looked at, because Unpack has already made sure that
    // the bits are there.
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bits, true);
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) | (static_cast<uint32_t>(bytes[2]) << 16) |
           (static_cast<uint32_t>(bytes[3]) << 24);
}
} // namespace

NetworkViewID NetworkViewID::MakeSceneID(uint32_t id)
{
    NetworkViewID result;
    result.m_ID = id;
    result.m_Type = kScene;
    return result;
}

NetworkViewID NetworkViewID::MakeAllocatedID(uint32_t id)
{
    NetworkViewID result;
    result.m_ID = id;
    result.m_Type = kAllocated;
    return result;
}

std::string NetworkViewID::ToString() const
{
    // The longest text, a scene identifier with two ten-digit numbers, takes 44 characters and the
    // terminator.
    char text[64];
    if (m_Type == kScene)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", m_ID, m_LevelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", m_ID);
    return text;
}

bool NetworkViewID::HasCompactForm() const
{
    if (m_Type == kScene)
        return m_ID <= kMaxLongSceneID && m_LevelPrefix <= kMaxLongLevelPrefix;
    // An allocated identifier's level prefix is neither checked here nor written by Pack, so it
    // reads back as zero.
    return m_ID <= kMaxAllocatedID;
}

bool NetworkViewID::Pack(BitStream& stream) const
{
    ORVEL_GUARD(HasCompactForm(), "Network view id " + ToString() + " has no compact form and cannot be sent", false);
    // The first bit chooses the long form, a second bit, present only in the long form, is zero
    // for 32 bits, and the next one is the type. That type bit is 1 for allocated, the reverse of
    // the enum values. Scene id 5 with prefix 2 takes 2 + 4 + 10 = 16 bits; id 1024 needs the long
    // form, 3 + 15 + 14 = 32.
    if (m_Type == kScene)
    {
        if (m_ID <= kMaxShortSceneID && m_LevelPrefix <= kMaxShortLevelPrefix)
        {
            stream.Write0();
            stream.Write0();
            NetworkViewIDWriteField(stream, m_LevelPrefix, 4);
            NetworkViewIDWriteField(stream, m_ID, 10);
        }
        else
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            NetworkViewIDWriteField(stream, m_LevelPrefix, 15);
            NetworkViewIDWriteField(stream, m_ID, 14);
        }
        return true;
    }
    if (m_ID <= kMaxShortAllocatedID)
    {
        stream.Write0();
        stream.Write1();
        NetworkViewIDWriteField(stream, m_ID, 14);
    }
    else
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        NetworkViewIDWriteField(stream, m_ID, 29);
    }
    return true;
}

bool NetworkViewID::Unpack(BitStream& stream)
{
    m_LevelPrefix = 0;
    m_ID = 0;
    m_Type = 0;
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool bit = false;
    stream.Read(bit);
    uint32_t formBits = 16;
    if (bit)
    {
        stream.Read(bit);
        formBits = bit ? 64 : 32;
        // Two bits of the form are already consumed, so a 32-bit one needs 30 more. On failure
        // they stay consumed and the identifier stays all zero.
        if (stream.GetNumberOfUnreadBits() < formBits - 2)
            return false;
    }
    bool allocated = false;
    stream.Read(allocated);
    m_Type = allocated ? kAllocated : kScene;
    if (formBits == 64)
        return true;
    if (allocated)
        m_ID = NetworkViewIDReadField(stream, formBits == 32 ? 29 : 14);
    else if (formBits == 32)
    {
        m_LevelPrefix = NetworkViewIDReadField(stream, 15);
        m_ID = NetworkViewIDReadField(stream, 14);
    }
    else
    {
        m_LevelPrefix = NetworkViewIDReadField(stream, 4);
        m_ID = NetworkViewIDReadField(stream, 10);
    }
    return true;
}

// Drops the tables of both roles, since batch numbers and ranges recorded under another batch size
// would name different identifiers.
void NetworkViewIDAllocator::Initialize(uint32_t batchSize, uint32_t minimumAvailable, uint32_t serverPlayer, uint32_t clientPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_ClientPlayer = clientPlayer;
    m_BatchOwners.clear();
    m_BatchCounts.clear();
    m_ReleasedBatches.clear();
    m_ExhaustionLogged = false;
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_OutstandingRequests = 0;
}

bool NetworkViewIDAllocator::BatchFits(uint32_t batch) const
{
    if (m_BatchSize == 0)
        return false;
    // Worked out in 64 bits, as a large batch number would wrap in 32 and seem to fit. With size
    // 50, batch 10737417 ends at 536870899 and fits, while the next would end at 536870949.
    const uint64_t last = (static_cast<uint64_t>(batch) + 1) * m_BatchSize - 1;
    return last <= NetworkViewID::kMaxAllocatedID;
}

uint32_t NetworkViewIDAllocator::CountPossibleBatches() const
{
    if (m_BatchSize == 0)
        return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(NetworkViewID::kMaxAllocatedID) + 1) / m_BatchSize);
}

uint32_t NetworkViewIDAllocator::AllocateBatch(uint32_t player, const std::function<bool(uint32_t batch)>& stillUsed)
{
    // A player who left hands its batches back, but one of them goes out
    // again only once nothing on the server uses an identifier of it: a view
    // or a buffered call still naming one would otherwise reach the views of
    // the new owner, here and on every peer that joins later.
    for (auto it = m_ReleasedBatches.begin(); it != m_ReleasedBatches.end(); ++it)
    {
        // Copied because the erase below invalidates the iterator; the loop is left right after it
        // for the same reason.
        const uint32_t batch = *it;
        if (stillUsed && stillUsed(batch))
            continue;
        m_ReleasedBatches.erase(it);
        m_BatchOwners[batch] = player;
        ++m_BatchCounts[player];
        m_ExhaustionLogged = false;
        return batch;
    }
    // Batch numbers index the owner table, which grows by one per new batch and shrinks only in
    // Initialize, so its size is the next unused number.
    const uint32_t batch = static_cast<uint32_t>(m_BatchOwners.size());
    if (!BatchFits(batch))
    {
        if (!m_ExhaustionLogged)
        {
            char text[320];
            std::snprintf(text, sizeof(text),
                          "No view id batch left for player %u: all %u batches of %u ids are given to players present "
                          "or still used by views or buffered calls of players who left. Requests are refused until "
                          "one is free again.",
                          player, CountPossibleBatches(), m_BatchSize);
            ErrorString(text);
            m_ExhaustionLogged = true;
        }
        return kNoBatch;
    }
    m_BatchOwners.push_back(player);
    ++m_BatchCounts[player];
    m_ExhaustionLogged = false;
    return batch;
}

void NetworkViewIDAllocator::ReleaseBatchesOf(uint32_t player)
{
    // Without a count the player holds nothing to release, so a repeated call ends here and skips
    // the table walk.
    if (m_BatchCounts.erase(player) == 0)
        return;
    for (uint32_t batch = 0; batch < m_BatchOwners.size(); ++batch)
    {
        if (m_BatchOwners[batch] == player)
            m_ReleasedBatches.insert(batch);
    }
}

uint32_t NetworkViewIDAllocator::CountBatchesOf(uint32_t player) const
{
    const auto found = m_BatchCounts.find(player);
    return found != m_BatchCounts.end() ? found->second : 0;
}

bool NetworkViewIDAllocator::FeedAvailableBatch(uint32_t batch)
{
    if (!BatchFits(batch))
    {
        char text[160];
        std::snprintf(text, sizeof(text), "Refused view id batch %u of size %u: it passes the largest id %u", batch, m_BatchSize,
                      static_cast<unsigned>(NetworkViewID::kMaxAllocatedID));
        ErrorString(text);
        return false;
    }
    m_ReceivedBatches.push_back(batch);
    // The check above also ensures that this product does not wrap. Batch 3 of size 50 becomes the
    // range starting at 150, with 50 identifiers.
    m_AvailableRanges.push_back(AvailableRange{batch * m_BatchSize, m_BatchSize});
    return true;
}

int32_t NetworkViewIDAllocator::FindOwner(uint32_t id, uint32_t type) const
{
    if (type == NetworkViewID::kScene)
        return static_cast<int32_t>(m_ServerPlayer);
    if (m_BatchSize == 0)
        return -1;
    const uint32_t batch = id / m_BatchSize;
    // With no received batches the owner table answers, as on a server. A client knows only its
    // own batches, so below it credits the rest to the server. With size 50, id 173 falls in batch
    // 3.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? static_cast<int32_t>(m_BatchOwners[batch]) : -1;
    const bool received = std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end();
    return static_cast<int32_t>(received ? m_ClientPlayer : m_ServerPlayer);
}

bool NetworkViewIDAllocator::TakeAvailableID(uint32_t& id)
{
    // A used-up range stays at the front until the next call removes it. Its batch remains in
    // m_ReceivedBatches, so FindOwner still recognises identifiers already taken.
    while (!m_AvailableRanges.empty() && m_AvailableRanges.front().count == 0)
        m_AvailableRanges.erase(m_AvailableRanges.begin());
    if (m_AvailableRanges.empty())
        return false;
    AvailableRange& range = m_AvailableRanges.front();
    id = range.first++;
    --range.count;
    return true;
}

uint32_t NetworkViewIDAllocator::CountAvailableIDs() const
{
    uint32_t count = 0;
    for (const AvailableRange& range : m_AvailableRanges)
        count += range.count;
    return count;
}
