// The settings managers read from the global managers file through the
// PersistentManager are repaired by their consistency checks as they load:
// the time manager's fixed timestep and its ceiling, the input manager's
// state, and the out-of-range values of the quality and player settings.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/LiveObjectSnapshot.h"
#include "Runtime/Camera/TestSupport/FakeCameraServices.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Tests/SettingsStreams.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

using namespace settings_test;

namespace
{
// Local ids of the managers in the file.
constexpr int32_t kTimeManagerLocalId = 1;
constexpr int32_t kInputManagerLocalId = 2;
constexpr int32_t kQualitySettingsLocalId = 3;
constexpr int32_t kPlayerSettingsLocalId = 4;

// Builds the stored body of a time manager. The three floats carry no names, so their order alone
// decides which setting each one becomes.
std::vector<uint8_t> TimeManagerStream(float fixedTimestep, float maximumAllowedTimestep, float timeScale)
{
    return StreamBuilder().Float(fixedTimestep).Float(maximumAllowedTimestep).Float(timeScale).Bytes();
}

// The player classes, a data folder holding "mainData", and the
// PersistentManager the player reads it with.
class ManagersLoadedFromFile : public SettingsFixture
{
protected:
    // The snapshot is taken after the base SetUp, so objects made there are not deleted as this
    // test's own. The base directory points at the temporary folder, which lets the load find the
    // file under its relative path.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        m_LiveBefore.Take();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    // The manager slots are emptied first, so none of them points at an object that is about to be
    // deleted. Objects made since the snapshot go after the PersistentManager that loaded them.
    void TearDown() override
    {
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
            SetManagerInContext(slot, nullptr);
        DestroyPersistentManager();
        m_LiveBefore.DeleteObjectsMadeSince();
        DestroyScreenManager();
        ClearBaseDirectory();
        SettingsFixture::TearDown();
    }

    // Writes the global managers file with the four managers' stored forms
    // and loads the global managers from it as the player starts.
    void LoadGlobalManagers(const std::vector<uint8_t>& time, const std::vector<uint8_t>& quality,
                            const std::vector<uint8_t>& player, const std::vector<uint8_t>& input = InputStream({}))
    {
        // A failed assertion in this helper returns only from the helper, not from the test, which
        // is why callers check the manager they fetch for null again. The default input argument
        // is evaluated on every call that omits it and makes and deletes an InputManager of its
        // own.
        SerializedFileWriter writer;
        writer.AddObject(kTimeManagerLocalId, TimeManager::kClassID, time);
        writer.AddObject(kInputManagerLocalId, InputManager::kClassID, input);
        writer.AddObject(kQualitySettingsLocalId, QualitySettings::kClassID, quality);
        writer.AddObject(kPlayerSettingsLocalId, PlayerSettings::kClassID, player);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(kGlobalManagersPath)));
        // The load reports an error as text, so an empty string means success.
        ASSERT_EQ(PlayerLoadGlobalManagers(kGlobalManagersPath), "");
        // Each of the four came from the file, not from code.
        for (int32_t localId : {kTimeManagerLocalId, kInputManagerLocalId, kQualitySettingsLocalId, kPlayerSettingsLocalId})
        {
            // The lookup goes by file path and local id, so a manager made in code does not
            // satisfy it: the object has to be live under the id that belongs to its entry in the
            // file.
            Object* manager = FindLiveObject(m_Manager->InstanceIdFromPathAndPathId(kGlobalManagersPath, localId));
            ASSERT_NE(manager, nullptr) << localId;
            EXPECT_TRUE(manager->IsPersistent()) << localId;
        }
    }
    // Loads values that are already in range, for tests whose subject is something other than the
    // repair.
    void LoadDefaults()
    {
        LoadGlobalManagers(TimeManagerStream(0.02f, 0.1f, 1.0f), QualitySettingsStream(3, DefaultLevels()),
                           PlayerSettingsStream());
    }

    static std::vector<QualitySetting> DefaultLevels()
    {
        std::vector<QualitySetting> levels;
        for (int index = 0; index < 6; ++index)
            levels.push_back(QualitySettings::DefaultLevel(index));
        return levels;
    }
    // The input manager as it writes itself: the default axes, then `extra`.
    static std::vector<uint8_t> InputStream(const std::vector<InputAxis>& extra)
    {
        // The bytes come from a real object that is reset, extended and written out, so they
        // follow the class's own layout. ASSERT macros need a void function, hence the EXPECT and
        // the early return.
        Object* input = CreateObjectOfClass(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(input, nullptr);
        if (input == nullptr)
            return {};
        input->ResetToDefaults();
        // The axes come back by reference, so the insertion changes the object that is written
        // below. Extra axes follow the defaults, which is why tests expect kDefaultAxisCount plus
        // their own number.
        InputManager::Axes& axes = static_cast<InputManager*>(input)->GetAxes();
        axes.insert(axes.end(), extra.begin(), extra.end());
        std::vector<uint8_t> bytes = WriteObjectBody(*input);
        DeleteObject(input);
        return bytes;
    }

    LiveObjectSnapshot m_LiveBefore;
    TestSupport::TempDirectory m_Folder{"managers-from-file"};
    PersistentManager* m_Manager = nullptr;
};

