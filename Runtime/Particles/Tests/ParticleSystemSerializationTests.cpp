// A particle system as the player gets it: written into a data file by its
// own write transfer and loaded back through the PersistentManager.
#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/CurveModules.h"
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModules.h"
#include "Runtime/Particles/Tests/ModuleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleEngineFixture.h"

namespace
{
using particle_test::ParticleEngineFixture;
using ParticleSystemFileTest = ParticleEngineFixture;

// Test inputs that are no finite number. The tests store such values straight into the fields of a
// live system, RoundTrip writes that system out and loads it as a second object, and the
// assertions look at the loaded one. What is tested is therefore what survives the file, not what
// a setter would have accepted.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinityInFile = std::numeric_limits<float>::infinity();

// The sixteen module nodes in the order the type tree must list them. EnabledFlags follows the
// same order, so a module added or moved has to change in both places.
const char* const kModuleNodes[] = {"InitialModule", "ShapeModule", "EmissionModule", "SizeModule", "RotationModule", "ColorModule",
                                    "UVModule", "VelocityModule", "ForceModule", "ExternalForcesModule", "ClampVelocityModule",
                                    "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule", "CollisionModule", "SubModule"};

// Entry i of the result belongs to kModuleNodes[i]: 0 is InitialModule, 14 is CollisionModule, 15
// is SubModule. A plain list literal compared with it can then be read off against the names.
std::vector<bool> EnabledFlags(ParticleSystem& system)
{
    return {system.GetInitialModule().GetEnabled(),       system.GetShapeModule().GetEnabled(),
            system.GetEmissionModule().GetEnabled(),      system.GetSizeModule().GetEnabled(),
            system.GetRotationModule().GetEnabled(),      system.GetColorModule().GetEnabled(),
            system.GetUVModule().GetEnabled(),            system.GetVelocityModule().GetEnabled(),
            system.GetForceModule().GetEnabled(),         system.GetExternalForcesModule().GetEnabled(),
            system.GetClampVelocityModule().GetEnabled(), system.GetSizeBySpeedModule().GetEnabled(),
            system.GetRotationBySpeedModule().GetEnabled(), system.GetColorBySpeedModule().GetEnabled(),
            system.GetCollisionModule().GetEnabled(),     system.GetSubModule().GetEnabled()};
}

// Checks the defaults in two ways. Comparing the written bytes covers whatever the transfer
// writes, but it would still pass if a default changed, because both systems would change
// together. The literal values below catch that case.
TEST_F(ParticleSystemFileTest, AFreshSystemReadsBackWithEveryDefaultAndEnabledFlag)
{
    ParticleSystem* fresh = Create<ParticleSystem>();
    // Taken before the round trip, so the bytes describe the system as it was created.
    const std::vector<uint8_t> body = WriteObjectBody(*fresh);
    ParticleSystem* loaded = RoundTrip(*fresh);
    ASSERT_NE(loaded, nullptr);
    // Were the same object handed back, the byte comparison below would compare the system with
    // itself and prove nothing.
    ASSERT_NE(loaded, fresh);
    // Writing the loaded system again also shows that the limits applied on read leave every
    // written default as it was. A default outside its own limits would come back changed and the
    // bytes would differ.
    EXPECT_EQ(WriteObjectBody(*loaded), body);

    const ParticleSystemSettings& settings = loaded->GetSettings();
    EXPECT_EQ(settings.lengthInSec, 5.0F);
    EXPECT_EQ(settings.startDelay, 0.0F);
    EXPECT_EQ(settings.speed, 1.0F);
    EXPECT_EQ(settings.randomSeed, 0u);
    EXPECT_TRUE(settings.looping);
    EXPECT_FALSE(settings.prewarm);
    EXPECT_TRUE(settings.playOnAwake);
    EXPECT_TRUE(settings.moveWithTransform);
    // InitialModule, ShapeModule and EmissionModule start on, the other thirteen off. The extra
    // parentheses around the vector are needed because the preprocessor does not treat braces as
    // grouping and would split the macro argument at the commas.
    EXPECT_EQ(EnabledFlags(*loaded), (std::vector<bool>{true, true, true, false, false, false, false, false, false, false, false,
                                                         false, false, false, false, false}));

    const InitialModule& initial = loaded->GetInitialModule();
    EXPECT_EQ(initial.startLifetime.scalar, 1.0F);
    EXPECT_EQ(initial.startSpeed.minMaxState, MinMaxCurve::kScalar);
    EXPECT_EQ(initial.startColor.maxColor, PackedColorRGBA(255, 255, 255, 255));
    EXPECT_EQ(initial.maxNumParticles, 1000);
    EXPECT_EQ(initial.gravityModifier, 0.0F);
    const ShapeModule& shape = loaded->GetShapeModule();
    EXPECT_EQ(shape.type, ShapeModule::kCone);
    EXPECT_EQ(shape.radius, 1.0F);
    EXPECT_EQ(shape.angle, 25.0F);
    EXPECT_EQ(shape.length, 5.0F);
    EXPECT_EQ(shape.boxZ, 1.0F);
    EXPECT_FALSE(shape.randomDirection);
    const EmissionModule& emission = loaded->GetEmissionModule();
    EXPECT_EQ(emission.type, EmissionModule::kTime);
    EXPECT_EQ(emission.rate.scalar, 1.0F);
    // The fourth burst slot holds 30 although burstCount is 0: slots not in use keep their default
    // too.
    EXPECT_EQ(emission.burstCounts[3], 30);
    EXPECT_EQ(emission.burstCount, 0);
    EXPECT_EQ(loaded->GetUVModule().tilesX, 1);
    EXPECT_TRUE(loaded->GetUVModule().randomRow);
    EXPECT_EQ(loaded->GetClampVelocityModule().dampen, 1.0F);
    EXPECT_EQ(loaded->GetCollisionModule().bounce, 1.0F);
    EXPECT_EQ(loaded->GetCollisionModule().particleRadius, 0.01F);
    EXPECT_EQ(loaded->GetCollisionModule().collidesWith.m_Bits, 0xFFFFFFFFu);
    EXPECT_EQ(loaded->GetCollisionModule().voxelSize, 0.5F);
    EXPECT_EQ(loaded->GetExternalForcesModule().multiplier, 1.0F);
    EXPECT_EQ(loaded->GetSizeBySpeedModule().range.x, 0.0F);
    EXPECT_EQ(loaded->GetRotationBySpeedModule().range.y, 1.0F);
    // A fresh system qualifies; the last test shows that an enabled SubModule takes this away.
    EXPECT_TRUE(loaded->GetSupportsProcedural());
}

// Pins the layout that the write transfer declares: names, order, types, alignment flags and
// versions. Writing and reading share the same code, so a reordered field could still round trip
// with correct values; only a look at the tree itself shows the change.
TEST_F(ParticleSystemFileTest, ModulesAreNodesInTheirFixedOrderAfterUnalignedSettings)
{
    ParticleSystem* system = Create<ParticleSystem>();
    const TypeTree tree = BuildObjectTree(*system, 0);
    EXPECT_STREQ(tree.m_Type.c_str(), "ParticleSystem");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // Nine nodes come ahead of the modules, m_GameObject first. With the sixteen module names
    // appended, 25 children are expected.
    std::vector<std::string> expected = {"m_GameObject", "lengthInSec", "startDelay", "speed", "randomSeed", "looping", "prewarm",
                                         "playOnAwake", "moveWithTransform"};
    expected.insert(expected.end(), std::begin(kModuleNodes), std::end(kModuleNodes));
    // Comparing the whole lists makes a missing, extra or swapped child fail, not only a wrong
    // name.
    EXPECT_EQ(names, expected);
    for (const TypeTree& child : tree.m_Children)
    {
        const std::string name = child.m_Name.c_str();
        if (name == "randomSeed")
        {
            EXPECT_STREQ(child.m_Type.c_str(), "unsigned int");
        }
        // The first and the last of the four settings bools. Neither may ask for padding after
        // itself, in contrast to the enabled flag of a module below.
        if (name == "looping" || name == "moveWithTransform")
        {
            EXPECT_EQ(child.m_MetaFlag & kAlignBytesFlag, 0u) << name;
        }
        // None of the settings names contains "Module", so this picks out exactly the module
        // nodes. Each of them uses its type name as its field name.
        if (name.find("Module") != std::string::npos)
        {
            EXPECT_EQ(std::string(child.m_Type.c_str()), name);
            // Has to stop the test: front() here and back() further down are undefined on an empty
            // child list.
            ASSERT_FALSE(child.m_Children.empty()) << name;
            EXPECT_STREQ(child.m_Children.front().m_Name.c_str(), "enabled") << name;
            // The flag is one byte, and the alignment asked for after it puts the module's next
            // field on an aligned offset. Dropping it would shift the data that follows in every
            // module.
            EXPECT_NE(child.m_Children.front().m_MetaFlag & kAlignBytesFlag, 0u) << name;
            // ShapeModule is the one module at version 2. Raising any module's version must be
            // matched here.
            EXPECT_EQ(child.m_Version, name == "ShapeModule" ? 2 : 1) << name;
        }
        if (name == "SizeBySpeedModule")
        {
            // The range is the last field written by SizeBySpeedModule, after its curve.
            const TypeTree& range = child.m_Children.back();
            EXPECT_STREQ(range.m_Name.c_str(), "range");
            EXPECT_STREQ(range.m_Type.c_str(), "Vector2f");
            EXPECT_NE(range.m_MetaFlag & 0x200000u, 0u);
        }
    }
    ExpectObjectRoundTrip(*system, *Create<ParticleSystem>());
}

// Each case spoils one setting, or a few of one module, and states what the loaded system must
// hold instead. Values below a limit rise to it (lengthInSec 0 becomes 0.1) and values above fall
// to it (angle 120 becomes 90). NaN has to end at the lower bound, so startLifetime NaN reads as
// 0.05. Comparisons with NaN are false, so the order of the comparisons in a clamp decides whether
// NaN is caught or passes through.
TEST_F(ParticleSystemFileTest, OutOfRangeValuesInAFileAreClampedOnRead)
{
    const struct
    {
        const char* what;
        std::function<void(ParticleSystem&)> store;
        std::function<void(ParticleSystem&)> check;
    } cases[] = {
        {"lengthInSec 0", [](ParticleSystem& s) { s.GetSettings().lengthInSec = 0; },
         [](ParticleSystem& s) { EXPECT_FLOAT_EQ(s.GetSettings().lengthInSec, 0.1F); }},
        {"speed -2", [](ParticleSystem& s) { s.GetSettings().speed = -2; }, [](ParticleSystem& s) { EXPECT_EQ(s.GetSettings().speed, 0.0F); }},
        {"startDelay -1", [](ParticleSystem& s) { s.GetSettings().startDelay = -1; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetSettings().startDelay, 0.0F); }},
        {"startLifetime 0.01", [](ParticleSystem& s) { s.GetInitialModule().startLifetime.scalar = 0.01F; },
         [](ParticleSystem& s) { EXPECT_FLOAT_EQ(s.GetInitialModule().startLifetime.scalar, 0.05F); }},
        {"startSize -3", [](ParticleSystem& s) { s.GetInitialModule().startSize.scalar = -3; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetInitialModule().startSize.scalar, 0.0F); }},
        {"startLifetime NaN", [](ParticleSystem& s) { s.GetInitialModule().startLifetime.scalar = kNaN; },
         [](ParticleSystem& s) { EXPECT_FLOAT_EQ(s.GetInitialModule().startLifetime.scalar, 0.05F); }},
        {"startSize NaN", [](ParticleSystem& s) { s.GetInitialModule().startSize.scalar = kNaN; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetInitialModule().startSize.scalar, 0.0F); }},
        {"maxNumParticles -5", [](ParticleSystem& s) { s.GetInitialModule().maxNumParticles = -5; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetInitialModule().maxNumParticles, 0); }},
        {"angle 120", [](ParticleSystem& s) { s.GetShapeModule().angle = 120; }, [](ParticleSystem& s) { EXPECT_EQ(s.GetShapeModule().angle, 90.0F); }},
        {"type 12", [](ParticleSystem& s) { s.GetShapeModule().type = 12; }, [](ParticleSystem& s) { EXPECT_EQ(s.GetShapeModule().type, 9); }},
        {"radius 0", [](ParticleSystem& s) { s.GetShapeModule().radius = 0; },
         [](ParticleSystem& s) { EXPECT_FLOAT_EQ(s.GetShapeModule().radius, 0.01F); }},
        {"placementMode 7", [](ParticleSystem& s) { s.GetShapeModule().placementMode = 7; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetShapeModule().placementMode, 2); }},
        {"rate -1", [](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = -1; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetEmissionModule().rate.scalar, 0.0F); }},
        {"rate NaN", [](ParticleSystem& s) { s.GetEmissionModule().rate.scalar = kNaN; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetEmissionModule().rate.scalar, 0.0F); }},
        {"m_BurstCount 9", [](ParticleSystem& s) { s.GetEmissionModule().burstCount = 9; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetEmissionModule().burstCount, 4); }},
        {"SizeBySpeed range (5, 2)", [](ParticleSystem& s) { s.GetSizeBySpeedModule().range = {5, 2}; },
         [](ParticleSystem& s) {
             // The size and color ranges keep their end and pull the start to 0.001 below it: (5,
             // 2) becomes (1.999, 2).
             EXPECT_FLOAT_EQ(s.GetSizeBySpeedModule().range.x, 1.999F);
             EXPECT_EQ(s.GetSizeBySpeedModule().range.y, 2.0F);
         }},
        {"ColorBySpeed range (5, 2)", [](ParticleSystem& s) { s.GetColorBySpeedModule().range = {5, 2}; },
         [](ParticleSystem& s) { EXPECT_FLOAT_EQ(s.GetColorBySpeedModule().range.x, 1.999F); }},
        {"RotationBySpeed range (5, 2)", [](ParticleSystem& s) { s.GetRotationBySpeedModule().range = {5, 2}; },
         [](ParticleSystem& s) {
             // The rotation range is mended from the other side. It keeps its start and pushes the
             // end to 0.001 above it, so (5, 2) becomes (5, 5.001).
             EXPECT_EQ(s.GetRotationBySpeedModule().range.x, 5.0F);
             EXPECT_FLOAT_EQ(s.GetRotationBySpeedModule().range.y, 5.001F);
         }},
        {"ClampVelocity dampen 1.5", [](ParticleSystem& s) { s.GetClampVelocityModule().dampen = 1.5F; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetClampVelocityModule().dampen, 1.0F); }},
        {"ClampVelocity magnitude -2", [](ParticleSystem& s) { s.GetClampVelocityModule().magnitude.scalar = -2; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetClampVelocityModule().magnitude.scalar, 0.0F); }},
        {"UV tiles, cycles and row",
         [](ParticleSystem& s) {
             UVModule& uv = s.GetUVModule();
             uv.tilesX = 0;
             uv.tilesY = 3;
             uv.cycles = 2.7F;
             // The limit for the row depends on tilesY, which is why both are set in one case.
             // With 3 rows the highest index is 2, so 9 reads back as 2.
             uv.rowIndex = 9;
             uv.animationType = 5;
             uv.frameOverTime.scalar = 4;
         },
         [](ParticleSystem& s) {
             const UVModule& uv = s.GetUVModule();
             EXPECT_EQ(uv.tilesX, 1);
             EXPECT_EQ(uv.tilesY, 3);
             // Cycles are cut to a whole number, not rounded: 2.7 gives 2, not 3.
             EXPECT_EQ(uv.cycles, 2.0F);
             EXPECT_EQ(uv.rowIndex, 2);
             EXPECT_EQ(uv.animationType, 1);
             // The frame curve is a fraction of the animation, so its scalar is held to at most 1.
             EXPECT_EQ(uv.frameOverTime.scalar, 1.0F);
         }},
        {"UV frameOverTime NaN", [](ParticleSystem& s) { s.GetUVModule().frameOverTime.scalar = kNaN; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetUVModule().frameOverTime.scalar, 0.0F); }},
        {"collision ranges",
         [](ParticleSystem& s) {
             CollisionModule& collision = s.GetCollisionModule();
             collision.dampen = -1;
             collision.bounce = 3;
             collision.energyLossOnCollision = 2;
             collision.particleRadius = 0;
         },
         [](ParticleSystem& s) {
             const CollisionModule& collision = s.GetCollisionModule();
             EXPECT_EQ(collision.dampen, 0.0F);
             // Bounce may go above 1; its upper limit is 2, whereas the energy loss stops at 1.
             EXPECT_EQ(collision.bounce, 2.0F);
             EXPECT_EQ(collision.energyLossOnCollision, 1.0F);
             EXPECT_FLOAT_EQ(collision.particleRadius, 0.01F);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new source for every case keeps one spoiled value from leaking into the next.
        ParticleSystem* source = Create<ParticleSystem>();
        c.store(*source);
        ParticleSystem* loaded = RoundTrip(*source);
        // A failed ASSERT leaves the whole test function, so the cases after it do not run. That
        // is accepted here because the check would otherwise dereference null.
        ASSERT_NE(loaded, nullptr);
        c.check(*loaded);
    }
}

