// Engine services as scripts reach them: time, random numbers, preferences,
// layers, the device model, script logging, gizmos and the unhandled-
// exception handler, each through its script class and its bound native body.
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScriptRuntime/ScriptAppDomain.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/ScriptCall.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/SystemInfo.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/UnhandledExceptionHandler.h"

namespace EngineServiceScriptTests
{
namespace
{
using namespace SceneTest;

// The generator as its formulas define it, kept apart from the engine's.
struct ReferenceRandom
{
    uint32_t x, y, z, w;
    explicit ReferenceRandom(uint32_t seed)
    {
        // Each state word is made from the one before, modulo 2^32. The added 1 matters for seed
        // 0: without it all four words would be zero, and an xorshift generator never leaves that
        // state.
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    uint32_t Step()
    {
        // Here t must be taken from the old x, and z must receive the old w before w changes, so
        // the order of these lines is part of the formula. From seed 0, t is 0 and the first step
        // gives 1900727103 ^ 3625 = 1900725526.
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    // The low 23 bits give 0 to 8388607, and the largest of them times this factor rounds to
    // exactly 1.0 in float. The fraction therefore covers both 0 and 1, unlike the usual half-open
    // range.
    float Fraction() { return static_cast<float>(Step() & 0x7FFFFFu) * 1.1920930e-07F; }
    float Range(float min, float max)
    {
        // A larger fraction lies nearer to min: for 0 to 10, f = 0.25 gives 7.5. The tests compare
        // floats exactly, so rewriting this as min + f * (max - min) would break them by rounding
        // and by direction.
        const float f = Fraction();
        return f * min + (1.0F - f) * max;
    }
};

// The seed whose first step gives `wanted` in the low 23 bits (found by search).
int32_t SeedWhoseFirstFractionBitsAre(uint32_t wanted)
{
    // Each seed gets a generator of its own and only its first step is looked at. There are
    // 8388608 possible values, so evenly spread results would hit each about six times within the
    // limit. A seed found here also fits into int32_t, which set_seed is given.
    for (uint32_t seed = 0; seed < 50000000u; ++seed)
        if ((ReferenceRandom(seed).Step() & 0x7FFFFFu) == wanted)
            return static_cast<int32_t>(seed);
    return -1;
}

class EngineServiceScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the time manager can only be created and put into
        // its slot once the engine is running.
        Fixture::SetUp();
        // Each test gets its own time manager, so a time scale or clock position set by one test
        // does not reach the next.
        m_Time = static_cast<TimeManager*>(CreateObjectOfClass(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Time, nullptr);
        SetManagerInContext(kTimeManagerSlot, m_Time);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is deleted, so that nothing can reach a deleted
        // manager through it, and the base tears the engine down last, while the object system is
        // no longer needed here.
        SetManagerInContext(kTimeManagerSlot, nullptr);
        DeleteObject(m_Time);
        Fixture::TearDown();
    }
    size_t CountMessage(const std::string& text) const
    {
        size_t count = 0;
        // Only a message equal to the whole text counts; a longer message that merely contains it
        // does not.
        for (const std::string& message : m_Log->Messages())
            count += message == text ? 1 : 0;
        return count;
    }
    // The fixture creates this object in SetUp and deletes it in TearDown; the manager slot only
    // refers to it.
    TimeManager* m_Time = nullptr;
};

TEST_F(EngineServiceScriptTest, EveryServiceCallIsReachedFromScriptCode)
{
    Script([] {
        // Getters without an expectation are here only to show that the call gets through from a
        // script; tests further down check the values.
        E::Time::get_time();
        E::Time::get_timeSinceLevelLoad();
        E::Time::get_deltaTime();
        E::Time::get_unscaledTime();
        E::Time::get_unscaledDeltaTime();
        EXPECT_GT(E::Time::get_fixedDeltaTime(), 0.0F);
        E::Time::set_timeScale(2.0F);
        EXPECT_EQ(E::Time::get_timeScale(), 2.0F);
        E::Time::get_frameCount();
        EXPECT_GE(E::Time::get_realtimeSinceStartup(), 0.0F);

        E::Random::set_seed(7);
        E::Random::Range(0.0F, 1.0F);
        E::Random::RangeInt(0, 10);
        E::Random::get_insideUnitSphere();

        // Deleting first also covers the case that the key does not exist. The later deletes
        // matter because the store is kept on disk, and HasKey at the end shows that a deleted key
        // is really gone.
        E::PlayerPrefs::DeleteKey(S("svc.int"));
        E::PlayerPrefs::StoreInt(S("svc.int"), 4);
        E::PlayerPrefs::StoreFloat(S("svc.float"), 2.5F);
        E::PlayerPrefs::StoreString(S("svc.string"), S("text"));
        EXPECT_EQ(E::PlayerPrefs::GetInt(S("svc.int"), 0), 4);
        EXPECT_EQ(E::PlayerPrefs::GetFloat(S("svc.float"), 0.0F), 2.5F);
        EXPECT_EQ(Durnex::StringToUtf8(E::PlayerPrefs::GetString(S("svc.string"), nullptr)), "text");
        EXPECT_TRUE(E::PlayerPrefs::HasKey(S("svc.int")));
        E::PlayerPrefs::Save();
        E::PlayerPrefs::DeleteKey(S("svc.int"));
        E::PlayerPrefs::DeleteKey(S("svc.float"));
        E::PlayerPrefs::DeleteKey(S("svc.string"));
        EXPECT_FALSE(E::PlayerPrefs::HasKey(S("svc.int")));

        EXPECT_EQ(Durnex::StringToUtf8(E::LayerMask::LayerToName(0)), "Default");
        EXPECT_EQ(E::LayerMask::NameToLayer(S("Default")), 0);
        EXPECT_FALSE(Durnex::StringToUtf8(E::SystemInfo::get_deviceModel()).empty());

        E::Debug::WriteLog(S("a log line"));
        E::Debug::WriteException(Durnex::New<System::Exception>());
        E::Debug::DrawLine(E::Vector3{0, 0, 0}, E::Vector3{1, 1, 1}, E::Color{1, 0, 0, 1}, 0.0F, true);
        E::Gizmos::DrawLine(E::Vector3{0, 0, 0}, E::Vector3{1, 1, 1});
        E::Gizmos::DrawWireCube(E::Vector3{0, 0, 0}, E::Vector3{1, 1, 1});
        E::Gizmos::set_color(E::Color{0, 1, 0, 1});
    });
}

// ---- Random ---------------------------------------------------------------

TEST_F(EngineServiceScriptTest, RandomFollowsTheSeededXorshiftSequence)
{
    // Seed 0: x = 0, y = 1, z = 1812433254, w = 1900727103 (mod 2^32).
    const ReferenceRandom zero(0);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 1812433254u);
    EXPECT_EQ(zero.w, 1900727103u);
    Script([] {
        E::Random::set_seed(0);
        // The reference is seeded like the engine's generator and then takes the same steps, so
        // each comparison checks the value as well as how many steps the engine used.
        ReferenceRandom expected(0);
        // First step from that state.
        EXPECT_EQ(E::Random::Range(0.0F, 1.0F), expected.Range(0.0F, 1.0F));

        E::Random::set_seed(42);
        ReferenceRandom reference(42);
        for (int i = 0; i < 64; ++i)
        {
            // Both sides take one step for the float and one for the integer. An extra or missing
            // step would shift the later values, so 64 rounds also check the step count.
            EXPECT_EQ(E::Random::Range(-3.0F, 11.5F), reference.Range(-3.0F, 11.5F)) << i;
            const uint32_t step = reference.Step();
            // The upper bound is excluded: the width is 1010 - 10 = 1000, so the results run from
            // 10 to 1009.
            EXPECT_EQ(E::Random::RangeInt(10, 1010), static_cast<int32_t>(10u + step % 1000u)) << i;
        }
    });
}

TEST_F(EngineServiceScriptTest, RandomFractionCoversBothEnds)
{
    // The seeds searched for below depend on this: the largest 23-bit value must give exactly 1.0
    // and not the float just under it.
    EXPECT_EQ(static_cast<float>(0x7FFFFF) * 1.1920930e-07F, 1.0F);
    const int32_t seedForOne = SeedWhoseFirstFractionBitsAre(0x7FFFFF);
    const int32_t seedForZero = SeedWhoseFirstFractionBitsAre(0);
    // The search answers -1 when it finds nothing. Going on would use -1 as a seed and report a
    // wrong range where really the search had failed.
    ASSERT_GE(seedForOne, 0);
    ASSERT_GE(seedForZero, 0);
    Script([&] {
        // f = 1 gives min, f = 0 gives max: both ends are reachable.
        E::Random::set_seed(seedForOne);
        EXPECT_EQ(E::Random::Range(0.0F, 10.0F), 0.0F);
        E::Random::set_seed(seedForZero);
        EXPECT_EQ(E::Random::Range(0.0F, 10.0F), 10.0F);
    });
}

TEST_F(EngineServiceScriptTest, RandomIntegerRanges)
{
    Script([] {
        // Equal bounds take no step: the next float is the seed's first.
        E::Random::set_seed(5);
        EXPECT_EQ(E::Random::RangeInt(5, 5), 5);
        ReferenceRandom reference(5);
        EXPECT_EQ(E::Random::Range(0.0F, 1.0F), reference.Range(0.0F, 1.0F));

        E::Random::set_seed(123);
        ReferenceRandom descending(123);
        for (int i = 0; i < 200; ++i)
        {
            // A width of one leaves only the result 0 but still takes a step, unlike equal bounds,
            // so the reference has to step along to stay level for the loop below.
            EXPECT_EQ(E::Random::RangeInt(0, 1), 0);
            descending.Step();
        }
        for (int i = 0; i < 200; ++i)
        {
            // With the bounds reversed the draw counts down from the first one: remainders 0, 1
            // and 2 give 3, 2 and 1. The first bound is still included and the second still
            // excluded.
            const int32_t value = E::Random::RangeInt(3, 0);
            EXPECT_EQ(value, static_cast<int32_t>(3u - descending.Step() % 3u));
            EXPECT_TRUE(value >= 1 && value <= 3) << value;
        }
        // The bounds' difference wraps at 32 bits.
        E::Random::set_seed(9);
        ReferenceRandom wide(9);
        // The subtraction is done unsigned because the signed one would overflow. It gives
        // 4294967295, so the remainder is at most 4294967294, and adding that to INT32_MIN wraps
        // round to INT32_MAX - 1 as the largest result.
        const uint32_t span = static_cast<uint32_t>(INT32_MAX) - static_cast<uint32_t>(INT32_MIN);
        EXPECT_EQ(E::Random::RangeInt(INT32_MIN, INT32_MAX),
                  static_cast<int32_t>(static_cast<uint32_t>(INT32_MIN) + wide.Step() % span));
    });
}

TEST_F(EngineServiceScriptTest, InsideUnitSphereTakesThreeStepsInOrder)
{
    Script([] {
        E::Random::set_seed(42);
        ReferenceRandom reference(42);
        for (int i = 0; i < 32; ++i)
        {
            // The three fractions have to be drawn in this order: height, angle, then distance
            // from the centre. Written as (1 - f) - f, the height is Range(-1, 1) with the same
            // rounding, so exact comparison holds: f = 0 gives 1, f = 0.5 gives 0 and f = 1 gives
            // -1.
            const float f1 = reference.Fraction();
            const float z = (1.0F - f1) - f1;
            const float f2 = reference.Fraction();
            const float angle = (1.0F - f2) * 6.2831855F;
            // This is the radius of the unit sphere's circle at height z, for instance 0.8 at z =
            // 0.6, so the direction built from it has length one.
            const float r = std::sqrt(1.0F - z * z);
            // The cube root spreads the points evenly through the volume: half the radius holds an
            // eighth of it, and a fraction of 0.125 gives just that length of 0.5.
            const float length = std::pow(reference.Fraction(), 0.33333334F);
            const E::Vector3 point = E::Random::get_insideUnitSphere();
            EXPECT_EQ(point.x, r * std::cos(angle) * length) << i;
            EXPECT_EQ(point.y, r * std::sin(angle) * length) << i;
            EXPECT_EQ(point.z, z * length) << i;
            // The small allowance is for rounding, since a fraction of 1 puts the point on the
            // surface itself.
            EXPECT_LE(point.x * point.x + point.y * point.y + point.z * point.z, 1.0001F);
        }
        // Three steps per point: the next float is the reference's next.
        EXPECT_EQ(E::Random::Range(0.0F, 1.0F), reference.Range(0.0F, 1.0F));
    });
}

// ---- Time -----------------------------------------------------------------

TEST_F(EngineServiceScriptTest, TimeReadsTheRecordInForce)
{
    // The clock is moved ahead before the frame begins, so that the frame has at least one fixed
    // step to make up.
    m_Time->JumpToTime(0.5);
    m_Time->AdvanceFrameTime();
    int fixedSteps = 0;
    // The limit of 100 ends the loop if the steps never catch up, so that the test can't hang.
    while (m_Time->FixedStepDue() && fixedSteps < 100)
    {
        ++fixedSteps;
        // While a fixed step is in force, scripts see its length as deltaTime. After the loop the
        // same getter has to give the frame's own delta again.
        Script([] { EXPECT_EQ(E::Time::get_deltaTime(), E::Time::get_fixedDeltaTime()); });
        EXPECT_EQ(E::Time::get_fixedDeltaTime(), m_Time->GetFixedDeltaTime());
    }
    // If no fixed step had come due, the loop would have checked nothing.
    EXPECT_GE(fixedSteps, 1);
    Script([&] {
        EXPECT_EQ(E::Time::get_deltaTime(), m_Time->GetDynamicTime().deltaTime);
        EXPECT_EQ(E::Time::get_time(), static_cast<float>(m_Time->GetDynamicTime().curTime));
        EXPECT_EQ(E::Time::get_frameCount(), m_Time->GetFrameCount());
        // Read live: it moves within one frame.
        const float before = E::Time::get_realtimeSinceStartup();
        // The wait is much longer than a clock tick, so the strict comparison below is not decided
        // by the clock's resolution.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_GT(E::Time::get_realtimeSinceStartup(), before);
    });
}

TEST_F(EngineServiceScriptTest, TimeScaleOutsideItsRangeIsRefusedAndLogged)
{
    const char* const kRefused = "Time.timeScale is out of range. Needs to be between 0 and 100.";
    // NaN is among the values because it fails every ordered comparison: a check written as "below
    // 0 or above 100" would let it through.
    const float refused[] = {100.5F, std::numeric_limits<float>::quiet_NaN(), -0.5F};
    // The upper limit itself is accepted, and it stays as the known value that each refused change
    // must leave in place.
    Script([] { E::Time::set_timeScale(100.0F); });
    for (float scale : refused)
    {
        // Clearing before each value lets the count below demand exactly one message per refusal.
        m_Log->Clear();
        Script([&] { E::Time::set_timeScale(scale); });
        EXPECT_EQ(CountMessage(kRefused), 1u) << scale;
        Script([] { EXPECT_EQ(E::Time::get_timeScale(), 100.0F); });
    }
    m_Log->Clear();
    // Zero is the other end of the accepted range, so it must be stored without the message.
    Script([] { E::Time::set_timeScale(0.0F); });
    EXPECT_EQ(CountMessage(kRefused), 0u);
}

// ---- Preferences ----------------------------------------------------------

TEST_F(EngineServiceScriptTest, PreferencesKeepTheirKindAndSurviveReopening)
{
    Script([] {
        // The store outlives the process, so the key is removed first in case an earlier run left
        // it behind.
        E::PlayerPrefs::DeleteKey(S("svc.missing"));
        // A missing key with a null default gives an empty text rather than null, while a null key
        // on the next line gives the caller's default.
        EXPECT_EQ(Durnex::StringToUtf8(E::PlayerPrefs::GetString(S("svc.missing"), nullptr)), "");
        EXPECT_EQ(Durnex::StringToUtf8(E::PlayerPrefs::GetString(nullptr, S("fallback"))), "fallback");
        E::PlayerPrefs::StoreFloat(S("svc.kind"), 1.5F);
        // The value is stored as a float. Asking for an integer gives the default 77, not 1 or 2
        // converted from 1.5, and the read after it shows that the stored float is untouched.
        EXPECT_EQ(E::PlayerPrefs::GetInt(S("svc.kind"), 77), 77);
        EXPECT_EQ(E::PlayerPrefs::GetFloat(S("svc.kind"), 0.0F), 1.5F);
        E::PlayerPrefs::StoreInt(S("svc.kept"), 31337);
        E::PlayerPrefs::StoreString(S("svc.kept.text"), S("kept"));
        // Saving has to come before the file is opened again below, because the second object sees
        // only what was written out.
        E::PlayerPrefs::Save();
    });
    // A separate object over the same file shows what reached the disk; asking Standard() again
    // would not prove that.
    UserDefaults reopened(UserDefaults::Standard().ApplicationFile(), "");
    const std::optional<PropertyValue> kept = reopened.ValueForKey("svc.kept");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->kind, PropertyValue::kInteger);
    EXPECT_EQ(kept->integer, 31337);
    ASSERT_TRUE(reopened.ValueForKey("svc.kept.text").has_value());
    Script([] {
        E::PlayerPrefs::DeleteKey(S("svc.kind"));
        E::PlayerPrefs::DeleteKey(S("svc.kept"));
        E::PlayerPrefs::DeleteKey(S("svc.kept.text"));
        E::PlayerPrefs::Save();
    });
}

// Texts come back whole: NULs inside them, and a half of a surrogate pair
// standing alone (read back as U+FFFD, not as an empty text).
TEST_F(EngineServiceScriptTest, PreferenceTextsComeBackWhole)
{
    struct Case
    {
        std::u16string stored;
        std::u16string readBack;
    };
    // The length is given explicitly where a text holds a NUL, because the constructor would
    // otherwise stop there and keep one character. The literals are split before "b" because b is
    // a hexadecimal digit and would be taken into the escape.
    const Case cases[] = {
        {std::u16string(u"x\0y", 3), std::u16string(u"x\0y", 3)},
        {u"a\xD800" u"b", u"a\xFFFD" u"b"},
        {u"\xDC00\xD83D\xDE00\xD800", u"\xFFFD\xD83D\xDE00\xFFFD"},
        {u"caf\x00E9", u"caf\x00E9"},
    };
    auto text = [](const std::u16string& units) {
        return Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
    };
    auto units = [](const Ref<System::String>& string) {
        // The length comes from the string object and not from a search for a terminator, so a
        // text cut short at a NUL would be noticed.
        const auto length = static_cast<size_t>(Durnex::StringLength(string.Get()));
        return std::u16string(Durnex::StringChars(string.Get()), length);
    };
    for (const Case& each : cases)
    {
        m_Log->Clear();
        Script([&] {
            E::PlayerPrefs::StoreString(S("svc.text"), text(each.stored));
            EXPECT_EQ(units(E::PlayerPrefs::GetString(S("svc.text"), nullptr)), each.readBack);
            // A default handed back for an absent key must come out in the same form as a stored
            // text, with lone halves already replaced.
            EXPECT_EQ(units(E::PlayerPrefs::GetString(S("svc.absent"), text(each.stored))), each.readBack);
        });
        // The replacement is silent: neither storing nor reading such a text may write to the log.
        EXPECT_TRUE(m_Log->Messages().empty()) << m_Log->Messages()[0];
    }
    // A value stored before, as the three bytes of a lone surrogate.
    UserDefaults::Standard().SetString("svc.text", "a\xED\xA0\x80" "b");
    // The three bytes must come back as one U+FFFD; replacing each undecodable byte would give
    // three of them.
    Script([&] { EXPECT_EQ(units(E::PlayerPrefs::GetString(S("svc.text"), nullptr)), u"a\xFFFD" u"b"); });
    Script([] { E::PlayerPrefs::DeleteKey(S("svc.text")); });
}

// ---- Layers and device ----------------------------------------------------

TEST_F(EngineServiceScriptTest, LayerNamesAndMasks)
{
    // Layer 31 is the highest index and sits on the sign bit of the mask, which is why it is named
    // here next to an ordinary one.
    RegisterDefaultLayer(9, "Ground");
    RegisterDefaultLayer(31, "Top");
    Script([&] {
        EXPECT_EQ(Durnex::StringToUtf8(E::LayerMask::LayerToName(31)), "Top");
        // Index 30 is valid but has no name. Index 32 is the first one out of bounds; it gives the
        // same empty text, and the log message tells the two apart.
        EXPECT_EQ(Durnex::StringToUtf8(E::LayerMask::LayerToName(30)), "");
        m_Log->Clear();
        EXPECT_EQ(Durnex::StringToUtf8(E::LayerMask::LayerToName(32)), "");
        EXPECT_EQ(CountMessage("Layer index out of bounds"), 1u);
        EXPECT_EQ(E::LayerMask::NameToLayer(S("No Such Layer")), -1);

        auto names = Durnex::Array<Ref<System::String>>::New(0);
        EXPECT_EQ(E::LayerMask::MaskFromNames(names), 0);
        names = Durnex::Array<Ref<System::String>>::New(4);
        (*names)[0] = S("Ground");
        (*names)[1] = S("No Such Layer"); // adds nothing, in particular not layer 31
        (*names)[2] = S("Default");       // layer 0 adds nothing
        (*names)[3] = S("Ground");
        // Bits are combined with OR, so naming Ground twice still gives 512; adding them would
        // give 1024.
        EXPECT_EQ(E::LayerMask::MaskFromNames(names), 1 << 9);
        (*names)[3] = S("Top");
        // The shift by 31 is done unsigned and then cast, because the mask is a signed integer and
        // turns negative once layer 31 is in it.
        EXPECT_EQ(E::LayerMask::MaskFromNames(names), static_cast<int32_t>((1u << 9) | (1u << 31)));

        // The conversion has to keep the bits as they are, the sign bit included, so both
        // directions together must give back the same number.
        for (int32_t bits : {0, -1, 1, INT32_MIN, 0x5A5A5A5A})
            EXPECT_EQ(E::LayerMask::ToInt(E::LayerMask::FromInt(bits)), bits);
    });
    // An empty array gives 0, but a null array is an error and raises.
    EXPECT_NE(RaisedBy([] { E::LayerMask::MaskFromNames(nullptr); }), nullptr);
}

// ---- Debug and gizmos -----------------------------------------------------

TEST_F(EngineServiceScriptTest, DebugLevelsChooseTheLogMode)
{
    // Level 0 and level 1 have modes of their own; other values, even negative ones, fall to the
    // mode of level 2.
    const struct
    {
        int32_t level;
        int mode;
    } kCases[] = {{0, 0x4400}, {1, 0x4200}, {2, 0x4100}, {5, 0x4100}, {-1, 0x4100}};
    // The call is declared here directly so that levels such as 5 and -1 can be passed. Its
    // signature must fit the native body, just as for the script API's wrappers.
    static ScriptCall<void(int32_t, System::String*, System::Object*)> internalLog(
        "OrvelEngine.Debug::Internal_Log(System.Int32,System.String,OrvelEngine.Object)");
    for (const auto& c : kCases)
    {
        m_Log->Clear();
        Script([&] { internalLog(c.level, S("level text").Get(), nullptr); });
        const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
        // The count is asserted because the checks below index the first entry.
        ASSERT_EQ(entries.size(), 1u) << c.level;
        EXPECT_EQ(entries[0].mode, c.mode) << c.level;
        EXPECT_EQ(entries[0].file, "OrvelEngineDebug");
        EXPECT_EQ(entries[0].line, 56);
        EXPECT_EQ(entries[0].message, "level text");
    }
}

TEST_F(EngineServiceScriptTest, DebugMessagesAndNullMessages)
{
    m_Log->Clear();
    // A plain log or error accepts null and writes a fixed text in its place. The warning and the
    // two forms with a context raise instead, so the methods must not be made alike without
    // changing these expectations.
    Script([] { E::Debug::WriteLog(nullptr); });
    ASSERT_EQ(m_Log->Count(), 1u);
    EXPECT_EQ(m_Log->Entries()[0].message, E::Debug::kNullMessageText);
    EXPECT_EQ(m_Log->Entries()[0].mode, 0x4400);

    m_Log->Clear();
    Script([] { E::Debug::WriteError(nullptr); });
    ASSERT_EQ(m_Log->Count(), 1u);
    EXPECT_EQ(m_Log->Entries()[0].message, E::Debug::kNullMessageText);
    EXPECT_EQ(m_Log->Entries()[0].mode, 0x4100);

    m_Log->Clear();
    EXPECT_EQ(ClassNameOf(RaisedBy([] { E::Debug::WriteWarning(nullptr); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([] { E::Debug::WriteWarningWithContext(nullptr, nullptr); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(RaisedBy([] { E::Debug::WriteErrorWithContext(nullptr, nullptr); })), "System.NullReferenceException");
    // The exception has to come before anything is written: the three calls above leave no entry
    // behind.
    EXPECT_EQ(m_Log->Count(), 0u);

    // A context ties the entry to its engine object.
    Ref<E::GameObject> holder;
    // The holder is declared outside the lambda, because its native object is needed afterwards to
    // compare the instance ids.
    Script([&] {
        holder = Durnex::New<E::GameObject>(S("Context"));
        E::Debug::WriteWarningWithContext(S("with context"), holder);
    });
    ASSERT_EQ(m_Log->Count(), 1u);
    EXPECT_EQ(m_Log->Entries()[0].mode, 0x4200);
    EXPECT_EQ(m_Log->Entries()[0].instanceId, Native(holder)->GetInstanceID());
}

TEST_F(EngineServiceScriptTest, LinesAndGizmosAcceptNaN)
{
    // NaN is passed in positions, colours and durations; these calls must neither raise nor log,
    // whatever numbers a script computes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_Log->Clear();
    Script([&] {
        const E::Vector3 bad{nan, nan, nan};
        E::Debug::DrawLine(bad, bad, E::Color{nan, nan, nan, nan}, nan, false);
        E::Debug::DrawLineFromDirection(bad, bad, E::Color{nan, 0, 0, 1});
        E::Debug::DrawLineFromDirectionFull(E::Vector3{1, 2, 3}, E::Vector3{1, 0, 0}, E::Color{}, nan, true);
        E::Gizmos::DrawLine(bad, bad);
        E::Gizmos::DrawWireCube(bad, bad);
        E::Gizmos::set_color(E::Color{nan, nan, nan, nan});
    });
    EXPECT_EQ(m_Log->Count(), 0u);
}

// ---- Unhandled exceptions -------------------------------------------------

// Script work at the top of a thread that raises an exception with two inner ones.
void RaiseNestedChain(void*)
{
    // The chain is built from the inside out, as each exception takes its inner one in the
    // constructor. The handler later walks it the other way, from "outer" to "innermost".
    Ref<System::Exception> innermost = Durnex::New<System::Exception>(S("innermost"));
    Ref<System::Exception> inner = Durnex::New<System::Exception>(S("inner"), innermost);
    Durnex::Raise(Durnex::New<System::Exception>(S("outer"), inner).Get());
}

// Runs script work on an attached worker thread, where the engine's handler returns.
template<class Work>
void OnWorkerThread(Work&& work)
{
    std::thread worker([&] {
        // The thread has to be attached before it touches script objects, and detached by itself
        // with the same handle once the work is over.
        ScriptThread thread = AttachThreadToScriptRuntime(ScriptRuntimeDomain());
        work();
        DetachThreadFromScriptRuntime(thread);
    });
    // Joining here keeps the captured references valid and makes sure that what the worker logged
    // is complete before the caller reads it.
    worker.join();
}

TEST_F(EngineServiceScriptTest, StartUpInstallsTheCatcherOnTheDomainOnce)
{
    Ref<System::UnhandledExceptionEventHandler> handlers = System::AppDomain::get_CurrentDomain()->UnhandledException.Handlers();
    // The exact state matters: a second installation would turn the handler into a combined one
    // with a list, so the null list checked next stands for "once".
    ASSERT_NE(handlers.Get(), nullptr);
    EXPECT_EQ(handlers->delegates.Get(), nullptr); // a single handler
    EXPECT_EQ(handlers->method_code, reinterpret_cast<void*>(&E::UnhandledExceptionHandler::OnUnhandledException));
}

TEST_F(EngineServiceScriptTest, UnhandledExceptionChainGivesOneErrorPerException)
{
    // The exception escapes a thread's script work, reaches the catcher that
    // start-up installed, and the engine's handler returns off the main thread.
    m_Log->Clear();
    // It starts as true, so the expectation fails unless the catcher really ran and reported that
    // the work was cut short.
    bool returnedNormally = true;
    OnWorkerThread([&] { returnedNormally = Durnex::RunWithUnhandledExceptionCatcher(&RaiseNestedChain, nullptr); });
    EXPECT_FALSE(returnedNormally);
    const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
    // The three entries follow the chain from the outside in. The first begins with the title for
    // unhandled exceptions and the inner ones with the other title, and each is logged with the
    // error mode.
    ASSERT_EQ(entries.size(), 3u);
    const std::string first = E::UnhandledExceptionHandler::kUnhandledTitle;
    const std::string second = E::UnhandledExceptionHandler::kInnerTitle;
    EXPECT_EQ(entries[0].message.compare(0, first.size(), first), 0) << entries[0].message;
    EXPECT_NE(entries[0].message.find("outer"), std::string::npos);
    EXPECT_EQ(entries[1].message.compare(0, second.size(), second), 0) << entries[1].message;
    EXPECT_NE(entries[1].message.find("inner"), std::string::npos);
    EXPECT_EQ(entries[2].message.compare(0, second.size(), second), 0) << entries[2].message;
    EXPECT_NE(entries[2].message.find("innermost"), std::string::npos);
    for (const TestSupport::LoggedEntry& entry : entries)
        EXPECT_EQ(entry.mode, 0x4100);
}

TEST_F(EngineServiceScriptTest, NonExceptionObjectIsNotLoggedAndNullArgumentsRaise)
{
    m_Log->Clear();
    // This runs on a worker because the engine's handler stops the process when it is reached on
    // the main thread.
    OnWorkerThread([] { Script([] { Durnex::RaiseUnhandledException(S("not an exception").Get()); }); });
    EXPECT_EQ(m_Log->Count(), 0u);
    // The catcher is called directly with null arguments here, which goes past the domain, so the
    // exception reaches RaisedBy like any other.
    System::Exception* raised = RaisedBy([] { E::UnhandledExceptionHandler::OnUnhandledException(nullptr, nullptr); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}

using EngineServiceDeathTest = EngineServiceScriptTest;

// A script call whose caller takes no exception, on the main thread: the
// catcher logs and the engine's handler stops the process.
TEST_F(EngineServiceDeathTest, UnhandledExceptionOnTheMainThreadStopsTheProcess)
{
    // In this style the child process runs the test binary again up to the death statement instead
    // of carrying on from a fork, so the fixture's set-up is repeated there. It has to be set
    // before the first EXPECT_DEATH.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Durnex::Method* fails = Durnex::FindMethod(Durnex::ClassOf<Invoker>(), "Fails", 0, 0);
    ASSERT_NE(fails, nullptr);
    Ref<Invoker> invoker;
    Script([&] { invoker = Durnex::New<E::GameObject>(S("Failing"))->AddComponent<Invoker>(); });
    // The last argument is null, so the caller offers no place for the exception and it counts as
    // unhandled. The statement runs in the child process, so the parent goes on to the second
    // check.
    EXPECT_DEATH(Durnex::Invoke(fails, invoker.Get(), nullptr, nullptr), "");
    // Whatever was thrown, the engine's handler still runs.
    EXPECT_DEATH(Durnex::RaiseUnhandledException(S("thrown").Get()), "");
}

// The store's refusal reaches the script as the preference exception.
bool RefusingStore(System::String*, int32_t)
{
    // False is how the native body reports a refusal; the script side turns it into the exception.
    // The parameters must match the wrapper of TrySetInt, or the call would not resolve.
    return false;
}

using PreferenceRefusalIsolatedTest = EngineServiceScriptTest;

TEST_F(PreferenceRefusalIsolatedTest, StoreRaisesOnlyWhenTheStoreRefuses)
{
    Script([] { E::PlayerPrefs::StoreFloat(S("svc.accepted"), 1.0F); });
    // The accepted store runs before this line, while the real bodies are in place. Nothing in
    // this test puts the former body back, so it should not share a process with tests that store
    // integers after it.
    RegisterInternalCall("OrvelEngine.PlayerPrefs::TrySetInt", &RefusingStore);
    System::Exception* raised = RaisedBy([] { E::PlayerPrefs::StoreInt(S("svc.refused"), 1); });
    EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.PreferenceStoreException");
    Script([] { E::PlayerPrefs::DeleteKey(S("svc.accepted")); });
}
} // namespace

namespace
{
using namespace SceneTest;

class ScriptMadeAssetTest : public Fixture
{
};

TEST_F(ScriptMadeAssetTest, NewWarnsAndStillBindsCreateInstanceDoesNotWarn)
{
    Ref<Notebook> made;
    m_Log->Clear();
    Script([&] { made = Durnex::New<Notebook>(); });
    ASSERT_NE(made.Get(), nullptr);
    // The warning does not stop the object from being made: it must still have its native side.
    EXPECT_NE(Native(made), nullptr);
    // The exact count is reported first; the assertion after it guards the access to the first
    // entry.
    EXPECT_EQ(m_Log->Count(), 1u);
    ASSERT_GE(m_Log->Count(), 1u);
    EXPECT_EQ(m_Log->Entries()[0].kind, kLogKindWarning) << m_Log->Entries()[0].message;

    Ref<Notebook> created;
    m_Log->Clear();
    Script([&] { created = E::ScriptableObject::CreateInstance<Notebook>(); });
    EXPECT_EQ(m_Log->Count(), 0u) << (m_Log->Count() > 0 ? m_Log->Messages()[0] : std::string());
    ASSERT_NE(created.Get(), nullptr);
    EXPECT_NE(Native(created), nullptr);
    // By name, only classes with a script asset: none here, so it is logged and null.
    Script([] { EXPECT_EQ(E::ScriptableObject::CreateInstance(S("Notebook")).Get(), nullptr); });
    Script([] { EXPECT_EQ(E::ScriptableObject::CreateInstanceOfType(nullptr).Get(), nullptr); });

    // Every loaded object, assets included, as an array of the asked type.
    Ref<Durnex::Array<Ref<Notebook>>> all;
    Script([&] { all = E::Resources::FindObjectsOfTypeAll<Notebook>(); });
    ASSERT_NE(all.Get(), nullptr);
    // The two objects are the ones made by New and by CreateInstance; the calls that answered null
    // must not have left a third.
    EXPECT_EQ(all->Length(), 2);
    // The class of an empty Notebook array serves as the yardstick: the result must be a Notebook
    // array, not an array of the base object class with notebooks in it.
    EXPECT_EQ(Durnex::ObjectClass(all.Get()), Durnex::ObjectClass(Durnex::Array<Ref<Notebook>>::New(0).Get()));
    // The test destroys what it made, since a search for every loaded object of the class would
    // otherwise still count these.
    for (const Ref<E::Object>& each : std::vector<Ref<E::Object>>{made, created})
        DestroyObjectImmediate(Native(each));
}

// By class name: the class's script asset names the class; a script of a
// behaviour class gives nothing.
TEST_F(ScriptMadeAssetTest, CreateInstanceByNameUsesTheClasssScriptAsset)
{
    DurnexScript* notebookScript = CreateDurnexScriptForClass(Durnex::ClassOf<Notebook>());
    ASSERT_NE(notebookScript, nullptr);
    // Pinger gets a script asset as well, so that the refusal below comes from its base class and
    // not from a name that can't be found.
    ASSERT_NE(CreateDurnexScriptForClass(Durnex::ClassOf<Pinger>()), nullptr);
    m_Log->Clear();
    Ref<E::ScriptableObject> created;
    Script([&] { created = E::ScriptableObject::CreateInstance(S("Notebook")); });
    ASSERT_NE(created.Get(), nullptr);
    EXPECT_EQ(Durnex::ObjectClass(created.Get()), Durnex::ClassOf<Notebook>());
    auto* behaviour = Native<::DurnexBehaviour>(created);
    ASSERT_NE(behaviour, nullptr);
    // The new object must refer to the very script asset that named its class, and it has no game
    // object because it is an asset and not a component.
    EXPECT_EQ(behaviour->GetScript(), notebookScript);
    EXPECT_EQ(behaviour->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(m_Log->Count(), 0u) << (m_Log->Count() > 0 ? m_Log->Messages()[0] : std::string());
    // The script-made asset is among every loaded object of its class.
    Ref<Durnex::Array<Ref<Notebook>>> all;
    Script([&] { all = E::Resources::FindObjectsOfTypeAll<Notebook>(); });
    ASSERT_NE(all.Get(), nullptr);
    // The array is indexed next, so its length is asserted; one element also shows that creating
    // by name made a single object.
    ASSERT_EQ(all->Length(), 1);
    EXPECT_EQ((*all)[0].Get(), created.Get());

    Script([] { EXPECT_EQ(E::ScriptableObject::CreateInstance(S("Pinger")).Get(), nullptr); });
    EXPECT_EQ(m_Log->CountMessage("Instance of Pinger couldn't be created. The the script class needs to derive from ScriptableObject."), 1u);
    DestroyObjectImmediate(behaviour);
}

// The strict cast of the typed forms: an element that is not a T raises.
TEST_F(ScriptMadeAssetTest, TypedArrayCastIsStrict)
{
    Script([&] {
        Ref<Notebook> notebook = E::ScriptableObject::CreateInstance<Notebook>();
        Ref<E::GameObject> other = Durnex::New<E::GameObject>(S("Other"));
        // The array is declared with the common base class, so it may hold both objects. The first
        // element would pass the cast and the second would not, which shows that one wrong element
        // makes the whole cast raise.
        Ref<System::Array> mixed = Durnex::Array<Ref<E::Object>>::New(2);
        Durnex::SetArrayReference(mixed.Get(), 0, notebook.Get());
        Durnex::SetArrayReference(mixed.Get(), 1, other.Get());
        EXPECT_EQ(ClassNameOf(RaisedBy([&] { E::Resources::CastObjectArray<Notebook>(mixed); })), "System.InvalidCastException");
        // Null in gives null out, without an exception, so callers may pass on a missing result.
        EXPECT_EQ(E::Resources::CastObjectArray<Notebook>(nullptr).Get(), nullptr);
        DestroyObjectImmediate(Native(notebook));
    });
}
} // namespace

namespace
{
using namespace SceneTest;
using RectTransformWarningTest = Fixture;

TEST_F(RectTransformWarningTest, ParentSetterWarnsThroughTheDebugLogWithTheTransformAsContext)
{
    Ref<E::Transform> rect;
    Script([&] {
        Ref<E::GameObject> panel = Durnex::New<E::GameObject>(S("Panel"));
        std::string error;
        ASSERT_NE(AddComponentByName(*Native<GameObject>(panel), "RectTransform", &error), nullptr) << error;
        // The transform is read only after the component was added, so that it is the
        // RectTransform whose parent setter gives the warning.
        rect = panel->get_transform();
        Ref<E::Transform> canvas = Durnex::New<E::GameObject>(S("Canvas"))->get_transform();
        // The log is cleared right before the setter, so messages from building the objects can't
        // disturb the count of one.
        m_Log->Clear();
        rect->set_parentTransform(canvas);
    });
    const std::vector<TestSupport::LoggedEntry> entries = m_Log->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, E::Transform::kRectTransformParentWarning);
    EXPECT_EQ(entries[0].mode, 0x4200);
    // The context is the transform whose parent was set, not its game object and not the new
    // parent, so its instance id is the one expected.
    EXPECT_EQ(entries[0].instanceId, Native(rect)->GetInstanceID());
}
} // namespace
} // namespace EngineServiceScriptTests

