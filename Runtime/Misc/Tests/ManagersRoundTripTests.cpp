// The player's settings managers through their one transfer body, end to
// end: a manager whose every streamed value differs from the defaults is
// written, read back into a fresh manager and compared field by field, and
// its type tree is walked over the written bytes.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"

using namespace settings_test;

namespace
{
// Each test builds two managers of one class, gives the first values that differ from its
// defaults, passes both to ExpectObjectRoundTrip and then compares the second with the first
// through the getters. Both start from the same defaults, so a field that the transfer dropped
// would still match unless it had been changed first. That is why the changes are asserted before
// the round trip in most of the tests.
class ManagerRoundTrip : public SettingsFixture
{
protected:
    // Creates the object from the class ID of T, then calls ResetToDefaults, so two calls for the
    // same class give managers in the same starting state.
    template<class T>
    static T& Make()
    {
        Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        object->ResetToDefaults();
        return *static_cast<T*>(object);
    }
};

// Copies by pointer and length rather than up to the first zero character, so a zero inside the
// text would still show up in a comparison.
std::string Text(const EngineString& text)
{
    return std::string(text.c_str(), text.size());
}

// Every field of a quality level, for comparing levels.
std::string Describe(const QualitySetting& level)
{
    // The spaces keep neighbouring numbers apart: 1 and 12 would otherwise read the same as 11 and
    // 2. Floating-point values print with six decimals, so a difference smaller than that does not
    // show. A field added to the level has to be added here as well, or the test won't compare it.
    return Text(level.name) + " " + std::to_string(level.pixelLightCount) + " " + std::to_string(level.shadows) + " " +
           std::to_string(level.shadowResolution) + " " + std::to_string(level.shadowProjection) + " " +
           std::to_string(level.shadowCascades) + " " + std::to_string(level.shadowDistance) + " " +
           std::to_string(level.blendWeights) + " " + std::to_string(level.textureQuality) + " " +
           std::to_string(level.anisotropicTextures) + " " + std::to_string(level.antiAliasing) + " " +
           std::to_string(level.softParticles) + " " + std::to_string(level.softVegetation) + " " +
           std::to_string(level.vSyncCount) + " " + std::to_string(level.lodBias) + " " +
           std::to_string(level.maximumLODLevel) + " " + std::to_string(level.particleRaycastBudget);
}

// Gives one string per level, in the order of the settings, so that two results can be compared
// index by index. The current index and the stripped maximum LOD level are not part of it and need
// checks of their own.
std::vector<std::string> Describe(const QualitySettings& settings)
{
    std::vector<std::string> levels;
    for (const QualitySetting& level : settings.GetQualitySettings())
        levels.push_back(Describe(level));
    return levels;
}

// Every field of an input axis, for comparing axes.
std::string Describe(const InputAxis& axis)
{
    // The names are closed with a bar because they can hold spaces themselves. The axis built in
    // the input test starts "Lean|lean right|lean left|", and its gravity of 4.5 appears as
    // 4.500000.
    return axis.m_Name + "|" + axis.descriptiveName + "|" + axis.descriptiveNegativeName + "|" +
           std::to_string(axis.positiveButton) + " " + std::to_string(axis.negativeButton) + " " +
           std::to_string(axis.altPositiveButton) + " " + std::to_string(axis.altNegativeButton) + " " +
           std::to_string(axis.gravity) + " " + std::to_string(axis.dead) + " " + std::to_string(axis.sensitivity) + " " +
           std::to_string(axis.snap) + " " + std::to_string(axis.invert) + " " + std::to_string(axis.type) + " " +
           std::to_string(axis.axis) + " " + std::to_string(axis.joyNum);
}
} // namespace

TEST_F(ManagerRoundTrip, TimeManager)
{
    TimeManager& source = Make<TimeManager>();
    // Has to be read before the values are changed, as nothing else in the test keeps the
    // defaults.
    const float defaults[] = {source.GetFixedDeltaTime(), source.GetMaximumAllowedTimestep(), source.GetTimeScale()};
    ChangeEveryStreamedValue(source);
    ASSERT_NE(source.GetFixedDeltaTime(), defaults[0]);
    ASSERT_NE(source.GetMaximumAllowedTimestep(), defaults[1]);
    ASSERT_NE(source.GetTimeScale(), defaults[2]);

    TimeManager& copy = Make<TimeManager>();
    ExpectObjectRoundTrip(source, copy);
    // Compared exactly, without a tolerance: the value read back must be the very one that was
    // written.
    EXPECT_EQ(copy.GetFixedDeltaTime(), source.GetFixedDeltaTime());
    EXPECT_EQ(copy.GetMaximumAllowedTimestep(), source.GetMaximumAllowedTimestep());
    EXPECT_EQ(copy.GetTimeScale(), source.GetTimeScale());
}

