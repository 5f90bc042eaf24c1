// The system font catalogue: which list each iOS release gets, the files and
// faces of every list, the rows known from devices, and the lookup the font
// engine makes.
#include <gtest/gtest.h>
#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include "Classes/Orvel/SystemFontCatalogue.h"
#include "Classes/Orvel/SystemFontLists.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// One row of the expectation table: a file's name, which is its key in catalogue.files, and its
// face count per list. Index i stands for list i + 1, as it does in kListVersions and in the lists
// masks of the known rows, so these three must keep the same order.
struct ExpectedStem
{
    const char* stem;
    std::array<int, 7> faceCounts; // lists 1-7, 0 when absent
};

// The length of this table is checked too, so a row added to or taken from the included rows also
// needs the expected total of 374 changed.
const ExpectedStem kExpectedStems[] = {
#include "Classes/Tests/SystemFontExpectedStems.inc"
};

// A system version inside each list's range.
const char* const kListVersions[7] = {"5.1", "6.1.3", "7.1", "8.0.2", "8.1", "8.4", "9.3"};

// The version flags and the catalogue belong to the whole process, so each test starts without a
// catalogue and leaves none behind. Destroying must be harmless when there is nothing to destroy,
// because some tests have already done it when TearDown runs.
class SystemFontCatalogueTest : public testing::Test
{
protected:
    void SetUp() override { DestroySystemFontCatalogue(); }
    void TearDown() override
    {
        DestroySystemFontCatalogue();
        // The helpers below leave the flags at whatever version they last used; this puts the
        // shell's own version back for the tests that follow.
        InitSystemVersionFlags(ShellSystemVersion());
    }

    // A catalogue filled the way the engine fills it: from the running
    // system's version flags.
    static SystemFontCatalogue BuildFor(const char* version)
    {
        // The build takes no version and reads the flags, so they must be set first. They stay set
        // after the return, and the range test relies on that when it asks which list they select.
        InitSystemVersionFlags(version);
        SystemFontCatalogue catalogue;
        BuildSystemFontCatalogue(catalogue);
        return catalogue;
    }

    // Counts faces rather than files, so a file with four faces adds four. That is how list 1 has
    // 187 faces in only 95 files.
    static size_t FaceCount(const SystemFontCatalogue& catalogue)
    {
        size_t faces = 0;
        for (const auto& file : catalogue.files)
            faces += file.second.size();
        return faces;
    }

    // The names are copied into strings, so the set compares their text and a family spread over
    // several files or faces counts once.
    static std::set<std::string> Families(const SystemFontCatalogue& catalogue)
    {
        std::set<std::string> families;
        for (const auto& file : catalogue.files)
            for (const auto& face : file.second)
                families.insert(face.second.familyName);
        return families;
    }

    static size_t Dotted(const std::set<std::string>& families)
    {
        size_t count = 0;
        // The comparison adds 1 or 0; an empty name counts as not dotted.
        for (const std::string& family : families)
            count += !family.empty() && family[0] == '.';
        return count;
    }

    // The outputs start with values that no catalogue row holds, so a test can tell an output the
    // lookup left alone from one it wrote. Style flags lie between 0 and 3 and a count is never
    // negative, which makes -7 unmistakable.
    struct Answer
    {
        bool fileKnown = false;
        std::string family = "untouched", style = "untouched";
        int32_t styleFlags = -7, faceFlags = -7, faceCount = -7;
        bool faceFound = false;
    };

    // The query the font engine makes, on the process's catalogue.
    static Answer Lookup(const char* stem, int32_t faceIndex)
    {
        Answer answer;
        // The return value tells only whether the file is known; whether it has the requested face
        // comes back separately in faceFound.
        answer.fileKnown = LookupSystemFontFace(stem, answer.family, answer.style, answer.styleFlags, answer.faceFlags,
                                                faceIndex, answer.faceCount, answer.faceFound);
        return answer;
    }

