/*
 * Checks the cache that keeps laid-out texts between requests. A request looks for an entry with a
 * matching key; on a miss it lays the text out, builds a mesh and stores both. A later hit or a
 * draw stamps the entry with the current frame, and EvictUnused destroys entries by the age of
 * that stamp. The cache is global, so an entry count depends on the requests made before it in the
 * same test. An entry pointer is good only until the entry is evicted or the cache cleared, which
 * is why tests keep a mesh's instance ID to ask whether it is gone.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Text/TestSupport/FakeFontTextureDevice.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"
#include "Runtime/Text/TextGenerator.h"

using texttest::TextLayoutTest;

namespace
{
const PackedColorRGBA kWhite(255, 255, 255, 255);
const char* const kOverridesWarning = "Font size and style overrides are only supported for dynamic fonts.";

class TextLayoutCacheTest : public TextLayoutTest
{
protected:
    // Fixes the arguments that few tests vary, rich text off among them. Tests that need another
    // value for one of these call Get directly.
    TextLayout* Request(const UTF16String& text, Font* font, int32_t anchor = 0, int32_t alignment = 0,
                        PackedColorRGBA color = kWhite, int32_t size = 0, bool pixelCorrect = false, float lineSpacing = 1.0F)
    {
        return TextLayoutCache::Get(text, font, anchor, alignment, false, pixelCorrect, color, size, 0.0F, 4.0F, lineSpacing, 0);
    }
};

// A dynamic buffer out of room: every chunk is refused.
class RefusingTextVBO : public DynamicVBO
{
public:
    // Sets both pointers to null besides answering false, so a caller that went on regardless
    // would not write through an old pointer.
    bool GetChunk(uint32_t, uint32_t, uint32_t, int, void** outVertices, void** outIndices) override
    {
        ++chunksAsked;
        *outVertices = nullptr;
        *outIndices = nullptr;
        return false;
    }
    void ReleaseChunk(uint32_t, uint32_t) override { ++chunksReleased; }
    void DrawChunk(const ChannelAssigns&) override { ++chunksDrawn; }

    // The counters show how far a caller went: after a refusal neither a release nor a draw should
    // follow the request.
    int chunksAsked = 0;
    int chunksReleased = 0;
    int chunksDrawn = 0;
};

// Puts the refusing buffer behind the usual accessor, so DrawImmediate reaches it once this device
// is the active one.
class RefusingTextVBODevice : public FakeFontTextureDevice
{
public:
    DynamicVBO& GetDynamicVBO() override { return vbo; }
    RefusingTextVBO vbo;
};

// A hit is shown by identity: the same entry, the same mesh and a count still at 1. The text is
// made anew for each request, so it is matched by its content.
TEST_F(TextLayoutCacheTest, OneRequestTwiceGeneratesOnceAndAnotherColourMakesASecondEntry)
{
    Font& font = NewBitmapFont();
    TextLayout* first = Request(Text("hello"), &font);
    ASSERT_NE(first, nullptr);
    Mesh* mesh = first->GetMesh();
    EXPECT_EQ(Request(Text("hello"), &font), first);
    EXPECT_EQ(first->GetMesh(), mesh);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 1u);

    TextLayout* red = Request(Text("hello"), &font, 0, 0, PackedColorRGBA(255, 0, 0, 255));
    EXPECT_NE(red, first);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 2u);
    // Every other field is part of the key as well.
    EXPECT_NE(TextLayoutCache::Get(Text("hello"), &font, 0, 0, true, false, kWhite, 0, 0.0F, 4.0F, 1.0F, 0), first);
    EXPECT_NE(TextLayoutCache::Get(Text("hello"), &font, 0, 0, false, false, kWhite, 0, 50.0F, 4.0F, 1.0F, 0), first);
    EXPECT_NE(TextLayoutCache::Get(Text("hello"), &font, 0, 0, false, false, kWhite, 0, 0.0F, 2.0F, 1.0F, 0), first);
    EXPECT_NE(Request(Text("hellO"), &font), first);
    EXPECT_NE(Request(Text("hell"), &font), first);
    // The white entry, the red one, three for the changed fields and two for the changed texts.
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 7u);
}

// Anchor 9 matches an entry of any anchor, here the one stored with 5, and the differing alignment
// does not prevent it. Only a miss has to settle on an anchor.
TEST_F(TextLayoutCacheTest, AnchorNineReusesAnyAnchorAndANewEntryStoresAnchorZero)
{
    Font& font = NewBitmapFont();
    TextLayout* centred = Request(Text("abc"), &font, 5, 1);
    EXPECT_EQ(Request(Text("abc"), &font, 9, 0), centred);
    // Alignment 3 is turned into a column before keys are compared: 4 % 3 = 1, so both requests
    // name one entry.
    EXPECT_EQ(Request(Text("abc"), &font, 4, 1), Request(Text("abc"), &font, 4, 3));
    EXPECT_NE(Request(Text("abc"), &font, 3, 1), centred);

    TextLayout* fresh = Request(Text("xyz"), &font, 9, 3);
    // With anchor 0 stored, alignment 3 becomes that anchor's column, 0. The plain request below
    // therefore hits this entry.
    EXPECT_EQ(fresh->GetKey().anchor, 0);
    EXPECT_EQ(fresh->GetKey().alignment, 0);
    EXPECT_EQ(Request(Text("xyz"), &font, 0, 0), fresh);
    // Alignment 3 takes the anchor's column.
    EXPECT_EQ(Request(Text("q"), &font, 8, 3)->GetKey().alignment, 2);
}

// A bitmap font has one size, so a request for size 20 finds the entry stored with 0 and stays
// silent. A new layout warns once and also stores 0, so that later requests without an override
// share it.
TEST_F(TextLayoutCacheTest, ABitmapFontIgnoresSizeOverridesAndWarnsOnlyOnAMiss)
{
    Font& font = NewBitmapFont();
    TextLayout* plain = Request(Text("abc"), &font);
    m_Log.Clear();
    EXPECT_EQ(Request(Text("abc"), &font, 0, 0, kWhite, 20), plain);
    EXPECT_EQ(m_Log.CountMessage(kOverridesWarning), 0u);

    TextLayout* sized = Request(Text("abcd"), &font, 0, 0, kWhite, 20);
    EXPECT_EQ(m_Log.CountMessage(kOverridesWarning), 1u);
    EXPECT_EQ(sized->GetKey().fontSize, 0);
    EXPECT_EQ(Request(Text("abcd"), &font), sized);
    EXPECT_EQ(m_Log.CountMessage(kOverridesWarning), 1u);
}

TEST_F(TextLayoutCacheTest, OffsetsPlaceTheTextInTheRectangleByTheAnchor)
{
    Font& font = NewBitmapFont();
    // Line spacing 1.25 makes one line 20 pixels high.
    struct Case
    {
        int32_t anchor;
        bool pixelCorrect;
        Rectf rect;
        Vector2f offset;
    };
    // The column, anchor % 3, takes 0, half or all of the rectangle's width, as alignment has
    // already shifted the lines about x 0. The row, anchor / 3, does the same with the height the
    // text leaves: (50 - 20) / 2 = 15. Pixel-correct layouts round the result, 14.5 to 15 and 4.5
    // to 5.
    for (const Case& c : {Case{4, false, Rectf(0, 0, 100, 50), Vector2f(50, 15)}, Case{8, false, Rectf(0, 0, 100, 50), Vector2f(100, 30)},
                          Case{0, false, Rectf(3, 4, 100, 50), Vector2f(3, 4)}, Case{4, false, Rectf(0, 0, 100, 49), Vector2f(50, 14.5F)},
                          Case{4, true, Rectf(0, 0, 100, 49), Vector2f(50, 15)}, Case{7, true, Rectf(0, 0, 9, 50), Vector2f(5, 30)}})
    {
        TextLayout* layout = Request(Text("abc"), &font, c.anchor, 0, kWhite, 0, c.pixelCorrect, 1.25F);
        ASSERT_EQ(layout->GetTextRect().height, 20.0F);
        EXPECT_EQ(layout->GetOffsetInRect(c.rect), c.offset) << c.anchor << " " << c.pixelCorrect;
    }
}

TEST_F(TextLayoutCacheTest, CursorPositionsClampToTheText)
{
    Font& font = NewBitmapFont();
    TextLayout* layout = Request(Text("abc"), &font);
    const Rectf rect(5, 7, 100, 50);
    struct Case
    {
        int32_t index;
        Vector2f position;
    };
    // The index is held within 0 to 3, where 3 is the place after the last letter: 30 plus the
    // rectangle's x of 5 gives 35. The rectangle's corner is added to the text's own position.
    for (const Case& c : {Case{-3, Vector2f(5, 7)}, Case{0, Vector2f(5, 7)}, Case{1, Vector2f(15, 7)}, Case{3, Vector2f(35, 7)},
                          Case{99, Vector2f(35, 7)}})
        EXPECT_EQ(layout->GetCursorPosition(rect, c.index), c.position) << c.index;
}

// The text has 20000 characters but only 16383 positions, so a clamp by the text's length would
// read past the list. Clamping by the positions makes 16382 the last index, at 16382 * 10.
TEST_F(TextLayoutCacheTest, CursorPositionsOfTextsBeyondTheIndexRangeStopAtTheLastLaidOutIndex)
{
    Font& font = NewBitmapFont();
    TextLayout* layout = Request(Text(std::string(20000, 'a')), &font);
    ASSERT_EQ(layout->GetPositions().Size(), 16383u);
    const Vector2f end = layout->GetCursorPosition(Rectf(0, 0, 10, 10), 16382);
    EXPECT_EQ(end, Vector2f(163820.0F, 0.0F));
    EXPECT_EQ(layout->GetCursorPosition(Rectf(0, 0, 10, 10), 20000), end);
    EXPECT_EQ(layout->GetCursorPosition(Rectf(0, 0, 10, 10), 16381), Vector2f(163810.0F, 0.0F));
}

TEST_F(TextLayoutCacheTest, AnUnusedEntryDiesAtTheNextEvictionAndOneDrawnEachFrameStays)
{
    Font& font = NewBitmapFont();
    // A new entry starts with last use 0 whatever the clock says. At frame 10 that is already too
    // old to keep, so an entry neither drawn nor requested again goes at the first eviction.
    m_Clock.frame = 10;
    TextLayout* forgotten = Request(Text("once"), &font);
    // Taken now, because after the eviction the entry can no longer be asked for its mesh.
    const InstanceID forgottenMesh = forgotten->GetMesh()->GetInstanceID();
    TextLayout* drawn = Request(Text("every frame"), &font);
    EXPECT_EQ(drawn->GetLastUsedFrame(), 0);
    ChannelAssigns channels;
    // Stamps the entry with frame 10, which is what sets it apart from the forgotten one.
    drawn->DrawImmediate(channels);
    TextLayoutCache::EvictUnused();
    ASSERT_EQ(TextLayoutCache::GetEntryCount(), 1u);
    EXPECT_EQ(ObjectFromInstanceId(forgottenMesh), nullptr);

    for (int frame = 11; frame < 40; ++frame)
    {
        m_Clock.frame = frame;
        drawn->DrawImmediate(channels);
        TextLayoutCache::EvictUnused();
        ASSERT_EQ(TextLayoutCache::GetEntryCount(), 1u) << frame;
    }
    // A hit counts as a use too; five idle frames are kept, the sixth is not.
    m_Clock.frame = 50;
    EXPECT_EQ(Request(Text("every frame"), &font), drawn);
    m_Clock.frame = 55;
    TextLayoutCache::EvictUnused();
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 1u);
    m_Clock.frame = 56;
    TextLayoutCache::EvictUnused();
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 0u);
}

TEST_F(TextLayoutCacheTest, TheMeshHoldsTheQuadsTheirTrianglesAndTheTextBounds)
{
    Font& font = NewBitmapFont();
    TextLayout* layout = Request(Text("ab"), &font, 0, 0, PackedColorRGBA(10, 20, 30, 40));
    Mesh& mesh = *layout->GetMesh();
    // Two letters and the closing quad make 12 vertices, while the 12 indices belong to the two
    // letters alone.
    EXPECT_EQ(mesh.GetVertexCount(), 12u);
    EXPECT_EQ(mesh.GetPresentChannels(), 13u);
    EXPECT_TRUE(mesh.IsDynamic());
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 12u);
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.GetVertices(positions.data());
    EXPECT_EQ(positions[4], Vector3f(10, 0, 0));
    // The corner of 'b' opposite its first: the glyph is 8 wide and 10 high, from the pen at 10.
    EXPECT_EQ(positions[6], Vector3f(18, 10, 0));
    const AABB& bounds = mesh.GetBounds();
    // The bounds come from the text rectangle, 20 by 16, and not from the quads, which end at 18
    // and 10. Centre and half size are therefore both (10, 8).
    EXPECT_EQ(bounds.GetCenter(), Vector3f(10, 8, 0));
    EXPECT_EQ(bounds.GetExtent(), Vector3f(10, 8, 0));
    EXPECT_EQ(layout->GetPositions().Size(), 3u);
    EXPECT_EQ(layout->GetPositions()[2], Vector2f(20, 0));

    // Drawn as it is through the device's dynamic buffer: 24-byte vertices.
    ChannelAssigns channels;
    layout->DrawImmediate(channels);
    const NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(m_Device.GetDynamicVBO());
    EXPECT_EQ(vbo.GetChunkVertexCount(), 12u);
    EXPECT_EQ(vbo.GetChunkIndexCount(), 12u);
    EXPECT_EQ(vbo.GetChunkStride(), 24u);
    Vector3f second;
    // Vertex 4 is the first of 'b'. Each vertex begins with its position, and the colour follows
    // after those 12 bytes.
    std::memcpy(&second, vbo.GetChunkVertices() + 4 * 24, sizeof(second));
    EXPECT_EQ(second, Vector3f(10, 0, 0));
    PackedColorRGBA color;
    std::memcpy(&color, vbo.GetChunkVertices() + 12, sizeof(color));
    EXPECT_EQ(color, PackedColorRGBA(10, 20, 30, 40));
    EXPECT_EQ(vbo.GetChunkIndices()[0], 1);
}

// A refusal must end the draw, since there is no chunk to draw or release. The frame is stamped
// all the same, or a text asked for in each frame could age out of the cache while the buffer is
// full.
TEST_F(TextLayoutCacheTest, ARefusedDynamicBufferChunkDrawsNothingThatTimeAndTheEntryStillCountsAsUsed)
{
    Font& font = NewBitmapFont();
    TextLayout* layout = Request(Text("ab"), &font);
    ASSERT_NE(layout, nullptr);
    RefusingTextVBODevice refusing;
    SetActiveGfxDevice(&refusing);
    m_Clock.frame = 7;
    ChannelAssigns channels;
    layout->DrawImmediate(channels);
    // The usual device is put back before the checks, because the refusing one is local and must
    // not stay active after the test ends.
    SetActiveGfxDevice(&m_Device);
    EXPECT_EQ(refusing.vbo.chunksAsked, 1);
    EXPECT_EQ(refusing.vbo.chunksReleased, 0);
    EXPECT_EQ(refusing.vbo.chunksDrawn, 0);
    EXPECT_EQ(layout->GetLastUsedFrame(), 7);
    EXPECT_TRUE(Errors().empty());

    // The next frame's chunk is drawn.
    layout->DrawImmediate(channels);
    EXPECT_EQ(static_cast<NullDynamicVBO&>(m_Device.GetDynamicVBO()).GetChunkVertexCount(), 12u);
}

// A space keeps a quad, so vertices can still be found by character index, but it has no
// triangles. Three spaces and the closing quad give 16 vertices, and the mesh still has its one
// sub-mesh, empty.
TEST_F(TextLayoutCacheTest, SpacesOnlyGiveVerticesButNoTriangles)
{
    Font& font = NewBitmapFont();
    Mesh& mesh = *Request(Text("   "), &font)->GetMesh();
    EXPECT_EQ(mesh.GetVertexCount(), 16u);
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 0u);
}

// Each material used here becomes a sub-mesh of the same index, holding the six indices of its one
// letter.
TEST_F(TextLayoutCacheTest, RichTextMaterialsBecomeSubMeshes)
{
    Font& font = NewBitmapFont();
    TextLayout* layout = TextLayoutCache::Get(Text("a<material=1>b</material>"), &font, 0, 0, true, false, kWhite, 0, 0.0F, 4.0F, 1.0F, 0);
    Mesh& mesh = *layout->GetMesh();
    ASSERT_EQ(mesh.GetSubMeshCount(), 2u);
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 6u);
    EXPECT_EQ(mesh.GetSubMesh(1).indexCount, 6u);
}

TEST_F(TextLayoutCacheTest, WithoutAFontTheBuiltInFontIsUsedAndWithoutThatNothing)
{
    // No finder supplies a font yet, so there is nothing to lay the text out with.
    EXPECT_EQ(Request(Text("abc"), nullptr), nullptr);
    // Static, because a lambda without captures can reach a static but not an ordinary local.
    static Font* s_Builtin = nullptr;
    s_Builtin = &NewBitmapFont();
    SetBuiltinFontFinder([](ClassID classId, const char* name) -> Object* {
        return classId == Font::kClassID && std::string(name) == "Arial.ttf" ? s_Builtin : nullptr;
    });
    TextLayout* layout = Request(Text("abc"), nullptr);
    ASSERT_NE(layout, nullptr);
    // The key holds the font that was used, not the null that was passed.
    EXPECT_EQ(layout->GetKey().font, s_Builtin->GetInstanceID());
    EXPECT_EQ(layout->GetTextRect().width, 30.0F);
}

TEST_F(TextLayoutCacheTest, ClearDestroysEveryEntryWithItsMeshAndTellsItsListener)
{
    Font& font = NewBitmapFont();
    const InstanceID mesh = Request(Text("a"), &font)->GetMesh()->GetInstanceID();
    Request(Text("b"), &font);
    static int s_Cleared = 0;
    // A static keeps its value for the whole process, so it is set back for a repeated run of the
    // test.
    s_Cleared = 0;
    TextLayoutCache::SetClearListener([] { ++s_Cleared; });
    TextLayoutCache::Clear();
    // Taken off so that later clears no longer reach this counter.
    TextLayoutCache::SetClearListener(nullptr);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 0u);
    EXPECT_EQ(ObjectFromInstanceId(mesh), nullptr);
    // One call for the whole clear, although two entries went.
    EXPECT_EQ(s_Cleared, 1);
}

// A dynamic font can draw at size 32, so the override stays in the key and gives an entry of its
// own, without a warning. Size 32 against 16 would double the text; the bound of 1.5 leaves room
// for rounded metrics.
TEST_F(TextLayoutCacheTest, DynamicFontsKeepTheirSizeAndStyleInTheKey)
{
    Font& font = NewDynamicFont(fonttest::kDejaVuSans, 16);
    TextLayout* small = Request(Text("Hi"), &font);
    TextLayout* large = Request(Text("Hi"), &font, 0, 0, kWhite, 32);
    EXPECT_NE(small, large);
    EXPECT_EQ(large->GetKey().fontSize, 32);
    EXPECT_GT(large->GetTextRect().width, small->GetTextRect().width * 1.5F);
    EXPECT_GT(large->GetTextRect().height, small->GetTextRect().height * 1.5F);
    EXPECT_EQ(m_Log.CountMessage(kOverridesWarning), 0u);
    EXPECT_TRUE(Errors().empty());
}
// What a layout logs reaches a script log handler as the request returns. A
// handler that shows the message in a script text of a dynamic font may
// rebuild that font's texture, which clears the cache: the request's own entry
// goes with it and must not be handed out.
TEST_F(TextLayoutCacheTest, AnEntryALogHandlerClearsAsTheRequestReturnsIsNotHandedOut)
{
    struct Case
    {
        const char* message;
        bool richText;
        int32_t size;
        const char* text;
    };
    // Two ways to log during a miss: a size override on a bitmap font, and a material index above
    // 7 met while rich text is laid out.
    const Case cases[] = {
        {kOverridesWarning, false, 20, "abc"},
        {"Only 8 materials are allowed per TextMesh.", true, 0, "a<material=9>b</material>"},
    };
    Font& bitmap = NewBitmapFont();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Each pass has to start with a miss, and the pass before leaves an entry behind.
        TextLayoutCache::Clear();
        // Large glyphs of every letter overflow the fresh texture of the font the handler shows text in.
        Font& shown = NewDynamicFont(fonttest::kDejaVuSans, 16);
        // Declared after the font its lambda holds by reference, so it is destroyed before the
        // reference could go stale.
        const TestSupport::LogReaction showMessage(kLogKindWarning, c.message, [&] {
            TextGenerationRequest request;
            request.font = &shown;
            request.fontSize = 90;
            request.extents = Vector2f(4000.0F, 4000.0F);
            TextGeneratorData generator;
            generator.Populate("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", request);
        });
        TextLayout* layout = TextLayoutCache::Get(Text(c.text), &bitmap, 0, 0, c.richText, false, kWhite, c.size, 0.0F,
                                                  4.0F, 1.0F, 0);
        // Shows that the null below comes from a request during which the handler ran.
        ASSERT_TRUE(showMessage.Ran());
        // The clear destroyed the entry while the request was still under way, so a pointer to it
        // would dangle. Null tells the caller that there is nothing to draw this time.
        EXPECT_EQ(layout, nullptr);
        if (layout != nullptr)
        {
            EXPECT_GT(layout->GetTextRect().width, 0.0F);
        }
        EXPECT_EQ(TextLayoutCache::GetEntryCount(), 0u);
        // Asked again (the next frame), the text is laid out anew.
        TextLayout* again = TextLayoutCache::Get(Text(c.text), &bitmap, 0, 0, c.richText, false, kWhite, c.size, 0.0F,
                                                 4.0F, 1.0F, 0);
        ASSERT_NE(again, nullptr);
        // Three letters make 30 pixels; the rich text has two letters, 20 pixels, as its tags take
        // no room.
        EXPECT_EQ(again->GetTextRect().width, 20.0F + (c.richText ? 0.0F : 10.0F));
        EXPECT_EQ(TextLayoutCache::GetEntryCount(), 1u);
    }
}
} // namespace