TEST_F(ManagerRoundTrip, InputManagerAndItsAxes)
{
    InputManager& source = Make<InputManager>();
    // The axis is filled by hand, with different numbers in gravity, dead and sensitivity and in
    // axis and joyNum, so that two of them swapped in the transfer would be noticed.
    InputAxis axis;
    axis.m_Name = "Lean";
    axis.descriptiveName = "lean right";
    axis.descriptiveNegativeName = "lean left";
    axis.positiveButton = KeyCodeFromName("e");
    axis.negativeButton = KeyCodeFromName("q");
    axis.altPositiveButton = KeyCodeFromName("right shift");
    axis.altNegativeButton = KeyCodeFromName("mouse 1");
    axis.gravity = 4.5f;
    axis.dead = 0.25f;
    axis.sensitivity = 2.75f;
    axis.snap = true;
    axis.invert = true;
    axis.type = InputAxis::kJoystickAxis;
    axis.axis = 3;
    axis.joyNum = 2;
    ASSERT_NE(axis.altNegativeButton, 0) << "every key name must be known";
    // Appended behind whatever axes the defaults supply, so those make the round trip too.
    source.GetAxes().push_back(axis);

    InputManager& copy = Make<InputManager>();
    // With the default axes gone, whatever the copy holds afterwards was put there by the read.
    copy.GetAxes().clear();
    ExpectObjectRoundTrip(source, copy);
    // A fatal check, because the loop below indexes both lists by the size of the copy.
    ASSERT_EQ(copy.GetAxes().size(), source.GetAxes().size());
    for (size_t i = 0; i < copy.GetAxes().size(); ++i)
        EXPECT_EQ(Describe(copy.GetAxes()[i]), Describe(source.GetAxes()[i]));
}

TEST_F(ManagerRoundTrip, PlayerSettings)
{
    PlayerSettings& source = Make<PlayerSettings>();
    ChangeEveryStreamedValue(source);
    // Two samples which show that the change reached both a number and a string before the round
    // trip is judged.
    ASSERT_NE(source.GetAccelerometerFrequency(), 60);
    ASSERT_NE(Text(source.GetIPhoneBundleIdentifier()), "com.Company.ProductName");

    PlayerSettings& copy = Make<PlayerSettings>();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(copy.GetDefaultScreenOrientation(), source.GetDefaultScreenOrientation());
    EXPECT_EQ(copy.GetTargetIOSGraphics(), source.GetTargetIOSGraphics());
    EXPECT_EQ(copy.GetTargetResolution(), source.GetTargetResolution());
    EXPECT_EQ(copy.GetAccelerometerFrequency(), source.GetAccelerometerFrequency());
    EXPECT_EQ(copy.GetRenderingPath(), source.GetRenderingPath());
    EXPECT_EQ(copy.GetMobileRenderingPath(), source.GetMobileRenderingPath());
    EXPECT_EQ(copy.GetUseOSAutorotation(), source.GetUseOSAutorotation());
    EXPECT_EQ(copy.GetUse32BitDisplayBuffer(), source.GetUse32BitDisplayBuffer());
    EXPECT_EQ(copy.GetUse24BitDepthBuffer(), source.GetUse24BitDepthBuffer());
    EXPECT_EQ(copy.GetEnableHWStatistics(), source.GetEnableHWStatistics());
    EXPECT_EQ(Text(copy.GetIPhoneBundleIdentifier()), Text(source.GetIPhoneBundleIdentifier()));
    EXPECT_EQ(copy.GetGPUSkinning(), source.GetGPUSkinning());
    EXPECT_EQ(copy.GetOverrideIPodMusic(), source.GetOverrideIPodMusic());
    EXPECT_EQ(copy.GetPrepareIOSForRecording(), source.GetPrepareIOSForRecording());
    // The cursor is compared by instance ID, that is, by which object it refers to and not by what
    // that object contains.
    EXPECT_EQ(copy.GetDefaultCursor().GetInstanceID(), source.GetDefaultCursor().GetInstanceID());
    EXPECT_EQ(copy.GetCursorHotspot().x, source.GetCursorHotspot().x);
    EXPECT_EQ(copy.GetCursorHotspot().y, source.GetCursorHotspot().y);
    const AspectRatios& ratios = copy.GetSupportedAspectRatios();
    const AspectRatios& sourceRatios = source.GetSupportedAspectRatios();
    // The outer parentheses are needed: the preprocessor would otherwise split the braced lists at
    // their commas and see too many macro arguments.
    EXPECT_EQ((std::vector<bool>{ratios.others, ratios.ratio4x3, ratios.ratio5x4, ratios.ratio16x10, ratios.ratio16x9}),
              (std::vector<bool>{sourceRatios.others, sourceRatios.ratio4x3, sourceRatios.ratio5x4, sourceRatios.ratio16x10,
                                 sourceRatios.ratio16x9}));
    // The orientations are asked for by index, 0 to 3, and the index is printed when one differs.
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_EQ(copy.IsAutorotationAllowed(orientation), source.IsAutorotationAllowed(orientation)) << orientation;
}

TEST_F(ManagerRoundTrip, QualitySettings)
{
    QualitySettings& source = Make<QualitySettings>();
    const std::vector<std::string> defaults = Describe(source);
    ChangeEveryStreamedValue(source);
    // Changing the values must leave the number of levels alone, otherwise the loop below would
    // pair the wrong levels or run past the end.
    ASSERT_EQ(Describe(source).size(), defaults.size());
    // Shows that every level differs from its default in at least one field; it does not prove
    // that each single field changed.
    for (size_t i = 0; i < defaults.size(); ++i)
        ASSERT_NE(Describe(source)[i], defaults[i]);

    QualitySettings& copy = Make<QualitySettings>();
    ExpectObjectRoundTrip(source, copy);
    // These two belong to the manager and not to a level, so the level strings do not cover them.
    EXPECT_EQ(copy.GetCurrentIndex(), source.GetCurrentIndex());
    EXPECT_EQ(copy.GetStrippedMaximumLODLevel(), source.GetStrippedMaximumLODLevel());
    EXPECT_EQ(Describe(copy), Describe(source));
}