    // Leaves the catalogue created but unfilled; the first lookup fills it. The flags are set
    // before that, so the list is the one for this version. It returns void because ASSERT_NE
    // needs a function it can leave without a value.
    static void StartFontEngine(const char* version)
    {
        InitSystemVersionFlags(version);
        ASSERT_NE(CreateSystemFontCatalogue(), nullptr);
        EXPECT_TRUE(GetSystemFontCatalogue()->files.empty()) << "the catalogue starts empty";
    }
};
} // namespace

TEST_F(SystemFontCatalogueTest, EachReleaseGetsTheListOfItsRange)
{
    struct Case
    {
        const char* version;
        int list;
        // The dotted families are part of the families, not extra ones: in list 1, 16 of the 75
        // names start with a dot.
        size_t faces, files, families, dotted;
    };
    // Neighbouring versions pin the borders: 8.0.2 still gets list 4, 8.1 starts list 5 and 8.2
    // starts list 6. The 10.2 row shows that a two-digit major version is read whole and stays
    // with the last list.
    const Case cases[] = {
        {"5.1", 1, 187, 95, 75, 16},    {"5.1.1", 1, 187, 95, 75, 16},  {"6.0", 2, 221, 96, 76, 13},
        {"6.1.3", 2, 221, 96, 76, 13},  {"7.1", 3, 301, 119, 98, 25},   {"8.0", 4, 297, 123, 101, 25},
        {"8.0.2", 4, 297, 123, 101, 25}, {"8.1", 5, 314, 121, 108, 32},  {"8.1.3", 5, 314, 121, 108, 32},
        {"8.2", 6, 358, 165, 111, 35},  {"8.4", 6, 358, 165, 111, 35},  {"9.0", 7, 499, 238, 165, 32},
        {"9.3", 7, 499, 238, 165, 32},  {"10.2", 7, 499, 238, 165, 32},
    };
    for (const Case& c : cases)
    {
        const SystemFontCatalogue catalogue = BuildFor(c.version);
        EXPECT_EQ(SelectSystemFontList(GetSystemVersionFlags()), c.list) << c.version;
        EXPECT_EQ(FaceCount(catalogue), c.faces) << c.version;
        EXPECT_EQ(catalogue.files.size(), c.files) << c.version;
        const std::set<std::string> families = Families(catalogue);
        EXPECT_EQ(families.size(), c.families) << c.version;
        EXPECT_EQ(Dotted(families), c.dotted) << c.version;
    }
}

// Checks both directions: a stem with a count must be present with that many faces, and a stem
// with 0 must be missing.
TEST_F(SystemFontCatalogueTest, EveryListHoldsExactlyItsFilesWithTheirFaceCounts)
{
    for (int list = 0; list < 7; ++list)
    {
        const SystemFontCatalogue catalogue = BuildFor(kListVersions[list]);
        size_t expectedFiles = 0;
        for (const ExpectedStem& expected : kExpectedStems)
        {
            const int count = expected.faceCounts[list];
            const auto file = catalogue.files.find(expected.stem);
            if (count == 0)
            {
                EXPECT_EQ(file, catalogue.files.end()) << expected.stem << " in list " << list + 1;
                continue;
            }
            // Only stems with a count are added up. As those were all found, an equal file total
            // at the end leaves no room for a file the table lacks. For list 1 that is 95 stems,
            // and the other 279 of the 374 take the branch above.
            ++expectedFiles;
            ASSERT_NE(file, catalogue.files.end()) << expected.stem << " in list " << list + 1;
            // Faces 0 to count - 1, no gaps.
            EXPECT_EQ(file->second.size(), static_cast<size_t>(count)) << expected.stem << " in list " << list + 1;
            EXPECT_EQ(file->second.begin()->first, 0) << expected.stem;
            EXPECT_EQ(file->second.rbegin()->first, count - 1) << expected.stem << " in list " << list + 1;
        }
        EXPECT_EQ(catalogue.files.size(), expectedFiles) << "list " << list + 1 << " holds files of no list";
    }
    // A stem with 0 for all seven lists would pass the loop unnoticed; the fixed table length
    // catches it.
    EXPECT_EQ(std::size(kExpectedStems), 374u);
}

