/*
 * Checks how a family name, style and character lead to an open FreeType face. Fake system tables
 * point the search at a temporary folder, whose files are copies of DejaVu fonts or a few
 * meaningless bytes, and the catalogue says which families those files hold. From these come the
 * list of files, then the map from family and style to file and face index, and at last the faces
 * that each font keeps in its own cache. The other tests use embedded data, fallback fonts and
 * damaged input.
 */
#include <algorithm>
#include <unistd.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TestSupport/FakeSystemFontTables.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

using namespace fonttest;

namespace
{
std::vector<uint8_t> Bytes(const std::vector<char>& chars)
{
    return std::vector<uint8_t>(chars.begin(), chars.end());
}

// Gives an empty string for no face as well as for a face without a family name, so a failed
// lookup shows up as a plain mismatch.
std::string FamilyOf(FontFaceHandle face)
{
    return face != nullptr && face->family_name != nullptr ? face->family_name : "";
}

bool IsBoldFace(FontFaceHandle face)
{
    return face != nullptr && (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}

// The style flags are FreeType's, where 1 is italic and 2 is bold, while a FontRef counts bold as
// 1 and italic as 2. A record with flag 2 is therefore looked up under style 1. The default face
// flag 1 is FreeType's mark for a scalable face.
SystemFontFaceRecord Record(const char* family, const char* styleName, int32_t styleFlags, int32_t faceFlags = 1)
{
    return SystemFontFaceRecord{family, styleName, styleFlags, faceFlags};
}

// Writes each entry as family/style and adds " null" for a face that could not be opened, so a
// test can compare a whole cache at once.
std::vector<std::string> Keys(const FontFaceCache& cache)
{
    std::vector<std::string> keys;
    for (const auto& entry : cache)
        keys.push_back(entry.first.family + "/" + std::to_string(entry.first.style) + (entry.second ? "" : " null"));
    return keys;
}
} // namespace

class FontFaces : public FontTest
{
protected:
    TestSupport::TempDirectory m_Folder{"font-faces"};
    // A copy of a DejaVu file under another name in the test's folder.
    std::string CopyFont(const std::string& source, const std::string& name)
    {
        return m_Folder.Write(name, Bytes(ReadFile(source)));
    }
};

TEST_F(FontFaces, AnEmbeddedBoldOnlyFaceIsFoundUnderBothStyles)
{
    Font& font = NewDynamicFont(kDejaVuSansBold, 16, {"Arial"});
    // The only face of the data is bold, yet it is also entered under style 0, so a request for
    // the regular style finds it.
    EXPECT_EQ(Keys(font.GetFaceCache()), (std::vector<std::string>{"DejaVu Sans/0", "DejaVu Sans/1"}));
    ASSERT_GE(font.GetFontNames().size(), 2u);
    EXPECT_EQ(font.GetFontNames()[0], "DejaVu Sans") << "the family goes in front of the names";
    const FontFaceHandle regular = FindFaceForCharacter(font.GetFaceCache(), font.GetFontNames(), font.GetFallbackFonts(), 0, 'A');
    EXPECT_TRUE(IsBoldFace(regular));
    // Awakened again: the same faces, not a second set beside them.
    font.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(font.GetFaceCache().size(), 2u);
    EXPECT_EQ(std::count(font.GetFontNames().begin(), font.GetFontNames().end(), "DejaVu Sans"), 1);
}

TEST_F(FontFaces, ANameWithBoldFindsTheBoldFaceOfTheFamily)
{
    CopyFont(kDejaVuSansBold, "ArialBD.ttf");
    CopyFont(kDejaVuSans, "Arial.ttf");
    SystemFontFaceMap catalogue;
    // The outer key is the file name without its extension, the inner one the index of the face in
    // that file.
    catalogue["ArialBD"][0] = Record("Arial", "Bold", 2);
    catalogue["Arial"][0] = Record("Arial", "Regular", 0);
    FakeSystemFontTables tables({m_Folder.Path()}, {}, catalogue);
    Font& font = NewFont();
    font.SetConvertCase(Font::kDynamicFont);
    font.GetFontNames().push_back("Arial Bold");
    font.AwakeAfterLoad(kAwakeFromCode);

    const FontFaceHandle face = FindFaceForCharacter(font.GetFaceCache(), font.GetFontNames(), font.GetFallbackFonts(), 0, 'A');
    EXPECT_TRUE(IsBoldFace(face)) << "(Arial Bold, 0) has no face: (Arial, 1) has";
    EXPECT_EQ(tables.CatalogueFills(), 1);
    // Style 3 has no face: the regular one of the name serves.
    const FontFaceHandle boldItalic = FindFaceWithCharacter(font.GetFaceCache(), FontRef{"Arial", 3}, font.GetFallbackFonts(), 'A');
    ASSERT_NE(boldItalic, nullptr);
    EXPECT_FALSE(IsBoldFace(boldItalic));
}

TEST_F(FontFaces, TheFallbackFamiliesAreTheFixedOnesThenTheShellsThenLastResort)
{
    FakeSystemFontTables tables({}, {"Helvetica", ".LastResort"});
    // Seven fixed names, then the two from the tables in their given order, then the closing one.
    const std::vector<std::string> expected = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei",
                                               "Gulim", "Malgun Gothic", "MS Gothic", "Helvetica", ".LastResort",
                                               "LastResort"};
    EXPECT_EQ(GetFallbackFontNames(), expected);
}

