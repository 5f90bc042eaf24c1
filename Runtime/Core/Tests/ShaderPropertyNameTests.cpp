/*
 * Checks how shader property names become integer ids and how ids lead back to names. An ordinary
 * name takes the next number of a counter, while a built-in one gets its table index joined with a
 * tag for its kind. The isolated tests expect the first ordinary name to get 0 and some expect no
 * table at all, so each needs a process in which no name has been set. Setting a name builds the
 * tables, and a release drops them but lets the counter run on. The remaining tests look into the
 * built-in tables directly, by name and by index.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Core/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Core/Shaders/FastPropertyName.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/Hashes.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Registers the name if it is new and builds the tables if there are none, so a call may use up an
// ordinary number. The order of calls in a test therefore decides the ids it sees.
int32_t IdOf(const char* name)
{
    FastPropertyName property;
    property.SetFromName(name);
    return property.index;
}

// Puts together the id expected for a built-in name. The index has to stay below the tag's bits;
// the joining is done unsigned because the tag sits at the top.
int32_t Tagged(uint32_t tag, int index)
{
    return static_cast<int32_t>(tag | static_cast<uint32_t>(index));
}

TEST(ShaderPropertyNameIsolatedTest, OrdinaryNamesAreNumberedInOrderOfFirstUse)
{
    // Built-in names set first take no ordinary number.
    EXPECT_EQ(IdOf("_Time"), Tagged(kShaderPropBuiltinVectorTag, 63));
    EXPECT_EQ(IdOf("white"), Tagged(kShaderPropBuiltinTextureTag, 0));
    // Still 0 after two built-in names, which have their ids from their tables and leave the
    // counter alone.
    EXPECT_EQ(IdOf("_MainTex"), 0);
    EXPECT_EQ(IdOf("_Color"), 1);
    // The same name again gets the same id and uses up no number.
    EXPECT_EQ(IdOf("_MainTex"), 0);
    EXPECT_EQ(IdOf("_Color"), 1);
    EXPECT_EQ(IdOf("_BumpMap"), 2);
    // Names are case-sensitive.
    EXPECT_EQ(IdOf("_maintex"), 3);
}

TEST(ShaderPropertyNameIsolatedTest, BuiltinNamesCarryTheirKindInTheTopBits)
{
    struct Case
    {
        const char* name;
        uint32_t tag;
        int index;
        // Differs from the name for an alias: "glstate_light2_position" sets vector index 10,
        // whose text reads back as "orvel_LightPosition2".
        const char* nameText;
    };
    const Case cases[] = {
        {"orvel_LightColor0", kShaderPropBuiltinVectorTag, 0, "orvel_LightColor0"},
        {"glstate_light2_position", kShaderPropBuiltinVectorTag, 10, "orvel_LightPosition2"},
        {"glstate_light3_spotDirection", kShaderPropBuiltinVectorTag, 19, "orvel_SpotDirection3"},
        {"_glesFogParams", kShaderPropBuiltinVectorTag, 117, "_glesFogParams"},
        {"orvel_MatrixV", kShaderPropBuiltinMatrixTag, 0, "orvel_MatrixV"},
        {"orvel_World2Shadow", kShaderPropBuiltinMatrixTag, 5, "_World2Shadow"},
        {"_LightMatrix0", kShaderPropBuiltinMatrixTag, 14, "_LightMatrix0"},
        {"orvel_RandomRotation16", kShaderPropBuiltinTextureTag, 13, "orvel_RandomRotation16"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName property(c.name);
        EXPECT_EQ(property.index, Tagged(c.tag, c.index)) << c.name;
        EXPECT_EQ(property.BuiltinTag(), c.tag) << c.name;
        EXPECT_EQ(property.BuiltinIndex(), c.index) << c.name;
        EXPECT_STREQ(property.NameText(), c.nameText) << c.name;
    }
    // State matrices and the scale are read by programs, not by material properties.
    EXPECT_EQ(IdOf("glstate_matrix_mvp"), 0);
    // These two take the ordinary numbers 0 and 1, which also shows that the eight built-in names
    // above used none.
    EXPECT_EQ(IdOf("orvel_Scale"), 1);
}

TEST(ShaderPropertyNameIsolatedTest, NameTextOfUnknownIds)
{
    FastPropertyName unset;
    EXPECT_EQ(unset.index, -1);
    EXPECT_FALSE(unset.IsValid());
    EXPECT_STREQ(unset.NameText(), "<noninit>");  // before any table exists

    // Setting a name builds the table, so the unset name is now tried again with a table present.
    FastPropertyName color("_Color");
    EXPECT_STREQ(color.NameText(), "_Color");
    EXPECT_STREQ(unset.NameText(), "<noninit>");

    FastPropertyName unknown;
    // An ordinary id that was never handed out: it must get the same text as an unset name, not be
    // read as an entry.
    unknown.index = 12345;
    EXPECT_STREQ(unknown.NameText(), "<noninit>");
}

TEST(ShaderPropertyNameIsolatedTest, ReleaseForgetsOrdinaryNamesButNotBuiltinOnes)
{
    const FastPropertyName color("_Color");
    const FastPropertyName ambient("glstate_lightmodel_ambient");
    // Setting a name is enough to build the built-in tables too; nothing else here asks for them.
    EXPECT_TRUE(BuiltinParamTablesExist());

    FastPropertyName::ReleaseNameTable();
    EXPECT_FALSE(BuiltinParamTablesExist());
    // A built-in id is named by the built-in table, not by the name table.
    EXPECT_STREQ(ambient.NameText(), "glstate_lightmodel_ambient");
    // The old id names nothing once the table is gone, although the object still holds it.
    EXPECT_STREQ(color.NameText(), "<noninit>");
    EXPECT_EQ(FastPropertyName::FindByCRC(CRC28OfString("_Color")), -1);

    // The counter is never reset: a name seen again after a release is new.
    EXPECT_EQ(IdOf("_Color"), 1);
    EXPECT_TRUE(BuiltinParamTablesExist());
}

// A name kept in a static follows the table across a release: an id kept
// from before would name nothing (ordinary ids are never handed out again).
TEST(ShaderPropertyNameIsolatedTest, ACachedNameIsLookedUpAgainAfterTheTableWasBuiltAnew)
{
    // Generation 0 stands for no table. FindByCRC and NameText can also be called in that state.
    EXPECT_EQ(FastPropertyName::NameTableGeneration(), 0u) << "no table yet";
    const CachedPropertyName shadowMap("_ShadowMapTexture");
    const CachedPropertyName time("_Time");
    const int32_t first = shadowMap.Get().index;
    EXPECT_EQ(first, IdOf("_ShadowMapTexture"));
    // Kept to compare with the next table: a cached id is good only for the generation it was
    // looked up in.
    const uint32_t generation = FastPropertyName::NameTableGeneration();
    EXPECT_GT(generation, 0u);
    EXPECT_EQ(shadowMap.Get().index, first) << "no new lookup while the table lives";
    EXPECT_EQ(FastPropertyName::NameTableGeneration(), generation);

    FastPropertyName::ReleaseNameTable();
    // Reads 0 again without a table, yet the count goes on behind it: the next table gets
    // generation + 1. A cached name thus cannot take a new table for its old one.
    EXPECT_EQ(FastPropertyName::NameTableGeneration(), 0u);
    // Looked up directly first, which builds the new table and fixes the id the cached name has to
    // arrive at.
    const int32_t second = IdOf("_ShadowMapTexture");
    EXPECT_NE(second, first);
    EXPECT_EQ(FastPropertyName::NameTableGeneration(), generation + 1);
    // Converting to a plain name must notice the new generation and look the name up again; the id
    // kept from the first table would give "<noninit>".
    const FastPropertyName followed = shadowMap;
    EXPECT_EQ(followed.index, second);
    EXPECT_STREQ(followed.NameText(), "_ShadowMapTexture");
    // Built-in names keep their tagged ids whatever the table.
    EXPECT_EQ(time.Get().index, Tagged(kShaderPropBuiltinVectorTag, 63));
    FastPropertyName::ReleaseNameTable();
    // No table exists at this point, and the built-in id still comes out the same.
    EXPECT_EQ(time.Get().index, Tagged(kShaderPropBuiltinVectorTag, 63));
}

TEST(ShaderPropertyNameIsolatedTest, FindByCrcFindsRegisteredNames)
{
    EXPECT_EQ(FastPropertyName::FindByCRC(CRC28OfString("_MainTex")), -1);  // no table yet
    const int32_t mainTex = IdOf("_MainTex");
    const int32_t time = IdOf("_Time");
    EXPECT_EQ(FastPropertyName::FindByCRC(CRC28OfString("_MainTex")), mainTex);
    EXPECT_EQ(FastPropertyName::FindByCRC(CRC28OfString("_Time")), time);
    // A search registers nothing: an unknown value gives -1 and takes no number.
    EXPECT_EQ(FastPropertyName::FindByCRC(CRC28OfString("_NeverSet")), -1);
    FastPropertyName::ReleaseNameTable();
    EXPECT_EQ(FastPropertyName::FindByCRC(CRC28OfString("_MainTex")), -1);
}

TEST(ShaderPropertyNameIsolatedTest, FindByCrcPrefersTheLastNameInNameOrder)
{
    // Find two names whose 28-bit values collide (a birthday search).
    std::unordered_map<uint32_t, std::string> seen;
    std::string first, second;
    // Random letters: numbered names of one length differ in too few bits
    // for the CRC, which is linear, to collide.
    uint32_t random = 12345;
    for (int i = 0; first.empty(); ++i)
    {
        // Among 2^28 values a first collision is expected after about 20000 names, so a limit of
        // 2^20 is far off and only stops an endless search.
        ASSERT_LT(i, 1 << 20);
        std::string name = "_";
        for (int c = 0; c < 8; ++c)
        {
            // The fixed start value makes every run try the same names, and the unsigned
            // arithmetic may wrap. The top 8 bits pick the letter: 27 gives 27 % 26 = 1, a 'b'.
            random = random * 1664525u + 1013904223u;
            name += static_cast<char>('a' + (random >> 24) % 26);
        }
        auto inserted = seen.emplace(CRC28OfString(name.c_str()), name);
        // The insertion fails when the value is already taken, and then returns the entry of the
        // name that had it first. Setting first also ends the loop.
        if (!inserted.second)
        {
            first = inserted.first->second;
            second = name;
        }
    }
    ASSERT_EQ(CRC28OfString(first.c_str()), CRC28OfString(second.c_str()));
    const std::string& later = std::strcmp(first.c_str(), second.c_str()) < 0 ? second : first;
    // Comparing addresses works because the reference above is bound to one of the two strings and
    // not to a copy.
    const std::string& earlier = &later == &first ? second : first;

    // Register the later name first so insertion order cannot explain the result.
    const int32_t laterId = IdOf(later.c_str());
    const int32_t earlierId = IdOf(earlier.c_str());
    // Two names with the same value must still be two entries; otherwise the last check would
    // prove nothing.
    ASSERT_NE(laterId, earlierId);
    // A search that preferred the most recently registered name would return earlierId here.
    EXPECT_EQ(FastPropertyName::FindByCRC(CRC28OfString(later.c_str())), laterId);
}

TEST(ShaderPropertyNameIsolatedTest, ShutdownReleasesTheTables)
{
    RuntimeInitialize();
    IdOf("_Color");
    // Shows that the name was registered, without which the -1 after the cleanup would mean
    // nothing.
    ASSERT_NE(FastPropertyName::FindByCRC(CRC28OfString("_Color")), -1);
    // The cleanup has to release the tables by itself; the test never calls ReleaseNameTable.
    RuntimeCleanupAtExit();
    EXPECT_EQ(FastPropertyName::FindByCRC(CRC28OfString("_Color")), -1);
    EXPECT_FALSE(BuiltinParamTablesExist());
}

// Puts a table's two directions side by side, name to index and index to name, so that one loop
// can check all four tables.
struct BuiltinTable
{
    const char* kind;
    int count;
    bool (*find)(const char*, int*);
    const char* (*name)(int);
};

const BuiltinTable kTables[] = {
    {"vector", kBuiltinVectorCount, FindBuiltinVectorParam, GetBuiltinVectorName},
    {"matrix", kBuiltinMatrixCount, FindBuiltinMatrixParam, GetBuiltinMatrixName},
    {"texture", kBuiltinTextureCount, FindBuiltinTextureParam, GetBuiltinTextureName},
    {"state matrix", kBuiltinStateMatrixCount, FindBuiltinStateMatrix, GetBuiltinStateMatrixName},
};

TEST(BuiltinShaderParams, EveryNameFindsItsOwnIndex)
{
    // Pins the sizes. Valid indices run from 0 to the count less one, so the last vector is 117.
    EXPECT_EQ(kBuiltinVectorCount, 118);
    EXPECT_EQ(kBuiltinMatrixCount, 15);
    EXPECT_EQ(kBuiltinTextureCount, 14);
    EXPECT_EQ(kBuiltinStateMatrixCount, 15);
    std::unordered_map<std::string, const char*> owners;
    for (const BuiltinTable& table : kTables)
    {
        for (int i = 0; i < table.count; ++i)
        {
            const char* name = table.name(i);
            // Starts outside the valid range, so a find that returns true without storing an index
            // is caught.
            int found = -1;
            EXPECT_TRUE(table.find(name, &found)) << table.kind << " " << name;
            // The round trip has to end at the index it began with; a name listed twice in one
            // table would come back with a single index for both.
            EXPECT_EQ(found, i) << table.kind << " " << name;
            // No name is in two tables: the lookup order could hide one.
            EXPECT_TRUE(owners.emplace(name, table.kind).second) << name;
        }
    }
}

TEST(BuiltinShaderParams, NamesAtKnownIndices)
{
    struct Case
    {
        const char* (*name)(int);
        int index;
        const char* expected;
    };
    // The rows include the last entries of the vector, matrix and state matrix tables (117, 14 and
    // 14), where a name added or lost further up would show as a shift.
    const Case cases[] = {
        {GetBuiltinVectorName, 0, "orvel_LightColor0"},
        {GetBuiltinVectorName, 32, "glstate_lightmodel_ambient"},
        {GetBuiltinVectorName, 63, "_Time"},
        {GetBuiltinVectorName, 100, "orvel_RandomRotation16_TexelSize"},
        {GetBuiltinVectorName, 117, "_glesFogParams"},
        {GetBuiltinMatrixName, 1, "glstate_matrix_projection"},
        {GetBuiltinMatrixName, 5, "_World2Shadow"},
        {GetBuiltinMatrixName, 14, "_LightMatrix0"},
        {GetBuiltinTextureName, 0, "white"},
        {GetBuiltinTextureName, 12, "_DitherMaskLOD"},
        {GetBuiltinStateMatrixName, 0, "glstate_matrix_mvp"},
        {GetBuiltinStateMatrixName, 14, "_glesNormalMatrix"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name(c.index), c.expected) << c.index;
}

TEST(BuiltinShaderParams, AliasesAndCaseSensitivity)
{
    struct Case
    {
        bool (*find)(const char*, int*);
        const char* name;
        int expected;  // -1: not found
    };
    // Numbered aliases step through the indices: "orvel_World2Shadow" and "orvel_World2Shadow0"
    // both mean 5, and "orvel_World2Shadow3" means 5 + 3 = 8. A light number of 4, another case, a
    // mere prefix and an empty name find nothing.
    const Case cases[] = {
        {FindBuiltinVectorParam, "glstate_light2_position", 10},
        {FindBuiltinVectorParam, "glstate_light0_diffuse", 0},
        {FindBuiltinVectorParam, "glstate_light3_attenuation", 27},
        {FindBuiltinVectorParam, "glstate_light1_spotDirection", 17},
        {FindBuiltinVectorParam, "glstate_light4_diffuse", -1},
        {FindBuiltinMatrixParam, "orvel_World2Shadow", 5},
        {FindBuiltinMatrixParam, "orvel_World2Shadow0", 5},
        {FindBuiltinMatrixParam, "orvel_World2Shadow3", 8},
        {FindBuiltinScaleParam, "orvel_Scale", 0},
        {FindBuiltinScaleParam, "ORVEL_SCALE", -1},
        {FindBuiltinTextureParam, "White", -1},
        {FindBuiltinTextureParam, "whit", -1},
        {FindBuiltinTextureParam, "", -1},
        {FindBuiltinStateMatrix, "_Object2World", 2},
        {FindBuiltinStateMatrix, "orvel_MatrixV", -1},
    };
    for (const Case& c : cases)
    {
        // Has to be still -1 after a failed search: find may store an index only when it returns
        // true.
        int found = -1;
        EXPECT_EQ(c.find(c.name, &found), c.expected != -1) << c.name;
        EXPECT_EQ(found, c.expected) << c.name;
        // A caller that only wants to know whether the name exists may pass null for the index.
        EXPECT_EQ(c.find(c.name, nullptr), c.expected != -1) << c.name;
    }
}

TEST(BuiltinShaderParams, IndicesOutOfRangeAreLoggedNotRead)
{
    TestSupport::LogCapture log;
    // One past the last vector index, 117; the next line tries one below the first index.
    EXPECT_STREQ(GetBuiltinVectorName(118), "");
    EXPECT_STREQ(GetBuiltinTextureName(-1), "");
    FastPropertyName bogus;
    // The tag sends the lookup to the matrix table, which has 15 entries. The result is the empty
    // text of a bad index, not the "<noninit>" of an unknown ordinary id.
    bogus.index = Tagged(kShaderPropBuiltinMatrixTag, 500);
    EXPECT_STREQ(bogus.NameText(), "");
    // One error for each of the three bad indices.
    EXPECT_EQ(log.Errors().size(), 3u);
}
} // namespace