// One load: the two steps as stored, then the two steps the manager must report.
struct TimeSteps
{
    const char* name;
    float fixed, maximum;
    float expectedFixed, expectedMaximum;
};
// The fixed step is held within 0.0001 to 10, then the ceiling is raised to at least that step.
// The order shows in the third row: 25 becomes 10, and the ceiling of 0.1 rises to the repaired
// 10, not to 25.
const TimeSteps kTimeSteps[] = {
    {"TooSmallAFixedStep", 0.00001f, 0.1f, 0.0001f, 0.1f},
    {"ACeilingBelowTheFixedStep", 0.02f, 0.01f, 0.02f, 0.02f},
    {"TooLargeAFixedStep", 25.0f, 0.1f, 10.0f, 10.0f},
    {"StepsInRange", 0.02f, 0.1f, 0.02f, 0.1f},
};
// googletest finds this overload by argument type and prints the row's name in failure messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const TimeSteps& steps, std::ostream* out)
{
    *out << steps.name;
}
class TimeManagerLoadedFromFile : public ManagersLoadedFromFile, public ::testing::WithParamInterface<TimeSteps>
{
};

// One load: the stored rendering path and colour space, then the values expected after clamping.
struct RenderingValues
{
    const char* name;
    int32_t path, space, expectedPath, expectedSpace;
};
// Paths are clamped to 0 to 2 and colour spaces to 0 to 1, so 7 and 2 become 2 and 1, and negative
// values become 0.
const RenderingValues kRenderingValues[] = {
    {"AboveTheRange", 7, 2, 2, 1},
    {"BelowTheRange", -3, -1, 0, 0},
    {"InRange", 1, 1, 1, 1},
};
void PrintTo(const RenderingValues& values, std::ostream* out)
{
    *out << values.name;
}
class PlayerSettingsLoadedFromFile : public ManagersLoadedFromFile, public ::testing::WithParamInterface<RenderingValues>
{
};
} // namespace

TEST_P(TimeManagerLoadedFromFile, HasItsStepsBroughtIntoRangeByTheLoad)
{
    const TimeSteps& steps = GetParam();
    LoadGlobalManagers(TimeManagerStream(steps.fixed, steps.maximum, 1.0f), QualitySettingsStream(3, DefaultLevels()),
                       PlayerSettingsStream());
    TimeManager* time = TimeManager::Get();
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), steps.expectedFixed);
    EXPECT_FLOAT_EQ(time->GetMaximumAllowedTimestep(), steps.expectedMaximum);
    // The inverse is derived from the step, so it shows which value was used: a stored 0.00001
    // would give 100000, the repaired 0.0001 gives 10000.
    EXPECT_FLOAT_EQ(time->GetFixedTime().invDeltaTime, 1.0f / steps.expectedFixed) << "woken with the repaired step";
}

// The lambda turns each row's name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Steps, TimeManagerLoadedFromFile, ::testing::ValuesIn(kTimeSteps),
                         [](const ::testing::TestParamInfo<TimeSteps>& info) { return std::string(info.param.name); });

TEST_F(ManagersLoadedFromFile, AnInputManagerReadFromTheFileStartsFromAResetState)
{
    LoadDefaults();
    InputManager* input = InputManager::Get();
    ASSERT_NE(input, nullptr);
    const int32_t key = KeyCodeFromName("a");
    // Leaves a held key and a moved stick behind, so there is state for the second read to clear.
    // The assertion proves that the key was down before it.
    input->SetKeyState(key, true);
    input->SetJoystickAxis(3, 4, 0.5f);
    ASSERT_TRUE(input->GetKey(key));

    // Read again from the file, as a reload of the settings does.
    ASSERT_TRUE(m_Manager->RereadFromFile(input));
    // The key and stick state set above is not kept through the read, and the axis list is
    // replaced rather than appended to, as its size is still the default count.
    EXPECT_FALSE(input->GetKey(key));
    EXPECT_EQ(input->GetJoystickAxis(3, 4), 0.0f);
    EXPECT_EQ(input->GetAxes().size(), static_cast<size_t>(InputManager::kDefaultAxisCount));
    for (const InputAxis& axis : input->GetAxes())
        EXPECT_EQ(axis.value, 0.0f) << axis.m_Name;
}