TEST_F(SystemFontCatalogueTest, TheListsTogetherHoldTheKnownTotalsAndFlagValues)
{
    // A face that is the same in several lists collapses into one row, while any changed value
    // makes a new one. Courier face 0 gives two rows, with face flags 2073 in list 6 and 2077 in
    // list 7.
    typedef std::tuple<std::string, int32_t, std::string, std::string, int32_t, int32_t> Row;
    std::set<Row> rows;
    std::set<std::string> families;
    std::set<int32_t> faceFlagValues;
    size_t faces = 0;
    for (const char* version : kListVersions)
    {
        const SystemFontCatalogue catalogue = BuildFor(version);
        faces += FaceCount(catalogue);
        for (const auto& file : catalogue.files)
            for (const auto& face : file.second)
            {
                const SystemFontFace& f = face.second;
                rows.insert(Row(file.first, face.first, f.familyName, f.styleName, f.styleFlags, f.faceFlags));
                families.insert(f.familyName);
                faceFlagValues.insert(f.faceFlags);
                EXPECT_GE(f.styleFlags, 0) << file.first;
                // The style flags are FreeType's two bits, 1 for italic and 2 for bold, so 3 is
                // both, as for Arial Bold Italic.
                EXPECT_LE(f.styleFlags, 3) << file.first;
                // Scalable, SFNT and horizontal metrics in every face.
                EXPECT_EQ(f.faceFlags & (1 | 8 | 16), 1 | 8 | 16) << file.first << " " << face.first;
            }
    }
    // The sum of the seven lists' face counts: 187 + 221 + 301 + 297 + 314 + 358 + 499. The 933
    // below is what remains once equal rows are merged.
    EXPECT_EQ(faces, 2177u);
    EXPECT_EQ(rows.size(), 933u);
    EXPECT_EQ(families.size(), 184u);
    EXPECT_EQ(Dotted(families), 47u);
    // Compared as a whole set, so a new value fails just as a vanished one does.
    EXPECT_EQ(faceFlagValues, (std::set<int32_t>{57, 537, 601, 2073, 2075, 2077, 2079, 2105, 2107, 2137, 2139}));
}

