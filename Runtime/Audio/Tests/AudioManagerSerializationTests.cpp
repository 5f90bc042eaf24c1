// The manager's class, slot and serialized form.
#include <gtest/gtest.h>
#include "Runtime/Audio/Tests/AudioTestFixture.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"

namespace
{
class AudioManagerSerialization : public AudioFixture
{
};

// Flattens the direct children into "name:type" strings in tree order, such as "m_Volume:float",
// so a single vector comparison checks names, types, count and order together. Grandchildren are
// not visited.
std::vector<std::string> TopFields(const TypeTree& tree)
{
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    return fields;
}
} // namespace

TEST_F(AudioManagerSerialization, IsClassElevenInSlotThree)
{
    EXPECT_EQ(AudioManager::kClassID, 11);
    AudioManager& manager = StartManager();
    EXPECT_EQ(GetAudioManager(), &manager);
    EXPECT_EQ(GetAudioManagerIfPresent(), &manager);
    EXPECT_EQ(ManagerSlotAt(3), &manager);
}

// Seven values in order, six words and the byte, with no padding after it.
TEST_F(AudioManagerSerialization, SevenValuesInOrderEndingWithTheUnpaddedByte)
{
    // The seven values all differ, so two swapped fields show up in the getters or in the bytes.
    // The floats are exact in binary, which lets the checks below use plain equality.
    AudioManagerValues values;
    values.volume = 0.25F;
    values.rolloffScale = 2.5F;
    values.speedOfSound = 300.0F;
    values.dopplerFactor = 0.5F;
    values.defaultSpeakerMode = 5;
    values.dspBufferSize = 512;
    values.disableAudio = true;
    AudioManager& manager = StartManager(values);
    EXPECT_EQ(manager.GetVolume(), 0.25F);
    EXPECT_EQ(manager.GetRolloffScale(), 2.5F);
    EXPECT_EQ(manager.GetSpeedOfSound(), 300.0F);
    EXPECT_EQ(manager.GetDopplerFactor(), 0.5F);
    EXPECT_EQ(manager.GetDefaultSpeakerMode(), 5);
    EXPECT_EQ(manager.GetDSPBufferSize(), 512);
    EXPECT_TRUE(manager.IsAudioDisabled());

    const std::vector<uint8_t> written = WriteObjectBytes(manager, 0);
    EXPECT_EQ(written, AudioManagerBytes(values));
    // Six words of four bytes and one byte make 6 * 4 + 1 = 25; padding the last byte to a word
    // would make it 28.
    EXPECT_EQ(written.size(), 25u);

    const TypeTree tree = BuildObjectTree(manager, 0);
    EXPECT_EQ(TopFields(tree), (std::vector<std::string>{"m_Volume:float", "Rolloff Scale:float", "m_SpeedOfSound:float",
                                                          "Doppler Factor:float", "Default Speaker Mode:int",
                                                          "m_DSPBufferSize:int", "m_DisableAudio:bool"}));
    // The size check covers the bytes and this one covers the description: a reader that follows
    // the tree must not skip padding after the last field.
    EXPECT_EQ(tree.m_Children.back().m_MetaFlag & kAlignBytesFlag, 0u);
    // The tree and the bytes come from separate calls, so an empty list of mismatches ties one to
    // the other.
    EXPECT_EQ(TypeTreeMismatches(tree, written, &manager), std::vector<std::string>{});
}