TEST_F(ManagersLoadedFromFile, AxesWithSettingsThatAreNotNumbersNeverHoldNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    InputAxis keys; // "Horizontal"'s keys, gravity not a number
    keys.m_Name = "Keys";
    keys.positiveButton = KeyCodeFromName("d");
    keys.negativeButton = KeyCodeFromName("a");
    keys.sensitivity = 3.0f;
    // Only gravity is bad here, so the axis can move normally until a frame applies gravity.
    keys.gravity = nan;
    InputAxis stick; // dead zone over the whole range
    stick.m_Name = "Stick";
    stick.type = InputAxis::kJoystickAxis;
    stick.sensitivity = 1.0f;
    // A stick pushed fully to 1 only reaches the edge of this dead zone, so no part of its travel
    // is left to read.
    stick.dead = 1.0f;
    stick.invert = true;
    InputAxis mouse;
    mouse.m_Name = "Mouse";
    mouse.type = InputAxis::kMouseMovement;
    // Zero times NaN is still NaN, so this axis could go bad without any mouse movement.
    mouse.sensitivity = nan;
    LoadGlobalManagers(TimeManagerStream(0.02f, 0.1f, 1.0f), QualitySettingsStream(3, DefaultLevels()),
                       PlayerSettingsStream(), InputStream({keys, stick, mouse}));
    InputManager* input = InputManager::Get();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetAxes().size(), static_cast<size_t>(InputManager::kDefaultAxisCount) + 3);

    const int32_t left = KeyCodeFromName("a");
    const int32_t right = KeyCodeFromName("d");
    input->SetJoystickAxis(1, 0, 1.0f);
    input->SetKeyState(left, true);
    // Left to -1, then right from below 0: the gravity step adds NaN.
    for (int frame = 0; frame < 8; ++frame)
    {
        // Left is held for frames 0 to 3 and right for frames 4 to 7. Sensitivity 3 over four
        // steps of 0.1 comes to 1.2, enough to reach full deflection before the change of
        // direction.
        if (frame == 4)
        {
            input->SetKeyState(left, false);
            input->SetKeyState(right, true);
        }
        input->ProcessInput(0.1f);
        // Checks the default axes along with the three added ones, on every frame, so a NaN that a
        // later frame would replace is caught too.
        for (const InputAxis& axis : input->GetAxes())
            EXPECT_FALSE(std::isnan(axis.value)) << axis.m_Name << " frame " << frame;
        input->EndFrame();
    }
    // Right held for four frames: the axis moved on past the bad step.
    EXPECT_GT(input->GetAxis("Keys"), 0.0f);
    // An inverted zero may be -0, which compares equal to 0, so the sign does not matter here.
    EXPECT_EQ(input->GetAxis("Stick"), 0.0f);
    EXPECT_EQ(input->GetAxis("Mouse"), 0.0f);
}