TEST_F(SystemFontCatalogueTest, RowsKnownFromDevicesAreExact)
{
    struct Known
    {
        const char* stem;
        int32_t face;
        const char* family;
        const char* style;
        int32_t styleFlags, faceFlags;
        // Index 0 is list 1. True means the row must match in that list; false only leaves it
        // unchecked and does not claim the file is absent.
        std::array<bool, 7> lists;
    };
    constexpr std::array<bool, 7> kEvery = {true, true, true, true, true, true, true};
    // A face whose values changed between releases has one row per variant, with masks that do not
    // overlap. Kohinoor face 0 is "Book" with 601 in list 4, "Book" with 537 in lists 5 and 6, and
    // "Regular" with 537 in list 7.
    const Known known[] = {
        {"AcademyEngraved", 0, "Academy Engraved LET", "Plain", 0, 2073, kEvery},
        {"Arial", 0, "Arial", "Regular", 0, 2137, kEvery},
        {"ArialBoldItalic", 0, "Arial", "Bold Italic", 3, 2137, kEvery},
        {"Fallback", 0, ".PhoneFallback", "Regular", 0, 2073, kEvery},
        {"LastResort", 0, ".LastResort", "Regular", 0, 2073, kEvery},
        {"CourierNew", 0, "Courier New", "Regular", 0, 2079, kEvery},
        {"AppleGothic", 0, "AppleGothic", "Regular", 0, 537, kEvery},
        {"Zapfino", 0, "Zapfino", "Regular", 1, 2073, kEvery},
        {"AlNile", 2, ".Al Nile PUA", "Regular", 0, 2073, {false, false, false, false, true, true, true}},
        {"Courier", 0, "Courier", "Regular", 0, 2073, {false, false, false, false, false, true, false}},
        {"Courier", 0, "Courier", "Regular", 0, 2077, {false, false, false, false, false, false, true}},
        {"Symbol", 0, "Symbol", "Regular", 0, 2075, {false, true, true, true, true, true, false}},
        {"Symbol", 0, "Symbol", "Regular", 0, 2073, {false, false, false, false, false, false, true}},
        {"AppleColorEmoji@2x", 0, "Apple Color Emoji", "Regular", 0, 2105, {false, true, true, true, true, false, true}},
        {"STHeiti-UltraLight", 0, ".HeitiUI TC", "Ultra Light", 0, 2105, {false, false, true, false, false, false, false}},
        {"STHeiti-UltraLight", 0, ".HeitiUI TC", "Ultra Light", 0, 2107, {false, false, false, true, true, true, false}},
        {"Kohinoor", 0, "Kohinoor Devanagari", "Book", 0, 601, {false, false, false, true, false, false, false}},
        {"Kohinoor", 0, "Kohinoor Devanagari", "Book", 0, 537, {false, false, false, false, true, true, false}},
        {"Kohinoor", 0, "Kohinoor Devanagari", "Regular", 0, 537, {false, false, false, false, false, false, true}},
        {"Keycaps", 0, ".Keycaps", "Keys", 2, 2137, {false, false, true, false, true, true, false}},
        {"Keycaps", 0, ".Keycaps", "Keys", 0, 2137, {false, false, false, true, false, false, true}},
        {"_UH_HelveticaNeue", 0, "Helvetica Neue", "Regular", 0, 2073, {true, false, false, false, false, false, false}},
        {"_H_HelveticaNeue", 12, ".Helvetica Neue Interface", "Bold Italic", 3, 2137, {false, false, false, true, true, false, false}},
        {"HelveticaNeue", 8, ".Helvetica Neue ATV", "Regular", 0, 2137, {false, false, false, false, false, true, true}},
        {"AvenirNext", 1, "Avenir Next", "Bold Italic", 0, 2137, {false, false, false, false, false, true, true}},
        {"AppleSDGothicNeo", 1, ".Apple SD Gothic NeoW", "Regular", 0, 57, {false, false, false, false, false, false, true}},
        {"SFUIText-Regular", 0, ".SF UI Text", "Regular", 0, 537, {false, false, false, false, false, false, true}},
        {"SFCompactText-Regular", 0, "System Font", "Regular", 0, 537, {false, false, false, false, false, false, true}},
        {"PingFang", 35, ".PingFang SC", "Ultralight", 0, 57, {false, false, false, false, false, false, true}},
    };
    for (int list = 0; list < 7; ++list)
    {
        const SystemFontCatalogue catalogue = BuildFor(kListVersions[list]);
        for (const Known& row : known)
        {
            if (!row.lists[list])
                continue;
            const auto file = catalogue.files.find(row.stem);
            // Fatal, because the iterator is dereferenced next and must not be the end; the same
            // holds for the face below.
            ASSERT_NE(file, catalogue.files.end()) << row.stem << " in list " << list + 1;
            const auto face = file->second.find(row.face);
            ASSERT_NE(face, file->second.end()) << row.stem << " " << row.face << " in list " << list + 1;
            // The names are C strings, so their text is compared and not their addresses.
            EXPECT_STREQ(face->second.familyName, row.family) << row.stem << " in list " << list + 1;
            EXPECT_STREQ(face->second.styleName, row.style) << row.stem << " in list " << list + 1;
            EXPECT_EQ(face->second.styleFlags, row.styleFlags) << row.stem << " in list " << list + 1;
            EXPECT_EQ(face->second.faceFlags, row.faceFlags) << row.stem << " in list " << list + 1;
        }
    }
}

