#include "ScriptAPI/BoundaryScanner.h"
#include <cstring>
#include <memory>

namespace OrvelEngine
{
namespace
{
// The distances fit a byte.
constexpr size_t kLongestTabledNeedle = 255;
// Places whose pair the string holds, allowed before any byte is read: a
// stray match in the first bytes must not send a short block to the library.
constexpr size_t kFirstSteps = 256;
// Then one such place per this many bytes: random data hits about one pair
// in a hundred, each hit skipping less than a whole string.
constexpr size_t kBytesPerStep = 16;
} // namespace

namespace
{
// Zero but while a scanner of this thread holds it: a body of every call
// would otherwise clear 64 KB first.
struct ThreadPairTable
{
    std::unique_ptr<uint8_t[]> entries;
    bool inUse = false;
};
thread_local ThreadPairTable t_PairTable;
} // namespace

BoundaryScanner::BoundaryScanner(const uint8_t* needle, size_t length) : m_Needle(needle), m_Length(length)
{
    if (length < 2 || length > kLongestTabledNeedle)
    {
        m_LibrarySearch = true;
        return;
    }
    if (!t_PairTable.inUse)
    {
        if (t_PairTable.entries == nullptr)
            t_PairTable.entries = std::make_unique<uint8_t[]>(kPairs);
        t_PairTable.inUse = true;
        m_Distance = t_PairTable.entries.get();
    }
    else
    {
        m_Distance = new uint8_t[kPairs]();
        m_OwnsTable = true;
    }
    const size_t lastPair = length - 2;
    // From the front: a pair that occurs twice keeps its distance nearer the end.
    for (size_t i = 0; i <= lastPair; ++i)
        m_Distance[Pair(needle + i)] = static_cast<uint8_t>(lastPair - i + 1);
    const size_t last = Pair(needle + lastPair);
    m_ShiftAfterMismatch = length - 1;
    for (size_t shift = 1; shift <= lastPair; ++shift)
        if (Pair(needle + lastPair - shift) == last)
        {
            m_ShiftAfterMismatch = shift;
            break;
        }
    m_StepBudget = kFirstSteps;
}

BoundaryScanner::~BoundaryScanner()
{
    if (m_Distance == nullptr)
        return;
    if (m_OwnsTable)
    {
        delete[] m_Distance;
        return;
    }
    for (size_t i = 0; i + 1 < m_Length; ++i)
        m_Distance[Pair(m_Needle + i)] = 0;
    t_PairTable.inUse = false;
}

bool BoundaryScanner::HoldsUpTo(const uint8_t* bytes, size_t end)
{
    if (m_LibrarySearch)
        return HoldsWithLibrarySearch(bytes, end);
    if (end < m_Length)
        return false;
    const size_t lastPlace = end - m_Length;
    const size_t pairOffset = m_Length - 2;
    const size_t skip = m_Length - 1;
    if (end > m_Budgeted)
    {
        m_StepBudget += (end - m_Budgeted) / kBytesPerStep;
        m_Budgeted = end;
    }
    size_t place = m_Next;
    while (place <= lastPlace)
    {
        // Four places at a time while none of their pairs is the string's:
        // the four reads are independent, and one test covers them.
        while (place + 3 * skip <= lastPlace)
        {
            const uint8_t* pair = bytes + place + pairOffset;
            if ((m_Distance[Pair(pair)] | m_Distance[Pair(pair + skip)] | m_Distance[Pair(pair + 2 * skip)] |
                 m_Distance[Pair(pair + 3 * skip)]) != 0)
                break;
            place += 4 * skip;
        }
        if (place > lastPlace)
            break;
        const size_t distance = m_Distance[Pair(bytes + place + pairOffset)];
        if (distance == 0) [[likely]]
        {
            // No place from here to the pair's second byte can hold the string.
            place += skip;
            continue;
        }
        if (m_StepBudget == 0)
        {
            m_Next = place;
            m_LibrarySearch = true;
            return HoldsWithLibrarySearch(bytes, end);
        }
        --m_StepBudget;
        if (distance > 1)
        {
            // Lines the pair up with the nearest pair of the string it may be.
            place += distance - 1;
            continue;
        }
        if (std::memcmp(bytes + place, m_Needle, m_Length) == 0)
        {
            m_Next = place;
            return true;
        }
        place += m_ShiftAfterMismatch;
    }
    m_Next = place;
    return false;
}

bool BoundaryScanner::HoldsWithLibrarySearch(const uint8_t* bytes, size_t end)
{
    if (end < m_Next || end - m_Next < m_Length)
        return false;
    if (memmem(bytes + m_Next, end - m_Next, m_Needle, m_Length) != nullptr)
        return true;
    m_Next = end - m_Length + 1;
    return false;
}
} // namespace OrvelEngine