// Speeds below 0 or without bound, and a dead zone below 0: key axes stay
// within -1..1 and a stick at rest reads 0.
TEST_F(ManagersLoadedFromFile, AxesWithSettingsOutOfRangeStayWithinTheirRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct KeySettings
    {
        const char* name;
        float gravity, sensitivity;
    };
    // Covers a negative gravity, a negative sensitivity, both at once and an infinite one. With
    // magnitudes of 1000, a single step of 0.1 would move the axis by 100, far past its range.
    const KeySettings keySettings[] = {
        {"BackwardsGravity", -3.0f, 3.0f},
        {"BackwardsSensitivity", 3.0f, -3.0f},
        {"EndlessSensitivity", 3.0f, -inf},
        {"BothBackwards", -1000.0f, -1000.0f},
    };
    std::vector<InputAxis> extra;
    for (const KeySettings& settings : keySettings)
    {
        InputAxis keys;
        keys.m_Name = settings.name;
        // All four axes share the same two keys, so one key press drives every row at the same
        // time.
        keys.positiveButton = KeyCodeFromName("d");
        keys.negativeButton = KeyCodeFromName("a");
        keys.gravity = settings.gravity;
        keys.sensitivity = settings.sensitivity;
        extra.push_back(keys);
    }
    InputAxis stick;
    stick.m_Name = "StickBelowZeroDead";
    stick.type = InputAxis::kJoystickAxis;
    stick.joyNum = 2;
    stick.sensitivity = 1.0f;
    // A resting value of 0 lies above -0.5, so a plain comparison with the dead zone would treat
    // the resting stick as moved.
    stick.dead = -0.5f;
    extra.push_back(stick);
    LoadGlobalManagers(TimeManagerStream(0.02f, 0.1f, 1.0f), QualitySettingsStream(3, DefaultLevels()),
                       PlayerSettingsStream(), InputStream(extra));
    InputManager* input = InputManager::Get();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetAxes().size(), static_cast<size_t>(InputManager::kDefaultAxisCount) + extra.size());

    // Right held, then left, then nothing: two seconds each.
    const int32_t right = KeyCodeFromName("d");
    const int32_t left = KeyCodeFromName("a");
    // Frames 0 to 19 hold right, 20 to 39 hold left and 40 to 59 hold nothing, so each axis goes
    // through a rise, a reversal and a return.
    for (int frame = 0; frame < 60; ++frame)
    {
        input->SetKeyState(right, frame < 20);
        input->SetKeyState(left, frame >= 20 && frame < 40);
        input->ProcessInput(0.1f);
        for (const KeySettings& settings : keySettings)
        {
            const float value = input->GetAxis(settings.name);
            // Both comparisons are false for NaN, so this check fails on NaN as well as on a value
            // outside the range.
            EXPECT_TRUE(value >= -1.0f && value <= 1.0f) << settings.name << " frame " << frame << ": " << value;
        }
        EXPECT_EQ(input->GetAxis("StickBelowZeroDead"), 0.0f) << "frame " << frame;
        input->EndFrame();
    }
    // The stick still follows its value once moved.
    input->SetJoystickAxis(2, 0, 0.5f);
    input->ProcessInput(0.1f);
    // The reading is the stick's own value. Counting -0.5 as a real dead zone and rescaling, (0.5
    // + 0.5) / 1.5, would give about 0.67.
    EXPECT_FLOAT_EQ(input->GetAxis("StickBelowZeroDead"), 0.5f);
}

// Mouse axes are neither dead-zoned nor clamped, but a scale without bound
// (or one whose product with a move passes the largest float) gives no
// number a script can use: such an axis reads no movement, while an
// ordinary scale keeps its exact product.
TEST_F(ManagersLoadedFromFile, MouseAxesScaledPastAnyFloatReadNoMovement)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct MouseScale
    {
        const char* name;
        float sensitivity;
        bool usable;
    };
    // 1e38 is itself a valid float, but times the move of 10 it is 1e39, past the largest float of
    // about 3.4e38. The check therefore has to look at the product and not only at the scale.
    const MouseScale scales[] = {
        {"EndlessMouse", inf, false},
        {"EndlessBackwardsMouse", -inf, false},
        {"OverflowingMouse", 1e38f, false},
        {"OrdinaryMouse", 0.1f, true},
        {"BackwardsMouse", -2.5f, true},
    };
    std::vector<InputAxis> extra;
    for (const MouseScale& scale : scales)
    {
        InputAxis mouse;
        mouse.m_Name = scale.name;
        mouse.type = InputAxis::kMouseMovement;
        mouse.axis = 0;
        mouse.sensitivity = scale.sensitivity;
        extra.push_back(mouse);
    }
    LoadGlobalManagers(TimeManagerStream(0.02f, 0.1f, 1.0f), QualitySettingsStream(3, DefaultLevels()),
                       PlayerSettingsStream(), InputStream(extra));
    InputManager* input = InputManager::Get();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetAxes().size(), static_cast<size_t>(InputManager::kDefaultAxisCount) + extra.size());

    // A finger moving ten pixels right, as the touch emulation writes it.
    const float move = 10.0f;
    // The movement is written straight into the manager's state through a reference, and has to be
    // there before ProcessInput reads it.
    input->MouseDelta() = Vector2f(move, 0.0f);
    input->ProcessInput(0.1f);
    for (const MouseScale& scale : scales)
    {
        // The expected value is the same float product, so exact comparison is right: 0.1 gives 1
        // and -2.5 gives -25. Unusable scales expect 0 for both the axis and its raw value.
        const float expected = scale.usable ? scale.sensitivity * move : 0.0f;
        EXPECT_EQ(input->GetAxis(scale.name), expected) << scale.name;
        EXPECT_EQ(input->GetAxisRaw(scale.name), expected) << scale.name;
    }
    // The next move is read again: nothing of the bad frame stays.
    input->EndFrame();
    // EndFrame closes the first move before the opposite one is set. The usable axes now read -1
    // and 25, so nothing of the earlier movement is added in.
    input->MouseDelta() = Vector2f(-move, 0.0f);
    input->ProcessInput(0.1f);
    for (const MouseScale& scale : scales)
    {
        const float expected = scale.usable ? -scale.sensitivity * move : 0.0f;
        EXPECT_EQ(input->GetAxis(scale.name), expected) << scale.name;
    }
}

