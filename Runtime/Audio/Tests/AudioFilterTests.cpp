// The built-in filters, the reverb presets and reverb zones: what reaches
// the kit's units and reverbs, and what loading repairs.
#include <functional>
#include <limits>
#include <sstream>
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/ReverbPresets.h"
#include "Runtime/Audio/Tests/AudioSceneFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace audio_scene;

namespace
{
// Checks that values set on filter and zone components arrive in the kit's own units and reverbs,
// by reading them back from the kit as well as from the components. Tests take one of two routes.
// Live ones add components to an activated game object, set values and, for filters, call Update()
// to push them to the unit. File ones fill a SceneFile, pass it through WriteAndLoad and look the
// object up again by name, so repairs made by loading show in both the fields and the kit. Reverb
// expectations rest on the ReverbPreset table, which has a test of its own here.
class AudioFilterTest : public AudioSceneTest
{
protected:
    // One helper serves filters and zones: the class check adds a source for types derived from
    // AudioFilter, while a zone gets none. The source has to go on before the component itself.
    template<class T>
    T& AddToNewObject(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        gameObject.Activate();
        // Filters need a source or a listener beside them.
        if (IsClassDerivedFrom(T::kClassID, AudioFilter::kClassID))
            AddComponent(gameObject, AudioSource::kClassID, nullptr, nullptr);
        auto* component = static_cast<T*>(AddComponent(gameObject, T::kClassID, nullptr, nullptr));
        EXPECT_NE(component, nullptr);
        return *component;
    }

    // Reads one value straight from the filter's unit, so the filter must already have one. The
    // starting value matches no expectation in these tests, so a read that writes nothing can't
    // pass for a correct result.
    static float Parameter(AudioFilter& filter, int index)
    {
        float value = -12345.0F;
        EXPECT_EQ(filter.PeekDSP()->GetParameter(index, &value), kAudioKitOk) << index;
        return value;
    }
};

// Returns the names of an object's serialized fields in the order they are written, by building
// its type tree and walking the result.
std::vector<std::string> FieldNames(Object& object)
{
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &object, static_cast<int32_t>(FindClassRecord(object.GetClassID())->instanceSize));
    object.BuildObjectTypeTree(builder);
    std::vector<std::string> names;
    // Direct children of the root are enough: a field that is itself a structure, such as a curve,
    // counts as one name and its inner fields are left out.
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}
} // namespace