TEST_F(FontFaces, FontFilesAreFoundByExtensionInSubfoldersWithoutFollowingDirectoryLinks)
{
    // The extension is matched without regard to case but as a whole: .TTF counts, .ttf2 does not.
    CopyFont(kDejaVuSans, "Upper.TTF");
    CopyFont(kDejaVuSans, "Other.ttf2");
    ASSERT_TRUE(CreateDirectoryRecursive(m_Folder.File("sub/deeper")));
    CopyFont(kDejaVuSans, "sub/deeper/Deep.otf");
    m_Folder.Write("sub/Notes.txt", {'x'});
    // A link back up would make the walk endless if it were followed.
    ASSERT_EQ(symlink(m_Folder.Path().c_str(), m_Folder.File("sub/loop").c_str()), 0);
    FakeSystemFontTables tables({m_Folder.Path()}, {});
    std::vector<std::string> files;
    FindSystemFontFiles(files);
    EXPECT_EQ(files, (std::vector<std::string>{m_Folder.File("Upper.TTF"), m_Folder.File("sub/deeper/Deep.otf")}));
}

TEST_F(FontFaces, AFaceThatFailsToOpenIsRememberedAsNull)
{
    m_Folder.Write("Broken.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
    SystemFontFaceMap catalogue;
    // The catalogue vouches for the file, so it enters the map unopened and fails only when a face
    // is asked for.
    catalogue["Broken"][0] = Record("Broken", "Regular", 0);
    FakeSystemFontTables tables({m_Folder.Path()}, {}, catalogue);
    Font& font = NewFont();
    EXPECT_EQ(GetFaceForFontRef(font.GetFaceCache(), FontRef{"Broken", 0}, font.GetFallbackFonts()), nullptr);
    // A null entry means tried and failed, which is different from no entry. It is what keeps a
    // bad file from being opened again at each lookup.
    EXPECT_EQ(Keys(font.GetFaceCache()), (std::vector<std::string>{"Broken/0 null"}));
    // Now readable, but not tried again.
    CopyFont(kDejaVuSans, "Broken.ttf");
    EXPECT_EQ(GetFaceForFontRef(font.GetFaceCache(), FontRef{"Broken", 0}, font.GetFallbackFonts()), nullptr);
}

TEST_F(FontFaces, ACataloguedCollectionRegistersEveryFaceAndAnUncataloguedFileItsFirst)
{
    // A single byte is enough, because the entries of a catalogued file come from the catalogue
    // and not from its contents. Plain.ttf has no record, so its family is read from the file
    // itself. Twelve faces and one make the 13 entries expected below.
    m_Folder.Write("Collection.ttc", {'x'});
    CopyFont(kDejaVuSans, "Plain.ttf");
    SystemFontFaceMap catalogue;
    for (int32_t face = 0; face < 12; ++face)
        catalogue["Collection"][face] = Record(("Family " + std::to_string(face)).c_str(), "Regular", 0);
    FakeSystemFontTables tables({m_Folder.Path()}, {}, catalogue);
    BuildSystemFontMap();
    const SystemFontMap& map = *GetSystemFontMap();
    EXPECT_EQ(map.size(), 13u);
    for (int32_t face = 0; face < 12; ++face)
    {
        const auto found = map.find(FontRef{"Family " + std::to_string(face), 0});
        ASSERT_NE(found, map.end()) << face;
        EXPECT_EQ(found->second.second, face);
    }
    const auto plain = map.find(FontRef{"DejaVu Sans", 0});
    ASSERT_NE(plain, map.end());
    EXPECT_EQ(plain->second, std::make_pair(m_Folder.File("Plain.ttf"), 0));
}

TEST_F(FontFaces, OfTwoFilesWithOneFamilyTheLaterWinsOnlyWithTheCanonicalStyleName)
{
    m_Folder.Write("A1.ttf", {'x'});
    m_Folder.Write("A2.ttf", {'x'});
    m_Folder.Write("B1.ttf", {'x'});
    m_Folder.Write("B2.ttf", {'x'});
    m_Folder.Write("C.ttf", {'x'});
    // For style 0 the canonical name is Regular, for style 1 it is Bold. Regular therefore
    // replaces Book, and Heavy does not replace Bold. By this rule the same files win whichever of
    // the two is listed first.
    SystemFontFaceMap catalogue;
    catalogue["A1"][0] = Record("Alpha", "Book", 0);
    catalogue["A2"][0] = Record("Alpha", "Regular", 0);
    catalogue["B1"][0] = Record("Beta", "Bold", 2);
    catalogue["B2"][0] = Record("Beta", "Heavy", 2);
    // Face flags of 0 lack the scalable mark, so this face stays out of the map.
    catalogue["C"][0] = Record("Bitmap Only", "Regular", 0, 0);
    FakeSystemFontTables tables({m_Folder.Path()}, {}, catalogue);
    BuildSystemFontMap();
    const SystemFontMap& map = *GetSystemFontMap();
    EXPECT_EQ(map.at(FontRef{"Alpha", 0}).first, m_Folder.File("A2.ttf"));
    EXPECT_EQ(map.at(FontRef{"Beta", 1}).first, m_Folder.File("B1.ttf"));
    EXPECT_EQ(map.count(FontRef{"Bitmap Only", 0}), 0u) << "not scalable";
}

TEST_F(FontFaces, AFallbackFontIsSearchedByTheRequestingFontsNames)
{
    Font& fallback = NewDynamicFont(kDejaVuSans, 16, {"Something"});
    Font& font = NewFont();
    font.GetFallbackFonts().push_back(PPtr<Font>(&fallback));
    Font::FontNames names;
    names.push_back("Other");
    // The fallback font does hold a face with 'A', but under a family that is not among the names
    // passed in, so nothing is found until "DejaVu Sans" joins them.
    EXPECT_EQ(FindFaceForCharacter(font.GetFaceCache(), names, font.GetFallbackFonts(), 0, 'A'), nullptr);
    names.push_back("DejaVu Sans");
    const FontFaceHandle face = FindFaceForCharacter(font.GetFaceCache(), names, font.GetFallbackFonts(), 0, 'A');
    EXPECT_EQ(FamilyOf(face), "DejaVu Sans");
    EXPECT_TRUE(font.GetFaceCache().empty()) << "another font's face is used, not stored";
}

TEST_F(FontFaces, DamagedFontDataLogsAndFallsBackToTheSystemFonts)
{
    FakeSystemFontTables tables({kDejaVuFolder}, {});
    std::vector<char> bytes = ReadFile(kDejaVuSans);
    // Keeps the file's header and the start of its table directory but no outlines, so the data
    // begins like a font and still cannot be opened.
    bytes.resize(200);
    Font& font = NewFont();
    font.SetConvertCase(Font::kDynamicFont);
    font.SetFontSize(16);
    font.GetFontData().assign(bytes.begin(), bytes.end());
    font.GetFontNames().push_back("DejaVu Sans");
    font.SetTexture(PPtr<Texture>(&NewTexture()));
    font.AwakeAfterLoad(kAwakeFromCode);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0], "Failed to load font from memory");
    ASSERT_TRUE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(u"A"), 1, 0, 0));
    EXPECT_GT(font.GlyphAdvance('A', 0, 0), 0.0F) << "rendered from the system's DejaVu Sans";
}