TEST_F(ManagersLoadedFromFile, QualityLevelsOutOfRangeAreClampedByTheLoad)
{
    // Starts from a default level and spoils five fields, so whatever the load changes in them
    // comes from their own limits.
    QualitySetting wild = QualitySettings::DefaultLevel(3);
    wild.pixelLightCount = -3;
    wild.shadows = 7;
    wild.vSyncCount = 9;
    wild.maximumLODLevel = 12;
    wild.textureQuality = -1;
    LoadGlobalManagers(TimeManagerStream(0.02f, 0.1f, 1.0f), QualitySettingsStream(0, {wild}), PlayerSettingsStream());
    QualitySettings* quality = QualitySettings::Get();
    ASSERT_NE(quality, nullptr);
    ASSERT_EQ(quality->GetQualitySettings().size(), 1u);
    const QualitySetting& level = quality->GetQualitySettings()[0];
    // Each field goes to its nearest limit: negative counts rise to 0, shadows 7 and vSyncCount 9
    // drop to 2, and maximumLODLevel 12 drops to 7.
    EXPECT_EQ(level.pixelLightCount, 0);
    EXPECT_EQ(level.shadows, 2);
    EXPECT_EQ(level.vSyncCount, 2);
    EXPECT_EQ(level.maximumLODLevel, 7);
    EXPECT_EQ(level.textureQuality, 0);
}

TEST_F(ManagersLoadedFromFile, AnEmptyQualityListGetsTheGoodLevelFromTheLoad)
{
    // The stored index 4 has no level to refer to. The load must supply one level and also bring
    // the index to 0, or it would point past a list of one.
    LoadGlobalManagers(TimeManagerStream(0.02f, 0.1f, 1.0f), QualitySettingsStream(4, {}), PlayerSettingsStream());
    QualitySettings* quality = QualitySettings::Get();
    ASSERT_NE(quality, nullptr);
    ASSERT_EQ(quality->GetQualitySettings().size(), 1u);
    EXPECT_EQ(quality->GetQualitySettings()[0].name, "Good");
    EXPECT_EQ(quality->GetCurrentIndex(), 0);
}

TEST_P(PlayerSettingsLoadedFromFile, HaveTheirRenderingPathAndColourSpaceClampedByTheLoad)
{
    const RenderingValues& values = GetParam();
    // The capability flag is global, so it is raised only around the load and the colour space
    // getter. It is lowered before the null assertion, as a failure there returns from the test
    // and would leave it raised for later ones.
    GetGraphicsCaps().hasSRGBReadWrite = true;
    LoadGlobalManagers(TimeManagerStream(0.02f, 0.1f, 1.0f), QualitySettingsStream(3, DefaultLevels()),
                       PlayerSettingsStream({{"m_RenderingPath", values.path}, {"m_ActiveColorSpace", values.space}}));
    GetGraphicsCaps().hasSRGBReadWrite = false;
    PlayerSettings* player = PlayerSettings::Get();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetRenderingPath(), values.expectedPath);
    GetGraphicsCaps().hasSRGBReadWrite = true;
    EXPECT_EQ(player->GetActiveColorSpace(), values.expectedSpace);
    GetGraphicsCaps().hasSRGBReadWrite = false;
}

// Gives one test per row, named after it, so a failure tells which side of the range was not
// clamped.
INSTANTIATE_TEST_SUITE_P(Values, PlayerSettingsLoadedFromFile, ::testing::ValuesIn(kRenderingValues),
                         [](const ::testing::TestParamInfo<RenderingValues>& info) { return std::string(info.param.name); });
