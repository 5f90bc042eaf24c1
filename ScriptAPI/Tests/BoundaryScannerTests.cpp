// The form's boundary search against the C library's, fed in pieces of many
// sizes: data over a two-letter alphabet makes every pair of the string
// common, so the skips, the mismatch shift and the switch to the library's
// search all run.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "ScriptAPI/BoundaryScanner.h"

namespace
{
using OrvelEngine::BoundaryScanner;

// Feeds `haystack` to a scanner `piece` bytes at a time; true once found.
bool ScanInPieces(const std::string& haystack, const std::string& needle, size_t piece)
{
    BoundaryScanner scanner(reinterpret_cast<const uint8_t*>(needle.data()), needle.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(haystack.data());
    for (size_t end = std::min(piece, haystack.size());; end = std::min(end + piece, haystack.size()))
    {
        if (scanner.HoldsUpTo(bytes, end))
            return true;
        if (end == haystack.size())
            return false;
    }
}

bool LibraryHolds(const std::string& haystack, const std::string& needle)
{
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

constexpr size_t kPieces[] = {1, 2, 7, 39, 40, 41, 4096, size_t{1} << 20};

TEST(BoundaryScannerTest, AgreesWithTheLibrarySearchOnSmallAlphabets)
{
    std::mt19937 random(20270102);
    struct Case
    {
        const char* alphabet;
        size_t needleLength;
    };
    const Case cases[] = {{"AB", 2}, {"AB", 3}, {"AB", 9}, {"ABC", 12}, {"AZ", 40}, {"ABCDEFGH", 40}, {"AB", 255}};
    for (const Case& c : cases)
    {
        const size_t letters = std::strlen(c.alphabet);
        for (int round = 0; round < 60; ++round)
        {
            std::string haystack(200 + random() % 400, ' ');
            for (char& ch : haystack)
                ch = c.alphabet[random() % letters];
            std::string needle;
            if (round % 2 == 0 && haystack.size() >= c.needleLength)
            {
                // Taken from the data: it occurs, often more than once.
                needle = haystack.substr(random() % (haystack.size() - c.needleLength + 1), c.needleLength);
            }
            else
            {
                for (size_t i = 0; i < c.needleLength; ++i)
                    needle += c.alphabet[random() % letters];
            }
            const bool expected = LibraryHolds(haystack, needle);
            for (size_t piece : kPieces)
            {
                EXPECT_EQ(ScanInPieces(haystack, needle, piece), expected)
                    << "alphabet " << c.alphabet << ", needle " << needle << ", piece " << piece;
            }
        }
    }
}

// The string at every place of uniform data, so it starts in one piece and
// ends in the next for every piece size.
TEST(BoundaryScannerTest, FindsTheStringAtEveryPlaceAcrossPieces)
{
    const std::string needle = "0aB9xQ7rT2mKp4Lw8sD1fG6hJ3kZ5cV0bN9mQ2wE";
    for (size_t place = 0; place + needle.size() <= 300; ++place)
    {
        std::string haystack(300, 'Z');
        haystack.replace(place, needle.size(), needle);
        for (size_t piece : kPieces)
        {
            EXPECT_TRUE(ScanInPieces(haystack, needle, piece)) << "place " << place << ", piece " << piece;
        }
        // One byte changed: it is nowhere.
        haystack[place + needle.size() / 2] = '!';
        EXPECT_FALSE(ScanInPieces(haystack, needle, 4096)) << "place " << place;
    }
}

TEST(BoundaryScannerTest, StringsTheTableDoesNotCoverUseTheLibrarySearch)
{
    const std::string haystack = "xxxxAyyyy" + std::string(300, 'B') + "zz";
    struct Case
    {
        std::string needle;
        bool holds;
    };
    const Case cases[] = {{"A", true}, {"Q", false}, {"", true}, {std::string(300, 'B'), true},
                          {std::string(301, 'B'), false}, {"zz", true}, {"zzz", false}};
    for (const Case& c : cases)
    {
        for (size_t piece : kPieces)
        {
            EXPECT_EQ(ScanInPieces(haystack, c.needle, piece), c.holds)
                << "needle of " << c.needle.size() << " bytes, piece " << piece;
        }
    }
}

// Scanners share one table per thread, which each clears of its own pairs
// when it ends: a long string's far distances left behind would send a
// later, shorter string's search past its place. A scanner made while
// another is alive takes a table of its own, and both find what the
// library finds.
TEST(BoundaryScannerTest, ScannersOneAfterAnotherOrAtOnceDoNotSeeEachOthersPairs)
{
    // "#@" is 201 bytes from the long string's end and nowhere in the short one.
    const std::string longNeedle = "#@" + std::string(200, '.');
    const std::string shortNeedle = "0aB9xQ7rT2mKp4Lw8sD1fG6hJ3kZ5cV0bN9mQ2wE";
    for (size_t offset = 0; offset < shortNeedle.size(); ++offset)
    {
        const std::string haystack = std::string(500 + offset, '-') + "#@" + shortNeedle + std::string(500, '-');
        {
            BoundaryScanner earlier(reinterpret_cast<const uint8_t*>(longNeedle.data()), longNeedle.size());
            EXPECT_FALSE(earlier.HoldsUpTo(reinterpret_cast<const uint8_t*>(haystack.data()), haystack.size()));
        }
        EXPECT_TRUE(ScanInPieces(haystack, shortNeedle, 4096)) << "offset " << offset << ": a pair of the ended scanner's string moved the search on";
    }

    const std::string other = "zzYY";
    const std::string both = std::string(300, 'k') + other + shortNeedle + std::string(300, 'k');
    const auto* bytes = reinterpret_cast<const uint8_t*>(both.data());
    BoundaryScanner first(reinterpret_cast<const uint8_t*>(shortNeedle.data()), shortNeedle.size());
    BoundaryScanner second(reinterpret_cast<const uint8_t*>(other.data()), other.size());
    BoundaryScanner absent(reinterpret_cast<const uint8_t*>(longNeedle.data()), longNeedle.size());
    EXPECT_TRUE(first.HoldsUpTo(bytes, both.size()));
    EXPECT_TRUE(second.HoldsUpTo(bytes, both.size()));
    EXPECT_FALSE(absent.HoldsUpTo(bytes, both.size()));
}

// One repeated letter with another at the end, in data of the first letter:
// each place moves on by one byte until the search hands over to the
// library's. A megabyte must not take the skip search's quadratic time.
TEST(BoundaryScannerTest, DataThatDefeatsTheSkipsStaysFast)
{
    const std::string haystack(size_t{1} << 20, 'Z');
    const std::string needles[] = {std::string(39, 'Z') + "A", "A" + std::string(39, 'Z'),
                                   std::string(20, 'Z') + "A" + std::string(19, 'Z')};
    for (const std::string& needle : needles)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ScanInPieces(haystack, needle, 4096));
        EXPECT_TRUE(ScanInPieces(haystack + needle, needle, 4096));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0) << needle;
    }
}
} // namespace