TEST_F(SystemFontCatalogueTest, LookupAnswersFromTheListOfTheRunningRelease)
{
    StartFontEngine("7.1");
    Answer alNile = Lookup("AlNile", 2);
    EXPECT_TRUE(alNile.fileKnown);
    // List 3 has only faces 0 and 1 of this file. Asking for face 2 still reports the file as
    // known and gives its count, but finds no face.
    EXPECT_EQ(alNile.faceCount, 2);
    EXPECT_FALSE(alNile.faceFound);
    EXPECT_EQ(alNile.family, "untouched") << "a missing face leaves the names alone";
    EXPECT_EQ(alNile.styleFlags, -7);
    // A filled catalogue keeps its list whatever the flags say later, so it must go before the
    // next version starts.
    DestroySystemFontCatalogue();

    for (const char* version : {"8.1", "8.4", "9.3"})
    {
        StartFontEngine(version);
        alNile = Lookup("AlNile", 2);
        EXPECT_TRUE(alNile.fileKnown && alNile.faceFound) << version;
        EXPECT_EQ(alNile.family, ".Al Nile PUA") << version;
        EXPECT_EQ(alNile.style, "Regular") << version;
        EXPECT_EQ(alNile.styleFlags, 0) << version;
        EXPECT_EQ(alNile.faceFlags, 2073) << version;
        EXPECT_EQ(alNile.faceCount, 4) << version;
        DestroySystemFontCatalogue();
    }
}

TEST_F(SystemFontCatalogueTest, UnknownFilesAreLeftToFreeType)
{
    StartFontEngine("9.0");
    // The stems differ from a known one in case, by belonging only to other lists, by carrying an
    // extension, by being empty, or by naming a font not in the list. Matching is exact, so none
    // is found.
    for (const char* stem : {"arial", "_H_HelveticaNeue", "Arial.ttf", "", "DejaVuSans"})
    {
        const Answer answer = Lookup(stem, 0);
        EXPECT_FALSE(answer.fileKnown) << stem;
        // Unlike a missing face of a known file, an unknown file does not even get a face count.
        EXPECT_EQ(answer.faceCount, -7) << stem;
        EXPECT_EQ(answer.family, "untouched") << stem;
    }
    const Answer arial = Lookup("Arial", 0);
    EXPECT_TRUE(arial.fileKnown && arial.faceFound);
    EXPECT_EQ(arial.faceCount, 1) << "a single-face file: only face 0 is inspected";
    // Thirteen faces, so the valid indices run from 0 to 12.
    EXPECT_EQ(Lookup("HelveticaNeue", 0).faceCount, 13);
    EXPECT_FALSE(Lookup("Arial", 1).faceFound);
    // FreeType callers pass a negative index to ask about a file without choosing a face; here it
    // simply matches no face. A null stem, below, is answered as an unknown file.
    EXPECT_FALSE(Lookup("Arial", -1).faceFound);
    EXPECT_FALSE(Lookup(nullptr, 0).fileKnown);
}

// The flags are stored values and are not worked out from the style name: one face is called "Bold
// Italic" with flags 0, another "Regular" with the italic bit set.
TEST_F(SystemFontCatalogueTest, StyleFlagsComeFromTheFileNotTheStyleName)
{
    StartFontEngine("9.3");
    const Answer avenir = Lookup("AvenirNext", 1);
    EXPECT_EQ(avenir.style, "Bold Italic");
    EXPECT_EQ(avenir.styleFlags, 0);
    const Answer zapfino = Lookup("Zapfino", 0);
    EXPECT_EQ(zapfino.style, "Regular");
    EXPECT_EQ(zapfino.styleFlags, 1);
    const Answer pingFang = Lookup("PingFang", 0);
    EXPECT_EQ(pingFang.faceCount, 36);
    for (const char* version : kListVersions)
    {
        // Changes the flags but fills a local catalogue, so the lookups above, already answered
        // from the process's catalogue, are not affected.
        const SystemFontCatalogue catalogue = BuildFor(version);
        // The catalogue is const, so at() is used: a missing file or face throws and fails the
        // test instead of being inserted. The reference is valid only while this local catalogue
        // lives.
        const SystemFontFace& fallback = catalogue.files.at("Fallback").at(0);
        EXPECT_STREQ(fallback.familyName, ".PhoneFallback") << version;
        EXPECT_STREQ(fallback.styleName, "Regular") << version;
        EXPECT_EQ(fallback.styleFlags, 0) << version;
        EXPECT_EQ(fallback.faceFlags, 2073) << version;
    }
}