// Runs the same steps over a table with one row per filter class: create, set, Update, read back,
// then switch off. A new filter class needs just a new row.
TEST_F(AudioFilterTest, EachFilterFeedsItsKitTypeTheParametersOfItsFields)
{
    struct Expected
    {
        // The index is the kit's parameter number, not the position in the list. The list may have
        // gaps: the echo row goes from 1 to 3, which leaves parameter 2 unchecked.
        int index;
        float value;
    };
    struct Case
    {
        const char* name;
        // Written as a number in the rows instead of through kClassID, so a class whose id changes
        // no longer matches its row. Ids are what saved scenes depend on to find the class.
        ClassID classId;
        int kitType;
        // Receives the base class and casts down without a runtime check, so the id and the cast
        // in a row must name the same class.
        std::function<void(AudioFilter&)> set;
        // May list parameters the setter never touches, which pins the defaults. The echo row sets
        // just the delay, 700, and still expects 0.5, 1 and 1 for parameters 1, 3 and 4.
        std::vector<Expected> parameters;
    };
    const Case cases[] = {
        {"chorus", 166, kAudioKitDSPChorus,
         [](AudioFilter& f) {
             auto& c = static_cast<AudioChorusFilter&>(f);
             c.SetDryMix(0.1F);
             c.SetWetMix1(0.2F);
             c.SetWetMix2(0.3F);
             c.SetWetMix3(0.4F);
             c.SetDelay(50.0F);
             c.SetRate(3.0F);
             c.SetDepth(0.7F);
         },
         {{0, 0.1F}, {1, 0.2F}, {2, 0.3F}, {3, 0.4F}, {4, 50.0F}, {5, 3.0F}, {6, 0.7F}}},
        {"distortion", 170, kAudioKitDSPDistortion, [](AudioFilter& f) { static_cast<AudioDistortionFilter&>(f).SetDistortionLevel(0.8F); },
         {{0, 0.8F}}},
        {"echo", 168, kAudioKitDSPEcho, [](AudioFilter& f) { static_cast<AudioEchoFilter&>(f).SetDelay(700); },
         {{0, 700.0F}, {1, 0.5F}, {3, 1.0F}, {4, 1.0F}}},
        {"high-pass", 165, kAudioKitDSPHighPass,
         [](AudioFilter& f) {
             static_cast<AudioHighPassFilter&>(f).SetCutoffFrequency(1200.0F);
             static_cast<AudioHighPassFilter&>(f).SetHighpassResonanceQ(4.0F);
         },
         {{0, 1200.0F}, {1, 4.0F}}},
        {"low-pass", 169, kAudioKitDSPLowPass, [](AudioFilter& f) { static_cast<AudioLowPassFilter&>(f).SetCutoffFrequency(900.0F); },
         {{0, 900.0F}, {1, 1.0F}}},
        {"reverb", 164, kAudioKitDSPReverb,
         [](AudioFilter& f) {
             // The preset is left as constructed, and the expected values are the fields set here.
             // A new reverb filter must therefore start on a preset that lets its own fields
             // through.
             auto& r = static_cast<AudioReverbFilter&>(f);
             r.m_DryLevel = -100;
             r.m_Room = -200;
             r.m_RoomHF = -300;
             r.m_DecayTime = 2;
             r.m_DecayHFRatio = 0.7F;
             r.m_ReflectionsLevel = -400;
             r.m_ReflectionsDelay = 0.05F;
             r.m_ReverbLevel = -500;
             r.m_ReverbDelay = 0.06F;
             r.m_Diffusion = 80;
             r.m_Density = 70;
             r.m_HFReference = 6000;
             r.m_RoomLF = -600;
             r.m_LFReference = 300;
         },
         {{0, -100}, {1, -200}, {2, -300}, {3, 2}, {4, 0.7F}, {5, -400}, {6, 0.05F}, {7, -500}, {8, 0.06F}, {9, 80}, {10, 70},
          {11, 6000}, {12, -600}, {13, 300}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh object per row keeps the filters apart, so no source carries more than one of
        // them.
        GameObject& gameObject = MakeGameObject(c.name);
        gameObject.Activate();
        ASSERT_NE(AddComponent(gameObject, AudioSource::kClassID, nullptr, nullptr), nullptr);
        std::string error;
        auto* filter = static_cast<AudioFilter*>(AddComponent(gameObject, c.classId, nullptr, &error));
        ASSERT_NE(filter, nullptr) << error;
        EXPECT_EQ(filter->GetClassID(), c.classId);
        EXPECT_TRUE(IsClassDerivedFrom(c.classId, AudioFilter::kClassID));
        ASSERT_NE(filter->PeekDSP(), nullptr) << "made when the filter joined its lists";
        // Starts at a value that is no expected type, since the result of GetType isn't checked:
        // if nothing is written, the comparison below fails.
        int type = -1;
        filter->PeekDSP()->GetType(&type);
        EXPECT_EQ(type, c.kitType);
        c.set(*filter);
        // Update() is what carries the values over. The reverb row shows the need for it most
        // plainly, as it assigns bare fields and calls no setter that could push them.
        filter->Update();
        for (const Expected& e : c.parameters)
            EXPECT_FLOAT_EQ(Parameter(*filter, e.index), e.value) << "parameter " << e.index;

        // Enabled filters run, disabled ones are bypassed.
        bool bypass = true;
        // The flag begins as true, the opposite of what is expected, so the check proves that the
        // call wrote it.
        filter->PeekDSP()->GetBypass(&bypass);
        EXPECT_FALSE(bypass);
        // Disabling must take effect at once, with no Update() in between, and must leave the unit
        // in existence, as the next line still uses it.
        filter->SetEnabled(false);
        filter->PeekDSP()->GetBypass(&bypass);
        EXPECT_TRUE(bypass);
    }
}

TEST_F(AudioFilterTest, LoadingClampsFilterFieldsAndTheEchoKeepsItsWrittenOrder)
{
    SceneFile scene;
    GameObject& gameObject = scene.MakeGameObject("Effects", Vector3f(0, 0, 0));
    // The source is here because filters need one beside them; it isn't meant to start when the
    // scene loads.
    scene.AddComponent<AudioSource>(gameObject).SetPlayOnAwake(false);
    auto& chorus = scene.AddComponent<AudioChorusFilter>(gameObject);
    // These values lie outside what loading lets through: a chorus delay of 0 comes back as 0.1, a
    // depth of 3 as 1, and an echo delay of 6000 as 5000.
    chorus.SetDelay(0.0F);
    chorus.SetDepth(3.0F);
    auto& echo = scene.AddComponent<AudioEchoFilter>(gameObject);
    echo.SetDelay(6000);
    // Vectors compare element by element, so this pins the order as well as the names. Note that
    // m_WetMix is written before m_DryMix.
    EXPECT_EQ(FieldNames(echo), (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Delay", "m_DecayRatio", "m_WetMix", "m_DryMix"}));
    auto& lowPass = scene.AddComponent<AudioLowPassFilter>(gameObject);
    // Loading replaces an empty curve with a single key worked out from the cutoff: 1 - 11000 /
    // 22000 = 0.5, at time 0. The cutoff is chosen to give that round number.
    lowPass.SetCutoffFrequency(11000.0F);
    lowPass.GetLevelCurve() = AnimationCurve();
    WriteAndLoad(scene);

    GameObject* loaded = LoadedGameObject("Effects");
    ASSERT_NE(loaded, nullptr);
    auto* loadedChorus = static_cast<AudioChorusFilter*>(loaded->FindComponent(AudioChorusFilter::kClassID));
    auto* loadedEcho = static_cast<AudioEchoFilter*>(loaded->FindComponent(AudioEchoFilter::kClassID));
    auto* loadedLowPass = static_cast<AudioLowPassFilter*>(loaded->FindComponent(AudioLowPassFilter::kClassID));
    ASSERT_NE(loadedChorus, nullptr);
    ASSERT_NE(loadedEcho, nullptr);
    ASSERT_NE(loadedLowPass, nullptr);
    EXPECT_FLOAT_EQ(loadedChorus->GetDelay(), 0.1F);
    EXPECT_FLOAT_EQ(loadedChorus->GetDepth(), 1.0F);
    EXPECT_EQ(loadedEcho->GetDelay(), 5000u);
    EXPECT_FLOAT_EQ(Parameter(*loadedEcho, 0), 5000.0F) << "the repaired value reached the unit";
    // Stops the test if the curve is still empty, because the lines below read key 0.
    ASSERT_EQ(loadedLowPass->GetLevelCurve().KeyCount(), 1);
    EXPECT_EQ(loadedLowPass->GetLevelCurve().GetKey(0).time, 0.0F);
    EXPECT_FLOAT_EQ(loadedLowPass->GetLevelCurve().GetKey(0).value, 0.5F);
    int32_t version = 0;
    {
        TypeTree root;
        TypeTreeBuilder builder(root, kNoTransferOptions, loadedLowPass, static_cast<int32_t>(FindClassRecord(AudioLowPassFilter::kClassID)->instanceSize));
        loadedLowPass->BuildObjectTypeTree(builder);
        // The version belongs to the layout whose names are checked below, so the two describe the
        // written form together. The curve's name there has no m_ prefix and must match exactly.
        version = root.m_Version;
    }
    EXPECT_EQ(version, 3);
    EXPECT_EQ(FieldNames(*loadedLowPass), (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_CutoffFrequency",
                                                                   "m_LowpassResonanceQ", "lowpassLevelCustomCurve"}));
}

// Covers a filter beside the listener and one beside a source, since their units are attached in
// different places. Both values differ from the defaults, so a unit remade without its filter's
// values would be noticed.
TEST_F(AudioFilterTest, UnitsMadeAgainAfterAnAudioRestartCarryTheFiltersValues)
{
    SceneFile scene;
    GameObject& camera = scene.MakeGameObject("Camera", Vector3f(0, 0, 0));
    scene.AddComponent<AudioListener>(camera);
    scene.AddComponent<AudioLowPassFilter>(camera).SetCutoffFrequency(900.0F);
    GameObject& speaker = scene.MakeGameObject("Speaker", Vector3f(0, 0, 2));
    scene.AddComponent<AudioSource>(speaker).SetPlayOnAwake(false);
    scene.AddComponent<AudioEchoFilter>(speaker).SetDelay(1234);
    WriteAndLoad(scene);
    auto* lowPass = static_cast<AudioFilter*>(LoadedGameObject("Camera")->FindComponent(AudioLowPassFilter::kClassID));
    auto* echo = static_cast<AudioFilter*>(LoadedGameObject("Speaker")->FindComponent(AudioEchoFilter::kClassID));
    ASSERT_NE(lowPass, nullptr);
    ASSERT_NE(echo, nullptr);

    // A new speaker mode restarts the kit: every unit is released and made again.
    m_Manager->SetDefaultSpeakerMode(7);
    // Puts the mode set above into effect. The filter components survive this while their units
    // don't, so the unit must be fetched again through PeekDSP() and never kept across the call.
    IAudio::Get()->ReapplyAudioSettings(kAwakeFromCode);
    ASSERT_EQ(m_Manager->GetActiveSpeakerMode(), 7);
    ASSERT_NE(lowPass->PeekDSP(), nullptr) << "the listener's filter back on its group";
    ASSERT_NE(echo->PeekDSP(), nullptr) << "the source's filter back in its chain";
    EXPECT_FLOAT_EQ(Parameter(*lowPass, 0), 900.0F);
    EXPECT_FLOAT_EQ(Parameter(*echo, 0), 1234.0F);
}

TEST_F(AudioFilterTest, AReverbPresetReplacesTheRoomValuesButKeepsTheDryLevel)
{
    auto& reverb = AddToNewObject<AudioReverbFilter>("Hall");
    // These differ from the row for preset 1, so the checks can tell which side won. The row gives
    // room -1000, room HF -100 and decay time 1.49, which replace the fields; its reflections
    // delay of 0.007 does not.
    reverb.m_DryLevel = -300;
    reverb.m_Room = -50;
    reverb.m_RoomHF = -60;
    reverb.m_ReflectionsDelay = 0.1F;
    reverb.m_ReverbPreset = 1;
    reverb.Update();
    EXPECT_FLOAT_EQ(Parameter(reverb, 1), -1000.0F);
    EXPECT_FLOAT_EQ(Parameter(reverb, 2), -100.0F);
    EXPECT_FLOAT_EQ(Parameter(reverb, 0), -300.0F) << "its own dry level";
    EXPECT_FLOAT_EQ(Parameter(reverb, 6), 0.1F) << "its own reflections delay";
    EXPECT_FLOAT_EQ(Parameter(reverb, 3), 1.49F);

    // Preset 27: the component's own values.
    reverb.m_ReverbPreset = 27;
    // The table's rows run from 0 to 26, so 27 selects no row. The room must now arrive as -70,
    // where the same field was overruled by -1000 a moment ago.
    reverb.m_Room = -70;
    reverb.Update();
    EXPECT_FLOAT_EQ(Parameter(reverb, 1), -70.0F);
}

TEST(ReverbPresets, TheTwentySevenRowsHoldTheirValues)
{
    // environment, environment diffusion, room, room HF, decay time, decay HF
    // ratio, reflections, reflections delay, reverb, reverb delay, diffusion,
    // density, flags.
    const char* const kRows =
        "-1 1 -10000 -10000 1 1 -2602 0.007 200 0.011 0 0 831\n"
        "0 1 -1000 -100 1.49 0.83 -2602 0.007 200 0.011 100 100 63\n"
        "1 1 -1000 -6000 0.17 0.1 -1204 0.001 207 0.002 100 100 63\n"
        "2 1 -1000 -454 0.4 0.83 -1646 0.002 53 0.003 100 100 63\n"
        "3 1 -1000 -1200 1.49 0.54 -370 0.007 1030 0.011 100 60 63\n"
        "4 1 -1000 -6000 0.5 0.1 -1376 0.003 -1104 0.004 100 100 63\n"
        "5 1 -1000 -300 2.31 0.64 -711 0.012 83 0.017 100 100 63\n"
        "6 1 -1000 -476 4.32 0.59 -789 0.02 -289 0.03 100 100 63\n"
        "7 1 -1000 -500 3.92 0.7 -1230 0.02 -2 0.029 100 100 63\n"
        "8 1 -1000 0 2.91 1.3 -602 0.015 -302 0.022 100 100 31\n"
        "9 1 -1000 -698 7.24 0.33 -1166 0.02 16 0.03 100 100 63\n"
        "10 1 -1000 -1000 10.05 0.23 -602 0.02 198 0.03 100 100 63\n"
        "11 1 -1000 -4000 0.3 0.1 -1831 0.002 -1630 0.03 100 100 63\n"
        "12 1 -1000 -300 1.49 0.59 -1219 0.007 441 0.011 100 100 63\n"
        "13 1 -1000 -237 2.7 0.79 -1214 0.013 395 0.02 100 100 63\n"
        "14 0.3 -1000 -270 1.49 0.86 -1204 0.007 -4 0.011 100 100 63\n"
        "15 0.3 -1000 -3300 1.49 0.54 -2560 0.162 -229 0.088 79 100 63\n"
        "16 0.5 -1000 -800 1.49 0.67 -2273 0.007 -1691 0.011 50 100 63\n"
        "17 0.27 -1000 -2500 1.49 0.21 -2780 0.3 -1434 0.1 27 100 31\n"
        "18 1 -1000 -1000 1.49 0.83 -10000 0.061 500 0.025 100 100 63\n"
        "19 0.21 -1000 -2000 1.49 0.5 -2466 0.179 -1926 0.1 21 100 63\n"
        "20 1 -1000 0 1.65 1.5 -1363 0.008 -1153 0.012 100 100 31\n"
        "21 0.8 -1000 -1000 2.81 0.14 429 0.014 1023 0.021 80 60 63\n"
        "22 1 -1000 -4000 1.49 0.1 -449 0.007 1700 0.011 100 100 63\n"
        "23 0.5 -1000 0 8.39 1.39 -115 0.002 985 0.03 100 100 31\n"
        "24 0.6 -1000 -400 17.23 0.56 -1713 0.02 -613 0.03 100 100 31\n"
        "25 0.5 -1000 -151 7.56 0.91 -626 0.02 774 0.03 100 100 31\n";
    // The text is a second copy of the table, read in order with one row per preset. The first
    // column is the environment, which is one less than the preset: preset 1 is the row that
    // starts with 0.
    std::istringstream rows(kRows);
    for (int preset = 0; preset < kReverbPresetCount; ++preset)
    {
        SCOPED_TRACE(preset);
        int environment, room, roomHF, reflections, reverb;
        float environmentDiffusion, decayTime, decayHFRatio, reflectionsDelay, reverbDelay, diffusion, density;
        uint32_t flags;
        // The order of the reads must follow the column list above. A failed read has to end the
        // test, because the variables after it would be left without a value.
        ASSERT_TRUE(rows >> environment >> environmentDiffusion >> room >> roomHF >> decayTime >> decayHFRatio >> reflections >>
                    reflectionsDelay >> reverb >> reverbDelay >> diffusion >> density >> flags);
        const AudioKitReverbProperties& row = ReverbPreset(preset);
        EXPECT_EQ(row.instance, 0);
        EXPECT_EQ(row.environment, environment);
        EXPECT_FLOAT_EQ(row.environmentDiffusion, environmentDiffusion);
        EXPECT_EQ(row.room, room);
        EXPECT_EQ(row.roomHF, roomHF);
        // Fields that are the same in each row, like this one, are checked against constants and
        // left out of the text.
        EXPECT_EQ(row.roomLF, 0);
        EXPECT_FLOAT_EQ(row.decayTime, decayTime);
        EXPECT_FLOAT_EQ(row.decayHFRatio, decayHFRatio);
        EXPECT_FLOAT_EQ(row.decayLFRatio, 1.0F);
        EXPECT_EQ(row.reflections, reflections);
        EXPECT_FLOAT_EQ(row.reflectionsDelay, reflectionsDelay);
        EXPECT_EQ(row.reverb, reverb);
        EXPECT_FLOAT_EQ(row.reverbDelay, reverbDelay);
        // Modulation departs from its usual values in two rows, so it is spelled out here. The
        // numbers are presets, not environments: 23 is the row that starts with 22.
        EXPECT_FLOAT_EQ(row.modulationTime, preset == 23 ? 1.18F : 0.25F);
        EXPECT_FLOAT_EQ(row.modulationDepth, preset == 23 ? 0.348F : preset == 25 ? 0.31F : 0.0F);
        EXPECT_FLOAT_EQ(row.hfReference, 5000.0F);
        EXPECT_FLOAT_EQ(row.lfReference, 250.0F);
        EXPECT_FLOAT_EQ(row.diffusion, diffusion);
        EXPECT_FLOAT_EQ(row.density, density);
        EXPECT_EQ(row.flags, flags);
    }
}

TEST_F(AudioFilterTest, AZoneWithItsOwnValuesHandsThemToTheKitAndLoadingRepairsIt)
{
    SceneFile scene;
    GameObject& gameObject = scene.MakeGameObject("Cave", Vector3f(3, 0, 0));
    auto& zone = scene.AddComponent<AudioReverbZone>(gameObject);
    // With 27 the zone hands over its own fields, so the values below can be told apart from a
    // table row.
    zone.m_ReverbPreset = 27;
    zone.m_Room = -1234;
    zone.m_RoomHF = -321;
    zone.m_DecayTime = 4.5F;
    zone.m_Reflections = -50;
    // Two fields that loading must repair: the rolloff factor comes back as 0, and the maximum
    // distance of 8, being below the minimum of 20, is raised to 20.
    zone.m_RoomRolloffFactor = 5.0F;
    zone.m_MinDistance = 20.0F;
    zone.m_MaxDistance = 8.0F;
    WriteAndLoad(scene);

    auto* loaded = static_cast<AudioReverbZone*>(LoadedGameObject("Cave")->FindComponent(AudioReverbZone::kClassID));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_RoomRolloffFactor, 0.0F);
    EXPECT_EQ(loaded->m_MaxDistance, 20.0F) << "raised to the minimum";
    ASSERT_NE(loaded->GetKitReverb(), nullptr);
    AudioKitReverbProperties handed{};
    ASSERT_EQ(loaded->GetKitReverb()->GetProperties(&handed), kAudioKitOk);
    // The test sets neither the environment nor the flags. The expected pair, -1 and 831, is the
    // one that row 0 of the table holds.
    EXPECT_EQ(handed.environment, -1);
    EXPECT_EQ(handed.flags, 831u);
    EXPECT_EQ(handed.room, -1234);
    EXPECT_EQ(handed.roomHF, -321);
    EXPECT_FLOAT_EQ(handed.decayTime, 4.5F);
    const AudioKitReverbState state = AudioKitGetReverbState(loaded->GetKitReverb());
    EXPECT_TRUE(state.active);
    EXPECT_EQ(state.position.x, 3.0F);
    EXPECT_EQ(state.minDistance, 20.0F);

    // It follows its game object every frame and goes quiet when disabled.
    LoadedGameObject("Cave")->GetTransform()->SetPosition(Vector3f(0, 7, 0));
    // The move changes y from 0 to 7, and the new position is expected in the kit after this one
    // frame. Disabling below is checked without another frame, so it must act at once.
    IAudio::Get()->StepFrame();
    EXPECT_EQ(AudioKitGetReverbState(loaded->GetKitReverb()).position.y, 7.0F);
    loaded->SetEnabled(false);
    EXPECT_FALSE(AudioKitGetReverbState(loaded->GetKitReverb()).active);
}

TEST_F(AudioFilterTest, APresetZoneTakesTheTableRow)
{
    auto& zone = AddToNewObject<AudioReverbZone>("Hall");
    EXPECT_EQ(zone.m_ReverbPreset, 1);
    EXPECT_EQ(zone.m_Room, -1000) << "fields copied from the preset at construction";
    AudioKitReverbProperties handed{};
    ASSERT_NE(zone.GetKitReverb(), nullptr);
    zone.GetKitReverb()->GetProperties(&handed);
    // Compares the whole structure, so fields without a check of their own, such as environment
    // and flags, must come from the row as well.
    EXPECT_EQ(std::memcmp(&handed, &ReverbPreset(1), sizeof(handed)), 0);
}

TEST_F(AudioFilterTest, NaNFieldsOfADamagedFileTakeTheDefaultsAndReachTheUnits)
{
    // NaN makes every ordered comparison false, so a plain range check can let it through. It
    // needs handling apart from the clamping of values that are merely too large or small.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Expected
    {
        int index;
        float value;
    };
    struct Case
    {
        const char* name;
        std::function<void(SceneFile&, GameObject&)> add;
        ClassID classId;
        std::vector<Expected> parameters;
    };
    const Case cases[] = {
        {"chorus",
         [nan](SceneFile& scene, GameObject& g) {
             auto& c = scene.AddComponent<AudioChorusFilter>(g);
             c.SetDryMix(nan);
             c.SetWetMix2(nan);
             c.SetDelay(nan);
             c.SetDepth(nan);
         },
         AudioChorusFilter::kClassID, {{0, 0.5F}, {2, 0.5F}, {4, 40.0F}, {6, 0.03F}}},
        {"distortion",
         [nan](SceneFile& scene, GameObject& g) {
             scene.AddComponent<AudioDistortionFilter>(g).SetDistortionLevel(nan);
         },
         AudioDistortionFilter::kClassID, {{0, 0.5F}}},
        {"high-pass",
         [nan](SceneFile& scene, GameObject& g) {
             auto& h = scene.AddComponent<AudioHighPassFilter>(g);
             h.SetCutoffFrequency(nan);
             h.SetHighpassResonanceQ(nan);
         },
         AudioHighPassFilter::kClassID, {{0, 5000.0F}, {1, 1.0F}}},
        {"low-pass",
         [nan](SceneFile& scene, GameObject& g) {
             auto& l = scene.AddComponent<AudioLowPassFilter>(g);
             l.SetCutoffFrequency(nan);
             // Combines two repairs whose order matters: the cutoff must become 5000 before the
             // curve is built from it, giving 1 - 5000 / 22000, about 0.773. Built from the NaN
             // cutoff, the key would be NaN too.
             l.GetLevelCurve() = AnimationCurve();
         },
         AudioLowPassFilter::kClassID, {{0, 5000.0F}}},
        {"reverb",
         [nan](SceneFile& scene, GameObject& g) {
             auto& r = scene.AddComponent<AudioReverbFilter>(g);
             r.m_Room = nan;
             r.m_DecayTime = nan;
             r.m_ReflectionsDelay = nan;
             r.m_LFReference = nan;
         },
         AudioReverbFilter::kClassID, {{1, 0.0F}, {3, 1.0F}, {6, 0.0F}, {13, 250.0F}}},
    };
    SceneFile scene;
    for (const Case& c : cases)
    {
        // The row's name is also the object's name, by which the second loop finds it after
        // loading, so names must be unique within the table.
        GameObject& gameObject = scene.MakeGameObject(c.name, Vector3f(0, 0, 0));
        scene.AddComponent<AudioSource>(gameObject).SetPlayOnAwake(false);
        c.add(scene, gameObject);
    }
    WriteAndLoad(scene);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* loaded = LoadedGameObject(c.name);
        ASSERT_NE(loaded, nullptr);
        auto* filter = static_cast<AudioFilter*>(loaded->FindComponent(c.classId));
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(filter->PeekDSP(), nullptr);
        for (const Expected& e : c.parameters)
            EXPECT_FLOAT_EQ(Parameter(*filter, e.index), e.value) << "parameter " << e.index;
    }
    GameObject* lowPassObject = LoadedGameObject("low-pass");
    auto* lowPass = static_cast<AudioLowPassFilter*>(lowPassObject->FindComponent(AudioLowPassFilter::kClassID));
    EXPECT_EQ(lowPass->GetCutoffFrequency(), 5000.0F) << "the field itself, as it would be written again";
    ASSERT_EQ(lowPass->GetLevelCurve().KeyCount(), 1);
    EXPECT_FLOAT_EQ(lowPass->GetLevelCurve().GetKey(0).value, 1.0F - 5000.0F / 22000.0F);
}

// Loading must repair distances and reverb values separately, field by field, so that one NaN
// doesn't cost the zone its good values or its reverb.
TEST_F(AudioFilterTest, AZoneWithNaNDistancesOrValuesFromADamagedFileStillReachesTheKit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SceneFile scene;
    struct Case
    {
        const char* name;
        float minDistance;
        float maxDistance;
        float expectedMin;
        float expectedMax;
    };
    // The last row shows the defaults, 10 and 15. In the middle row the maximum first falls back
    // to 15, which is below the minimum of 20, and so ends at 20: the default has to be filled in
    // before the two are compared.
    const Case cases[] = {
        {"no minimum", nan, 30.0F, 10.0F, 30.0F},
        {"no maximum", 20.0F, nan, 20.0F, 20.0F},
        {"neither", nan, nan, 10.0F, 15.0F},
    };
    for (const Case& c : cases)
    {
        auto& zone = scene.AddComponent<AudioReverbZone>(scene.MakeGameObject(c.name, Vector3f(1, 2, 3)));
        zone.m_ReverbPreset = 27;
        zone.m_MinDistance = c.minDistance;
        zone.m_MaxDistance = c.maxDistance;
        // A good value among damaged ones, which must survive the repair. The two NaN fields below
        // take their values from preset 1, a decay time of 1.49 and a density of 100, although the
        // zone's preset is 27.
        zone.m_Room = -1234;
        zone.m_DecayTime = nan;
        zone.m_Density = nan;
    }
    WriteAndLoad(scene);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* loadedObject = LoadedGameObject(c.name);
        ASSERT_NE(loadedObject, nullptr);
        auto* loaded = static_cast<AudioReverbZone*>(loadedObject->FindComponent(AudioReverbZone::kClassID));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_MinDistance, c.expectedMin);
        EXPECT_EQ(loaded->m_MaxDistance, c.expectedMax);
        ASSERT_NE(loaded->GetKitReverb(), nullptr);
        // The kit must hold the same repaired distances as the component. The position is expected
        // without stepping a frame, so loading itself has to place the reverb.
        const AudioKitReverbState state = AudioKitGetReverbState(loaded->GetKitReverb());
        EXPECT_EQ(state.position.y, 2.0F) << "placed";
        EXPECT_EQ(state.minDistance, c.expectedMin);
        EXPECT_EQ(state.maxDistance, c.expectedMax);
        AudioKitReverbProperties handed{};
        ASSERT_EQ(loaded->GetKitReverb()->GetProperties(&handed), kAudioKitOk);
        EXPECT_EQ(handed.room, -1234) << "its own values reached the kit";
        EXPECT_FLOAT_EQ(handed.decayTime, ReverbPreset(1).decayTime);
        EXPECT_FLOAT_EQ(handed.density, ReverbPreset(1).density);
    }
}