// Infinity is treated as no usable size, not as a very large one: radius +inf reads as 0.01, the
// lower bound, while 1e30 is finite and comes back unchanged. The angle is the exception, as it
// has an upper limit as well, and +inf ends there at 90.
TEST_F(ParticleSystemFileTest, ShapeSizesThatAreNoFiniteNumberReadBackAsTheirLowerBound)
{
    const float inf = kInfinityInFile;
    const struct
    {
        const char* what;
        // A pointer to member lets one loop store into and read back whichever float the case
        // names.
        float ShapeModule::*field;
        float stored, expected;
    } cases[] = {
        {"radius +inf", &ShapeModule::radius, inf, 0.01F},     {"radius -inf", &ShapeModule::radius, -inf, 0.01F},
        {"radius NaN", &ShapeModule::radius, kNaN, 0.01F},     {"radius 1e30", &ShapeModule::radius, 1e30F, 1e30F},
        {"length +inf", &ShapeModule::length, inf, 0.0F},      {"length 7", &ShapeModule::length, 7.0F, 7.0F},
        {"boxX +inf", &ShapeModule::boxX, inf, 0.0F},          {"boxY +inf", &ShapeModule::boxY, inf, 0.0F},
        {"boxZ +inf", &ShapeModule::boxZ, inf, 0.0F},          {"boxZ 2.5", &ShapeModule::boxZ, 2.5F, 2.5F},
        {"angle +inf", &ShapeModule::angle, inf, 90.0F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* source = Create<ParticleSystem>();
        // The call and the member access bind tighter than .*, so this reads as
        // (source->GetShapeModule()).*(c.field).
        source->GetShapeModule().*c.field = c.stored;
        ParticleSystem* loaded = RoundTrip(*source);
        ASSERT_NE(loaded, nullptr);
        // Exact comparison is intended: a stored finite value must return unchanged, and a
        // replaced one must equal the bound itself.
        EXPECT_EQ(loaded->GetShapeModule().*c.field, c.expected);
    }
}

// Start values every particle takes: one that is no number (or infinite)
// would make every particle of the system NaN, and the effect vanish unseen.
TEST_F(ParticleSystemFileTest, StartValuesThatAreNoFiniteNumberReadBackAsZeroWithAnErrorNamingTheField)
{
    const float inf = kInfinityInFile;
    const struct
    {
        const char* what;
        std::function<void(ParticleSystem&, float)> store;
        // The curves are read through Evaluate and not through their scalar. A loader that mended
        // only the scalar, and left a value prepared for faster evaluation from the bad one, would
        // then still fail.
        std::function<float(ParticleSystem&)> read;
        float stored;
        // The field name expected in the error, or nullptr when the value must be kept and nothing
        // reported.
        const char* reported;
    } cases[] = {
        {"startSpeed NaN", [](ParticleSystem& s, float v) { s.GetInitialModule().startSpeed.scalar = v; },
         [](ParticleSystem& s) { return s.GetInitialModule().startSpeed.Evaluate(0.5F, 0.5F); }, kNaN, "startSpeed"},
        {"startSpeed -inf", [](ParticleSystem& s, float v) { s.GetInitialModule().startSpeed.scalar = v; },
         [](ParticleSystem& s) { return s.GetInitialModule().startSpeed.Evaluate(0.5F, 0.5F); }, -inf, "startSpeed"},
        {"startSize +inf", [](ParticleSystem& s, float v) { s.GetInitialModule().startSize.scalar = v; },
         [](ParticleSystem& s) { return s.GetInitialModule().startSize.Evaluate(0.5F, 0.5F); }, inf, "startSize"},
        {"startRotation NaN in a curve state",
         [](ParticleSystem& s, float v) {
             // The curve is set up first, so that SetLine cannot replace the NaN stored after it.
             // The line from 1 to 3 would give 2 at its middle; with the scalar taken as 0 the
             // result has to be 0.
             particle_test::SetLine(s.GetInitialModule().startRotation, 1.0F, 3.0F);
             s.GetInitialModule().startRotation.scalar = v;
         },
         [](ParticleSystem& s) { return s.GetInitialModule().startRotation.Evaluate(0.5F, 0.5F); }, kNaN, "startRotation"},
        {"gravityModifier +inf", [](ParticleSystem& s, float v) { s.GetInitialModule().gravityModifier = v; },
         [](ParticleSystem& s) { return s.GetInitialModule().gravityModifier; }, inf, "gravityModifier"},
        {"inheritVelocity NaN", [](ParticleSystem& s, float v) { s.GetInitialModule().inheritVelocity = v; },
         [](ParticleSystem& s) { return s.GetInitialModule().inheritVelocity; }, kNaN, "inheritVelocity"},
        // Finite values are the file's, however large, and nothing is reported.
        {"startSpeed 1e30", [](ParticleSystem& s, float v) { s.GetInitialModule().startSpeed.scalar = v; },
         [](ParticleSystem& s) { return s.GetInitialModule().startSpeed.Evaluate(0.5F, 0.5F); }, 1e30F, nullptr},
        {"inheritVelocity -2", [](ParticleSystem& s, float v) { s.GetInitialModule().inheritVelocity = v; },
         [](ParticleSystem& s) { return s.GetInitialModule().inheritVelocity; }, -2.0F, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* source = Create<ParticleSystem>();
        c.store(*source, c.stored);
        // Starts after the store and before the round trip, so the entries collected are those of
        // writing and loading this one case.
        TestSupport::LogCapture log;
        ParticleSystem* loaded = RoundTrip(*source);
        ASSERT_NE(loaded, nullptr);
        std::vector<TestSupport::LoggedEntry> errors;
        for (const TestSupport::LoggedEntry& entry : log.Entries())
        {
            if (entry.mode == kLogModeError)
                errors.push_back(entry);
        }
        // For finite values the test asks for the opposite: the stored number returns exactly and
        // no error appears.
        if (c.reported == nullptr)
        {
            EXPECT_EQ(c.read(*loaded), c.stored);
            EXPECT_TRUE(errors.empty());
            continue;
        }
        EXPECT_EQ(c.read(*loaded), 0.0F) << "taken as 0, in the quick form too";
        // One bad field gives one error, not one per use. The loop below visits what was logged
        // instead of taking errors[0], so an empty list fails this count without an access out of
        // bounds.
        EXPECT_EQ(errors.size(), 1u);
        for (const TestSupport::LoggedEntry& error : errors)
        {
            EXPECT_EQ(error.message, std::string("ParticleSystem: ") + c.reported + " is not a finite number; it is taken as 0");
            // The error must carry the ID of the loaded object, not of the source, so that it
            // leads to the system which now holds the 0.
            EXPECT_EQ(error.instanceId, loaded->GetInstanceID());
        }
    }
}

// The speed modules read from a file and applied to one particle of the
// given speed: curves from 2 to 4 (size) and 1 to 3 (spin) over the range.
TEST_F(ParticleSystemFileTest, ASpeedRangeTooNarrowForItsFloatsMapsSpeedsBelowItToTheStartAndAboveItToTheEnd)
{
    // Opening an empty range by 0.001 fails for large floats. From 32768 up, neighbouring floats
    // are 1/256, about 0.0039, apart, so 40000 + 0.001 rounds back to 40000 and the width stays 0.
    // Dividing by that width would give infinity or NaN, so such a range has to act as a step:
    // speeds below it map to 0, speeds above it to 1.
    const struct
    {
        const char* what;
        Vector2f range;
        // The mapped value is the place in the range, from 0 to 1. For the ordinary range it is
        // (0.75 - 0.5) / (1 - 0.5) = 0.5, which gives size 3 and spin 2.
        float speed, mapped;
    } cases[] = {
        {"equal huge ends, at rest", {1e30F, 1e30F}, 0.0F, 0.0F},
        {"equal huge ends, below", {1e30F, 1e30F}, 1e19F, 0.0F},
        {"equal huge ends, above", {1e30F, 1e30F}, 3e30F, 1.0F},
        {"equal ends past 32768, below", {40000.0F, 40000.0F}, 30000.0F, 0.0F},
        {"equal ends past 32768, above", {40000.0F, 40000.0F}, 50000.0F, 1.0F},
        {"a start that is no number", {kNaN, 1.0F}, 0.5F, 0.0F},
        {"infinite ends", {-kInfinityInFile, kInfinityInFile}, 0.5F, 0.0F},
        {"an ordinary range", {0.5F, 1.0F}, 0.75F, 0.5F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* source = Create<ParticleSystem>();
        SizeBySpeedModule& size = source->GetSizeBySpeedModule();
        size.SetEnabled(true);
        size.range = c.range;
        particle_test::SetLine(size.curve, 2.0F, 4.0F);
        RotationBySpeedModule& spin = source->GetRotationBySpeedModule();
        spin.SetEnabled(true);
        // Both modules get the same range. They mend an inverted one from opposite ends, yet must
        // agree on where a speed falls.
        spin.range = c.range;
        particle_test::SetLine(spin.curve, 1.0F, 3.0F);
        ParticleSystem* loaded = RoundTrip(*source);
        ASSERT_NE(loaded, nullptr);

        ParticleArrays store;
        ASSERT_TRUE(store.Resize(1));
        // Has to come before angularVelocity[0] is touched below.
        store.EnsureAngularVelocity();
        store.velocity[0] = Vector3f(c.speed, 0, 0);
        // With no animated part, the speed of the particle is exactly c.speed along x.
        store.animatedVelocity[0] = Vector3f(0, 0, 0);
        // Starting from 0 leaves only what the module contributes in the result.
        store.angularVelocity[0] = 0.0F;
        store.randomSeed[0] = 7;
        // Starting from 1 makes the result the curve value itself, even if the module multiplies
        // the size it is given.
        float drawnSize = 1.0F;
        loaded->GetSizeBySpeedModule().Update(store, &drawnSize, 0, 1);
        // The line from 2 to 4 evaluated at the mapped place: 2 at the start, 4 at the end. The
        // spin below runs from 1 to 3 in the same way.
        EXPECT_NEAR(drawnSize, 2.0F + 2.0F * c.mapped, 1e-5F);
        loaded->GetRotationBySpeedModule().Update(store, 0, 1);
        EXPECT_NEAR(store.angularVelocity[0], 1.0F + 2.0F * c.mapped, 1e-5F);
    }
}

// Changes settings away from their defaults, so a value that is not carried by the file shows up
// as a default after loading. The initial module is the exception: it is switched off here and
// still has to come back on.
TEST_F(ParticleSystemFileTest, TheInitialModuleIsAlwaysWrittenEnabledAndModuleSettingsSurvive)
{
    ParticleSystem* source = Create<ParticleSystem>();
    source->GetInitialModule().SetEnabled(false);
    // Emission is on by default, and the color and sub modules are off. Flipping flags in both
    // directions shows that they come from the file.
    source->GetEmissionModule().SetEnabled(false);
    source->GetColorModule().SetEnabled(true);
    source->GetSubModule().SetEnabled(true);
    source->GetColorModule().gradient.minMaxState = MinMaxGradient::kTwoColors;
    source->GetColorModule().gradient.minColor = PackedColorRGBA(1, 2, 3, 4);
    // The velocity module stays disabled, as do the clamp and collision modules below. Their
    // settings must be written all the same, or turning a module on later would start from
    // defaults.
    source->GetVelocityModule().z.minMaxState = MinMaxCurve::kTwoScalars;
    source->GetClampVelocityModule().separateAxis = true;
    // Bits 4 and 5 only, far from the default of all 32 bits set.
    source->GetCollisionModule().collidesWith.m_Bits = 0x30;
    source->GetCollisionModule().collisionMessages = true;
    source->GetShapeModule().randomDirection = true;
    ParticleSystem* loaded = RoundTrip(*source);
    ASSERT_NE(loaded, nullptr);
    // Switched off in the source, on after loading: the file cannot hold a disabled initial
    // module.
    EXPECT_TRUE(loaded->GetInitialModule().GetEnabled());
    EXPECT_FALSE(loaded->GetEmissionModule().GetEnabled());
    EXPECT_TRUE(loaded->GetColorModule().GetEnabled());
    EXPECT_TRUE(loaded->GetSubModule().GetEnabled());
    EXPECT_EQ(loaded->GetColorModule().gradient.minColor, PackedColorRGBA(1, 2, 3, 4));
    EXPECT_EQ(loaded->GetColorModule().gradient.minMaxState, MinMaxGradient::kTwoColors);
    EXPECT_EQ(loaded->GetVelocityModule().z.minMaxState, MinMaxCurve::kTwoScalars);
    EXPECT_TRUE(loaded->GetClampVelocityModule().separateAxis);
    // Left alone in the source. It would turn true if the neighbouring separateAxis were read into
    // the wrong bool.
    EXPECT_FALSE(loaded->GetClampVelocityModule().inWorldSpace);
    EXPECT_EQ(loaded->GetCollisionModule().collidesWith.m_Bits, 0x30u);
    EXPECT_TRUE(loaded->GetCollisionModule().collisionMessages);
    EXPECT_TRUE(loaded->GetShapeModule().randomDirection);
    // A sub-emitter keeps the system on the ordinary path.
    EXPECT_FALSE(loaded->GetSupportsProcedural());
}

} // namespace