TEST_F(FontFaces, ReadingNewDataClosesTheFacesOfTheOldDataFirst)
{
    Font& font = NewDynamicFont(kDejaVuSans, 16);
    // Renders something first, so that the old face has been in use by the time its data is
    // replaced.
    ASSERT_TRUE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(u"ab"), 2, 0, 0));
    Font& serif = NewDynamicFont(std::string(kDejaVuFolder) + "/DejaVuSerif.ttf", 16);
    const std::vector<uint8_t> bytes =
        WriteBytes(0, [&](BinaryWriteTransfer& transfer) { serif.WriteObjectData(transfer); });
    // FreeType reads a memory face straight from the caller's buffer and keeps no copy, so a face
    // left open here would read from memory that the new data has taken over.
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { font.ReadObjectData(transfer); }));
    EXPECT_TRUE(font.GetFaceCache().empty()) << "closed before the bytes they read were replaced";
    font.AwakeAfterLoad(kAwakeLoadedFromFile);
    // The old family must be gone too: only the face of the new data is entered.
    EXPECT_EQ(Keys(font.GetFaceCache()), (std::vector<std::string>{"DejaVu Serif/0"}));
    EXPECT_TRUE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(u"ab"), 2, 0, 0));
    EXPECT_GT(font.GlyphAdvance('a', 0, 0), 0.0F);
}

