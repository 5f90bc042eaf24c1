// Damaged script field data: counts of arrays of nested classes are held
// against the bytes their elements need at the least, so a lying count makes
// no objects the data has no room for; text that is not UTF-8 is mended with
// an error naming the field, and the fields after it still read in step.
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"

namespace
{
using namespace ScriptFieldTest;

class ScriptFieldDamagedDataTest : public ScriptFieldFixture
{
};

struct NestedArrayCountCase
{
    const char* name;
    int32_t wavesCount;  // stored count of the list of enemies (12 bytes each at least)
    int32_t wavesStored; // enemies actually in the data
    int32_t cellsCount;  // stored count of the cell values (8 bytes each)
    int32_t cellsStored;
    int32_t wavesRead;   // what the fields hold afterwards
    int32_t cellsRead;
    bool outOfRange;
};

// A WaveSpawner's bytes: the enemies (health, target reference), then the cells.
std::vector<uint8_t> WaveSpawnerBytes(const NestedArrayCountCase& c)
{
    std::vector<uint8_t> bytes;
    AppendValue<int32_t>(bytes, c.wavesCount);
    for (int32_t i = 0; i < c.wavesStored; ++i)
    {
        AppendValue<int32_t>(bytes, 10 + i);
        AppendValue<int32_t>(bytes, 0); // file id
        AppendValue<int32_t>(bytes, 0); // path id
    }
    if (c.cellsCount < 0)
        return bytes;
    AppendValue<int32_t>(bytes, c.cellsCount);
    for (int32_t i = 0; i < c.cellsStored; ++i)
    {
        AppendValue<int32_t>(bytes, 20 + i);
        AppendValue<float>(bytes, 0.5F);
    }
    return bytes;
}

TEST_F(ScriptFieldDamagedDataTest, CountsBeyondWhatTheirElementsNeedAreRefusedBeforeAnyElementIsMade)
{
    const NestedArrayCountCase cases[] = {
        // 4 enemies need 48 bytes; 16 remain: nothing is made.
        {"enemies beyond the data", 4, 1, 0, 0, 0, 0, true},
        // 3 cells need 24 bytes; 8 remain.
        {"cells beyond the data", 0, 0, 3, 1, 0, 0, true},
        {"honest enemies", 2, 2, 0, 0, 2, 0, false},
        // Exactly the bytes of the elements, nothing after them.
        {"honest cells to the end", 0, 0, 2, 2, 0, 2, false},
    };
    for (const NestedArrayCountCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveSpawner* spawner = NewScript<WaveSpawner>("WaveSpawner");
        const ReadOutcome outcome = ReadScript(WaveSpawnerBytes(c), spawner, GameClass("WaveSpawner"));
        EXPECT_EQ(outcome.outOfRange, c.outOfRange);
        ASSERT_NE(spawner->waves.Get(), nullptr);
        ASSERT_EQ(spawner->waves->get_Count(), c.wavesRead);
        for (int32_t i = 0; i < c.wavesRead; ++i)
        {
            ASSERT_NE((*spawner->waves)[i].Get(), nullptr);
            EXPECT_EQ((*spawner->waves)[i]->health, 10 + i);
        }
        ASSERT_NE(spawner->cells.Get(), nullptr);
        ASSERT_EQ(spawner->cells->Length(), c.cellsRead);
        for (int32_t i = 0; i < c.cellsRead; ++i)
        {
            EXPECT_EQ((*spawner->cells)[i].x, 20 + i);
        }
    }
}

void AppendStoredString(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendValue<int32_t>(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

TEST_F(ScriptFieldDamagedDataTest, TextThatIsNotUtf8IsMendedWithAnErrorAndTheNextFieldsStayInStep)
{
    const struct
    {
        const char* stored;
        const char* readBack;
    } cases[] = {
        {"\xC3\x28", "\xEF\xBF\xBD("},               // a lead byte without its continuation
        {"\xFF", "\xEF\xBF\xBD"},                     // never a UTF-8 byte
        {"ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"}, // cut off by the end of the text
        {"\xC0\xAF!", "\xEF\xBF\xBD\xEF\xBF\xBD!"},   // overlong
        {"ok \xE2\x82\xAC", "ok \xE2\x82\xAC"},      // well-formed: unchanged, nothing logged
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.stored)));
        const bool damaged = std::string(c.stored) != c.readBack;
        const int fieldErrorsBefore = ErrorsContaining("The field m_Name holds text that is not well-formed UTF-8");
        const int elementErrorsBefore = ErrorsContaining("Element 0 of the field names holds text that is not well-formed UTF-8");

        // A single string field, then a list of points after it.
        std::vector<uint8_t> bytes;
        AppendValue<int32_t>(bytes, 7);
        AppendStoredString(bytes, c.stored);
        AppendValue<int32_t>(bytes, 1);
        for (float v : {1.0F, 2.0F, 3.0F})
            AppendValue<float>(bytes, v);
        Enemy* enemy = NewScript<Enemy>("Enemy");
        EXPECT_FALSE(ReadScript(bytes, enemy, GameClass("Enemy")).outOfRange);
        EXPECT_EQ(enemy->health, 7);
        ASSERT_NE(enemy->m_Name.Get(), nullptr);
        EXPECT_EQ(Utf8(enemy->m_Name), c.readBack);
        ASSERT_NE(enemy->waypoints.Get(), nullptr);
        ASSERT_EQ(enemy->waypoints->get_Count(), 1);
        EXPECT_EQ((*enemy->waypoints)[0].z, 3.0F);

        // An element of a string array, before good text and the next array.
        std::vector<uint8_t> arrays;
        AppendValue<int32_t>(arrays, 0); // flags
        AppendValue<int32_t>(arrays, 2); // names
        AppendStoredString(arrays, c.stored);
        AppendStoredString(arrays, "ok");
        AppendValue<int32_t>(arrays, 1); // numbers
        AppendValue<int32_t>(arrays, 9);
        for (int i = 0; i < 5; ++i) // shorts, tiny, points, matrices, textures
            AppendValue<int32_t>(arrays, 0);
        ArrayHolder* holder = NewScript<ArrayHolder>("ArrayHolder");
        EXPECT_FALSE(ReadScript(arrays, holder, GameClass("ArrayHolder")).outOfRange);
        ASSERT_NE(holder->names.Get(), nullptr);
        ASSERT_EQ(holder->names->Length(), 2);
        ASSERT_NE((*holder->names)[0].Get(), nullptr);
        EXPECT_EQ(Utf8((*holder->names)[0]), c.readBack);
        EXPECT_EQ(Utf8((*holder->names)[1]), "ok");
        ASSERT_NE(holder->numbers.Get(), nullptr);
        ASSERT_EQ(holder->numbers->Length(), 1);
        EXPECT_EQ((*holder->numbers)[0], 9);

        EXPECT_EQ(ErrorsContaining("The field m_Name holds text that is not well-formed UTF-8") - fieldErrorsBefore, damaged ? 1 : 0);
        EXPECT_EQ(ErrorsContaining("Element 0 of the field names holds text that is not well-formed UTF-8") - elementErrorsBefore,
                  damaged ? 1 : 0);
    }
    // The mended text reaches the runtime well-formed: it refuses nothing.
    EXPECT_EQ(ErrorsContaining("invalid UTF-8"), 0);
}
} // namespace