TEST_F(SystemFontCatalogueTest, TheCatalogueIsFilledOnceAndNeverRefilled)
{
    StartFontEngine("5.1");
    // This first lookup fills the catalogue with list 1, so it has to come before the file count
    // is taken and before the flags change.
    EXPECT_TRUE(Lookup("_UH_Helvetica", 0).fileKnown);
    const size_t files = GetSystemFontCatalogue()->files.size();
    EXPECT_EQ(files, 95u);

    // A later change of the flags, or another build, changes nothing.
    InitSystemVersionFlags("9.3");
    // Filling again from these flags would bring in list 7 with its 238 files; the count staying
    // at 95 shows that a non-empty catalogue is left alone.
    BuildSystemFontCatalogue(*GetSystemFontCatalogue());
    EXPECT_TRUE(Lookup("_UH_Helvetica", 0).fileKnown);
    EXPECT_FALSE(Lookup("PingFang", 0).fileKnown);
    EXPECT_EQ(GetSystemFontCatalogue()->files.size(), files);

    // A catalogue that already holds any file is never filled.
    SystemFontCatalogue custom;
    AddSystemFontFace(custom, "Custom", 0, "Custom", "Regular", 0, 2073);
    AddSystemFontFace(custom, "Custom", 0, "Custom", "Bold", 2, 2073);
    BuildSystemFontCatalogue(custom);
    // Checked before the subscript below, which would insert an entry if the file were missing.
    ASSERT_EQ(custom.files.size(), 1u);
    EXPECT_STREQ(custom.files["Custom"][0].styleName, "Bold") << "a face entered again replaces the first";

    // Shutdown destroys the catalogue; the next start-up begins empty.
    DestroySystemFontCatalogue();
    EXPECT_EQ(GetSystemFontCatalogue(), nullptr);
    // With no catalogue a lookup answers that the file is unknown, and does not create one.
    EXPECT_FALSE(Lookup("Arial", 0).fileKnown);
    StartFontEngine("9.3");
    EXPECT_TRUE(Lookup("PingFang", 0).fileKnown);
}

// Reads the stored rows directly and needs neither the flags nor a catalogue, so it does without
// the fixture.
TEST(SystemFontLists, NoListRepeatsAFaceOfAFileAndEveryRowBelongsToAList)
{
    // A repeated (stem, face) would silently replace a face when filling, so
    // the stored rows are checked themselves.
    size_t faces = 0;
    for (int list = 0; list < kSystemFontListCount; ++list)
    {
        std::set<std::pair<std::string, int32_t>> seen;
        size_t rowsInList = 0;
        for (size_t i = 0; i < kSystemFontRowCount; ++i)
        {
            const SystemFontRow& row = kSystemFontRows[i];
            // Bit n of lists stands for list n + 1, so a row shared by lists 6 and 7 is stored
            // once with bits 5 and 6 set, 0x60.
            if ((row.lists & (1u << list)) == 0)
                continue;
            ++rowsInList;
            // The second member is false when the pair was already in the set, which marks a
            // repeat within this list.
            EXPECT_TRUE(seen.emplace(row.stem, row.faceIndex).second)
                << row.stem << " face " << row.faceIndex << " twice in list " << list + 1;
        }
        faces += rowsInList;
    }
    // The same total as counted from the filled catalogues, so no row is lost on the way into
    // them.
    EXPECT_EQ(faces, 2177u);
    for (size_t i = 0; i < kSystemFontRowCount; ++i)
    {
        // The low seven bits are the seven lists: a row with none of them would never be used, and
        // bit 7 belongs to no list.
        EXPECT_NE(kSystemFontRows[i].lists & 0x7F, 0) << kSystemFontRows[i].stem;
        EXPECT_EQ(kSystemFontRows[i].lists & 0x80, 0) << kSystemFontRows[i].stem;
    }
}
