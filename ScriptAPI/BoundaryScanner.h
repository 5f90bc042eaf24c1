#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace OrvelEngine
{
// Looks for one byte string (a form's boundary) in a block that is read in
// pieces: each call rules out every place that ends inside the bytes given
// so far, and the next call goes on from there. Between calls the caller
// does other work on the same bytes (the form copies them), so the bytes
// are looked at while they are still in the nearest cache.
//
// Places are skipped by the byte pair that ends them: a pair the string does
// not hold moves on by the string's length less one, with no memory read
// that depends on the last one. Strings shorter than two bytes or longer
// than the table's distances reach, and runs that skip too little (a string
// made of one repeated pair in data of that pair), go to the C library's
// search, which stays linear.
class BoundaryScanner
{
public:
    BoundaryScanner(const uint8_t* needle, size_t length);
    ~BoundaryScanner();
    BoundaryScanner(const BoundaryScanner&) = delete;
    BoundaryScanner& operator=(const BoundaryScanner&) = delete;

    // Whether the string occurs in bytes[0, end); `bytes` is the same block
    // on every call and `end` never shrinks.
    bool HoldsUpTo(const uint8_t* bytes, size_t end);

private:
    // One entry per pair of bytes, the pair read as one 16-bit word: two
    // instructions per place tried, where a hash of the two bytes took six.
    static constexpr size_t kPairs = 65536;

    static size_t Pair(const uint8_t* at)
    {
        uint16_t pair;
        std::memcpy(&pair, at, sizeof(pair));
        return pair;
    }
    bool HoldsWithLibrarySearch(const uint8_t* bytes, size_t end);

    const uint8_t* m_Needle;
    size_t m_Length;
    // The first place not yet ruled out.
    size_t m_Next = 0;
    // Steps left before the search goes to the C library's.
    size_t m_StepBudget = 0;
    // The end up to which bytes have added to the budget.
    size_t m_Budgeted = 0;
    bool m_LibrarySearch = false;
    // How far the place moves on after its last pair matched the string's
    // last pair but the string did not match.
    size_t m_ShiftAfterMismatch = 1;
    // Per pair: 0 when the string does not hold it, else 1 + the least
    // distance from such a pair to the string's last pair. The thread's
    // table (64 KB, zero but for the entries a scanner sets, which it clears
    // again when it ends), or one of the scanner's own when the thread's is
    // in use by another scanner.
    uint8_t* m_Distance = nullptr;
    bool m_OwnsTable = false;
};
} // namespace OrvelEngine
