/*
 * Exercises GraphicsSettings as a serialized object: its always-included shader list goes through
 * the type tree, a round trip and a read whose elements lie in a separate resource image.
 * References builds both the input and the expected lists, and ReadInto feeds hand-made bytes to a
 * binary reader. In the resource image case the bytes carry a count and an offset in place of
 * inline elements, so the reader has to check that range against the image before taking anything
 * from it.
 */
#include <cstring>
#include <memory>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using GraphicsSettingsTest = CameraSceneTest;

std::vector<PPtr<Shader>> References(std::initializer_list<InstanceID> ids)
{
    std::vector<PPtr<Shader>> references;
    for (InstanceID id : ids)
        references.emplace_back(id);
    return references;
}

// Reads `bytes` into the settings, with `image` as the active resource image.
void ReadInto(GraphicsSettings& settings, const std::vector<uint8_t>& bytes, ResourceImage* image)
{
    // At least 16 zero bytes follow the data and the size is rounded up to a multiple of 4: 21
    // bytes give (21 + 19) / 4 * 4 = 40. The reader is still given the unpadded size as its end.
    std::vector<uint8_t> block((bytes.size() + 16 + 3) / 4 * 4, 0);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks source(blocks, static_cast<int32_t>(block.size()), block.size());
    BinaryReadTransfer read(0);
    ResourceImageGroup group;
    group.m_Resources[kResourceImage] = image;
    read.GetReader().SetResourceImageGroup(group);
    read.GetReader().Begin(source, 0, bytes.size());
    if (image != nullptr)
        read.GetReader().SetActiveResourceImage(kResourceImage);
    settings.ReadObjectData(read);
    read.GetReader().End();
}

TEST_F(GraphicsSettingsTest, TheClassSetUpOwnsTheCameraRegistry)
{
    ASSERT_NE(GetCameraRegistryPtr(), nullptr);
    ASSERT_NE(GetCullingScenePtr(), nullptr);
    // The fixture's set-up has already created both objects, so null pointers afterwards show that
    // the registered class cleanups own them.
    CallAllClassCleanups();
    EXPECT_EQ(GetCameraRegistryPtr(), nullptr);
    EXPECT_EQ(GetCullingScenePtr(), nullptr);
}

TEST_F(GraphicsSettingsTest, ArraysRoundTripAndASmallerOneShrinksToItsCount)
{
    GraphicsSettings& settings = Make<GraphicsSettings>();
    const TypeTree tree = BuildObjectTree(settings, 0);
    EXPECT_EQ(tree.m_Version, 2);
    const TypeTree* shaders = tree.FindChild("m_AlwaysIncludedShaders");
    ASSERT_NE(shaders, nullptr);
    EXPECT_EQ(shaders->m_Type, "vector");
    ASSERT_NE(shaders->FindChild("Array"), nullptr);
    EXPECT_EQ(shaders->FindChild("Array")->FindChild("data")->m_Type, "PPtr<Shader>");

    GraphicsSettings& copy = Make<GraphicsSettings>();
    ExpectObjectRoundTrip(settings, copy);
    EXPECT_TRUE(copy.GetAlwaysIncludedShaders().empty());

    settings.SetAlwaysIncludedShaders(References({2, 4}));
    // The copy starts with more elements than the source, so stale entries or a leftover capacity
    // of 5 would show after the read.
    copy.SetAlwaysIncludedShaders(References({6, 8, 10, 12, 14}));
    ExpectObjectRoundTrip(settings, copy);
    EXPECT_EQ(copy.GetAlwaysIncludedShaders(), References({2, 4}));
    EXPECT_EQ(copy.GetAlwaysIncludedShaders().capacity(), 2u);
    DeleteObject(&settings);
    DeleteObject(&copy);
}

TEST_F(GraphicsSettingsTest, ResourceImageRangesAreCheckedAgainstTheImage)
{
    TestSupport::TempDirectory folder("graphics-settings");
    std::vector<uint8_t> image;
    // Three references outside a file: the instance id, then 0.
    for (int32_t word : {20, 0, 22, 0, 24, 0})
        for (int b = 0; b < 4; ++b)
            image.push_back(static_cast<uint8_t>(word >> (8 * b)));
    ResourceImage resource(folder.Write("settings.res", image), false);

    GraphicsSettings& settings = Make<GraphicsSettings>();
    std::vector<uint8_t> prefix = WriteObjectBytes(settings, 0);
    // The empty array is the last thing written, so dropping its 4-byte count leaves a prefix to
    // which another array header can be appended.
    prefix.resize(prefix.size() - 4); // without the empty array's count
    auto withHeader = [&](int32_t count, int32_t offset) {
        std::vector<uint8_t> bytes = prefix;
        for (int32_t word : {count, offset})
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
        return bytes;
    };

    // Each reference takes 8 bytes in the image, so offset 8 skips the one to 20 and two elements
    // give 22 and 24.
    ReadInto(settings, withHeader(2, 8), &resource);
    EXPECT_EQ(settings.GetAlwaysIncludedShaders(), References({22, 24}));

    struct Bad
    {
        int32_t count, offset;
    };
    // The image holds 24 bytes. Four elements need 32, one at 20 would end at 28, and -8 starts
    // before the image. 0x40000000 elements of 8 bytes come to 2^33, which wraps to 0 in 32 bits,
    // so a range check done in that width would let it pass.
    for (const Bad& bad : {Bad{4, 0}, Bad{1, 20}, Bad{2, -8}, Bad{0x40000000, 8}})
    {
        // A list that isn't empty beforehand proves that a rejected range clears the old value and
        // doesn't just leave it alone.
        settings.SetAlwaysIncludedShaders(References({6}));
        TestSupport::LogCapture log;
        ReadInto(settings, withHeader(bad.count, bad.offset), &resource);
        EXPECT_TRUE(settings.GetAlwaysIncludedShaders().empty()) << bad.count << " at " << bad.offset;
        EXPECT_FALSE(log.Entries().empty()) << bad.count << " at " << bad.offset;
    }
    DeleteObject(&settings);
}
} // namespace
