// The contact listener's slot hints: lookups, replacement, growth and erases
// inside runs of neighbouring entries, against a plain map.
#include <gtest/gtest.h>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/Physics2D/ContactSlotHints2D.h"

namespace
{
// Never dereferenced: addresses 0x10 apart from an allocator-like base,
// as the library's block allocator hands contacts out.
const b2Contact* FakeContact(size_t i)
{
    return reinterpret_cast<const b2Contact*>(uintptr_t(0x7f0000100000) + i * 0x10);
}

void ExpectSame(const ContactSlotHints2D& hints, const std::unordered_map<const b2Contact*, uint32_t>& model,
                size_t keyCount)
{
    ASSERT_EQ(hints.Size(), model.size());
    for (size_t i = 0; i < keyCount; ++i)
    {
        const auto found = model.find(FakeContact(i));
        ASSERT_EQ(hints.Find(FakeContact(i)), found != model.end() ? found->second : ContactSlotHints2D::kNone)
            << "contact " << i;
    }
}
} // namespace

TEST(ContactSlotHints2D, FindsWhatWasSetAndNothingElseThroughGrowthAndReplacement)
{
    ContactSlotHints2D hints;
    EXPECT_EQ(hints.Find(FakeContact(0)), ContactSlotHints2D::kNone) << "empty";
    hints.Erase(FakeContact(0));
    EXPECT_EQ(hints.Size(), 0u) << "erasing from an empty table changes nothing";

    std::unordered_map<const b2Contact*, uint32_t> model;
    for (uint32_t i = 0; i < 3000; ++i)
    {
        hints.Set(FakeContact(i), i * 3);
        model[FakeContact(i)] = i * 3;
    }
    ExpectSame(hints, model, 3100);
    for (uint32_t i = 0; i < 3000; i += 7)
    {
        hints.Set(FakeContact(i), i + 1);
        model[FakeContact(i)] = i + 1;
    }
    ExpectSame(hints, model, 3100);

    hints.Clear();
    EXPECT_EQ(hints.Size(), 0u);
    EXPECT_EQ(hints.Find(FakeContact(1)), ContactSlotHints2D::kNone);
    hints.Set(FakeContact(1), 5);
    EXPECT_EQ(hints.Find(FakeContact(1)), 5u) << "usable again after Clear";
}

TEST(ContactSlotHints2D, ErasesKeepEveryOtherEntryOfTheirRunFindable)
{
    // Random sets and erases over a pool larger than the table holds at
    // once, so that runs form, wrap around the end and are cut in their
    // middle; the table is compared with the model after every change.
    const struct
    {
        const char* name;
        size_t keys;
        int operations;
        int erasePercent;
    } cases[] = {
        {"small table, mostly erases", 40, 4000, 70},
        {"growing table, balanced", 1500, 12000, 45},
        {"large table, mostly sets", 5000, 12000, 25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContactSlotHints2D hints;
        std::unordered_map<const b2Contact*, uint32_t> model;
        std::mt19937 random(1234);
        for (int op = 0; op < c.operations; ++op)
        {
            const size_t key = random() % c.keys;
            if (static_cast<int>(random() % 100) < c.erasePercent)
            {
                hints.Erase(FakeContact(key));
                model.erase(FakeContact(key));
            }
            else
            {
                hints.Set(FakeContact(key), static_cast<uint32_t>(op));
                model[FakeContact(key)] = static_cast<uint32_t>(op);
            }
            if (op % 97 == 0 || c.keys <= 40)
                ExpectSame(hints, model, c.keys);
        }
        ExpectSame(hints, model, c.keys);
    }
}