TEST_F(FontFaces, AFaceWithoutAFamilyNameIsRegisteredUnderTheUnreadableName)
{
    // Corrupt the name table's family entries: FreeType then gives no family.
    std::vector<char> bytes = ReadFile(kDejaVuSans);
    const char tag[] = {'n', 'a', 'm', 'e'};
    // The table directory stands at the start of the file, so the search stays within the first
    // 512 bytes and does not hit the same letters in later data.
    auto at = std::search(bytes.begin(), bytes.begin() + 512, tag, tag + 4);
    ASSERT_NE(at, bytes.begin() + 512);
    // The table record's offset field: point it past the end of the file.
    const size_t offsetField = static_cast<size_t>(at - bytes.begin()) + 8;
    // A directory record is a tag, a checksum, an offset and a length of four bytes each, which
    // puts the offset 8 bytes after the tag. It is big-endian, so 0x7F in its first byte makes it
    // at least 0x7F000000, about two billion.
    bytes[offsetField] = 0x7F;
    Font& font = NewFont();
    font.SetConvertCase(Font::kDynamicFont);
    font.GetFontData().assign(bytes.begin(), bytes.end());
    font.GetFontNames().push_back("Arial");
    font.AwakeAfterLoad(kAwakeFromCode);
    // Whether such a font opens is up to FreeType. The empty cache has to be ruled out here,
    // because the last check reads its first entry.
    if (font.GetFaceCache().empty())
        GTEST_SKIP() << "this FreeType refuses a font with a damaged name table";
    // The substitute has to be the same in the list of names and in the cache key, or a lookup by
    // name would miss the face.
    EXPECT_EQ(font.GetFontNames()[0], "Unreadeable font name.");
    EXPECT_EQ(font.GetFaceCache().begin()->first.family, "Unreadeable font name.");
}
