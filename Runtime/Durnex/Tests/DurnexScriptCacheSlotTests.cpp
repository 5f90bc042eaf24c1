// The fixed method slots of a script class's cache: which methods they take,
// what is refused with which message, and the script types.
#include <set>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/Tests/ScriptCacheTestFixture.h"

namespace
{
using ScriptCacheTest::CacheFixture;

class ScriptCacheSlots : public CacheFixture
{
};

TEST_F(ScriptCacheSlots, EveryFixedSlotHoldsTheMethodOfItsNameWhenAllAreValid)
{
    DurnexScriptCache* cache = Hold(Game("FullBehaviour"));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetScriptType(), kScriptTypeBehaviour);
    EXPECT_TRUE(TakeProblems().empty());
    ASSERT_GT(GetMessageRegistry().MessageCount(), 0);
    EXPECT_EQ(cache->GetMethods().size(), static_cast<size_t>(kFixedScriptMethodSlots + GetMessageRegistry().MessageCount()));
    for (int slot = 0; slot < kFixedScriptMethodSlots; ++slot)
    {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(cache->HasMethod(slot));
        EXPECT_STREQ(ScriptMethodName(cache->GetMethod(slot)), ScriptMethodSlotName(slot));
    }
    EXPECT_TRUE(cache->GetMethod(-1).IsNull());
    EXPECT_TRUE(cache->GetMethod(static_cast<int>(cache->GetMethods().size())).IsNull());
}

TEST(ScriptCacheSlotNames, FollowTheSlotTableWithStartAndMainTwice)
{
    const struct
    {
        int slot;
        const char* name;
    } cases[] = {{kSlotUpdate, "Update"},
                 {kSlotAwake, "Awake"},
                 {kSlotStart, "Start"},
                 {kSlotMain, "Main"},
                 {kSlotOnDisableInternal, "OnDisableINTERNAL"},
                 {kSlotCoroutineStart, "Start"},
                 {kSlotCoroutineMain, "Main"},
                 {kSlotOnRenderImage, "OnRenderImage"},
                 {kSlotOnAudioFilterRead, "OnAudioFilterRead"},
                 {kSlotOnDidApplyAnimationProperties, "OnDidApplyAnimationProperties"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ScriptMethodSlotName(c.slot), c.name) << c.slot;
    EXPECT_EQ(ScriptMethodSlotName(-1), nullptr);
    EXPECT_EQ(ScriptMethodSlotName(kFixedScriptMethodSlots), nullptr);
}

// One class per rule: the slots it must leave empty, the ones it fills and
// the exact messages of its build. "@floats" stands for the name of the
// float array class.
struct SlotCase
{
    const char* className;
    std::set<int> filled;
    std::vector<std::string> problems;
};

std::string WithFloatArrayName(std::string text, const char* floats)
{
    const std::string token = "@floats";
    const size_t at = text.find(token);
    if (at != std::string::npos)
        text.replace(at, token.size(), floats);
    return text;
}

TEST_F(ScriptCacheSlots, MethodsThatBreakASlotRuleLeaveItEmptyWithTheirMessage)
{
    const SlotCase cases[] = {
        {"UpdateTakesParameter", {}, {"Script error (UpdateTakesParameter): Update() can not take parameters."}},
        {"OnGUITakesParameter", {}, {"Script error (OnGUITakesParameter): OnGUI() can not take parameters."}},
        {"StartTakesParameter",
         {},
         {"Script error (StartTakesParameter): Start() can not take parameters.",
          "Script error (StartTakesParameter): Start() can not take parameters."}},
        {"CoroutineAwake", {}, {"Script error (CoroutineAwake): Awake() can not be a coroutine."}},
        {"CoroutineOnDestroy", {}, {"Script error (CoroutineOnDestroy): OnDestroy() can not be a coroutine."}},
        {"CoroutineStart", {kSlotCoroutineStart, kSlotCoroutineMain}, {}},
        {"OneTextureRenderImage",
         {},
         {"Script error (OneTextureRenderImage): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be "
          "ignored."}},
        {"IntRenderImage",
         {},
         {"Script error(IntRenderImage): OnRenderImage.\nThe function parameters have to be of type: RenderTexture and "
          "RenderTexture.\nThe function will be ignored."}},
        {"ObjectRenderImage", {kSlotOnRenderImage}, {}},
        {"SwappedAudioFilter",
         {},
         {"Script error(SwappedAudioFilter): OnAudioFilterRead.\nThe function parameters have to be of type: @floats and "
          "Int32.\nThe function will be ignored."}},
        {"FullNetworkView", {kSlotOnSerializeNetworkView}, {}},
        {"IntNetworkView",
         {},
         {"Script error(IntNetworkView): OnSerializeNetworkView.\nThe function parameters have to be of type: BitStream.\nThe "
          "function will be ignored."}},
        {"ThreeIntNetworkView",
         {},
         {"Script error (ThreeIntNetworkView): OnSerializeNetworkView.\nThe function must have exactly 2 parameters.\nThe function "
          "will be ignored."}},
        {"PlainNetworkInstantiate",
         {},
         {"Script error (PlainNetworkInstantiate): OnNetworkInstantiate.\nThe function must have exactly 1 parameters.\nThe "
          "function will be ignored."}},
    };
    const char* floats = ScriptClassName(m_Manager->GetCommonClasses().floatArray);
    ASSERT_NE(m_Manager->GetCommonClasses().floatArray, nullptr);
    for (const SlotCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        ASSERT_NE(Game(c.className), nullptr);
        DurnexScriptCache* cache = Hold(Game(c.className));
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->GetScriptType(), kScriptTypeBehaviour);
        for (int slot = 0; slot < kFixedScriptMethodSlots; ++slot)
            EXPECT_EQ(cache->HasMethod(slot), c.filled.count(slot) == 1) << "slot " << slot;
        std::vector<std::string> expected;
        for (const std::string& problem : c.problems)
            expected.push_back(WithFloatArrayName(problem, floats));
        EXPECT_EQ(TakeProblems(), expected);
    }
}

TEST_F(ScriptCacheSlots, ACoroutineStartFillsOnlyTheCoroutineSlotAndAPlainOneFillsBoth)
{
    DurnexScriptCache* coroutine = Hold(Game("CoroutineStart"));
    EXPECT_FALSE(coroutine->HasMethod(kSlotStart));
    EXPECT_FALSE(coroutine->HasMethod(kSlotMain));
    ASSERT_TRUE(coroutine->HasMethod(kSlotCoroutineStart));
    EXPECT_EQ(coroutine->GetMethod(kSlotCoroutineStart), coroutine->FindMethodByName("Start"));
    EXPECT_EQ(coroutine->GetMethod(kSlotCoroutineMain), coroutine->FindMethodByName("Main"));
    EXPECT_TRUE(TakeProblems().empty());

    DurnexScriptCache* plain = Hold(Game("FullBehaviour"));
    EXPECT_EQ(plain->GetMethod(kSlotStart), plain->GetMethod(kSlotCoroutineStart));
    EXPECT_EQ(plain->GetMethod(kSlotMain), plain->GetMethod(kSlotCoroutineMain));
}

TEST_F(ScriptCacheSlots, TheDerivedClassesUpdateHidesAPrivateBaseUpdateAndStaticsAreNeverCached)
{
    const ScriptClass derived = Game("PublicUpdateDerived");
    const ScriptClass base = Game("PrivateUpdateBase");
    DurnexScriptCache* derivedCache = Hold(derived);
    ASSERT_TRUE(derivedCache->HasMethod(kSlotUpdate));
    EXPECT_EQ(ScriptMethodClass(derivedCache->GetMethod(kSlotUpdate)), derived);
    EXPECT_EQ(derivedCache->FindMethodByName("Update"), derivedCache->GetMethod(kSlotUpdate));

    // Non-public methods count: a class without its own Update gets the
    // private one of its base.
    DurnexScriptCache* inheriting = Hold(Game("InheritsPrivateUpdate"));
    ASSERT_TRUE(inheriting->HasMethod(kSlotUpdate));
    EXPECT_EQ(ScriptMethodClass(inheriting->GetMethod(kSlotUpdate)), base);

    DurnexScriptCache* statics = Hold(Game("StaticUpdate"));
    EXPECT_FALSE(statics->HasMethod(kSlotUpdate));
    EXPECT_TRUE(statics->FindMethodByName("Update").IsNull());
    EXPECT_TRUE(TakeProblems().empty());
}

TEST_F(ScriptCacheSlots, TheScriptTypeFollowsTheClassAndInvalidTypesGetNoMethods)
{
    const struct
    {
        ScriptClass klass;
        const char* label;
        int32_t type;
    } cases[] = {
        {Game("FullBehaviour"), "behaviour", kScriptTypeBehaviour},
        {Engine("DurnexBehaviour"), "the behaviour class itself", kScriptTypeBehaviour},
        {Game("GameSettings"), "scriptable object", kScriptTypeScriptableObject},
        {Game("NotAScript"), "plain class", kScriptTypeNotDerived},
        {Game("AbstractBehaviour"), "abstract", kScriptTypeAbstract},
        {Game("GenericBehaviour`1"), "generic definition", kScriptTypeGeneric},
        {nullptr, "no class", kScriptTypeClassNotFound},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.type != kScriptTypeClassNotFound)
        {
            ASSERT_NE(c.klass, nullptr);
        }
        DurnexScriptCache* cache = Hold(c.klass);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->GetClass(), c.klass);
        EXPECT_EQ(cache->GetScriptType(), c.type);
        EXPECT_EQ(IsValidScriptType(cache->GetScriptType()), c.type >= 0);
        // Invalid scripts stop before any method is looked at, so the
        // abstract class's faulty Update is not reported either.
        EXPECT_EQ(cache->GetMethods().Empty(), c.type < 0);
        EXPECT_TRUE(TakeProblems().empty());
    }
}

TEST_F(ScriptCacheSlots, AMissingClassGetsTheClassNotFoundKeyAndTypeMinusSeven)
{
    DurnexScriptCache* cache = Hold(nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetScriptType(), kScriptTypeClassNotFound);
    EXPECT_TRUE(cache->GetMethods().Empty());
    EXPECT_EQ(DurnexScriptCache::KeyText(nullptr), "ClassNotFound");
    const std::string key = "ClassNotFound";
    EXPECT_EQ(cache->GetKeyHash(), ComputeMurmurHash2(key.data(), key.size(), 0xD00DD00D));
    EXPECT_EQ(DurnexScriptCache::KeyText(Game("FullBehaviour")), std::string(ScriptCacheTest::kGameImage) + "::FullBehaviour");
    EXPECT_EQ(DurnexScriptCache::KeyText(Engine("DurnexBehaviour")), "OrvelEngine.dll:OrvelEngine:DurnexBehaviour");
}

TEST_F(ScriptCacheSlots, ProblemsAreLoggedAsErrorsOfTheContextObject)
{
    Object* context = CreateObjectOfClass(49, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->GetInstanceID(), 0);
    Hold(Game("UpdateTakesParameter"), context);
    Hold(Game("CoroutineAwake"));
    std::vector<TestSupport::LoggedEntry> entries;
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
        if (entry.message.rfind("Script error", 0) == 0)
            entries.push_back(entry);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mode, ScriptCacheTest::kCacheProblemMode);
    EXPECT_EQ(entries[0].kind, kLogKindError);
    EXPECT_EQ(entries[0].instanceId, context->GetInstanceID());
    EXPECT_EQ(entries[1].mode, ScriptCacheTest::kCacheProblemMode);
    EXPECT_EQ(entries[1].instanceId, 0);
}
} // namespace

namespace
{
class ScriptCacheWithoutNetworkClasses : public ScriptCacheTest::CacheFixture
{
protected:
    void SetUp() override
    {
        ScriptCacheTest::WithoutNetworkClasses() = true;
        CacheFixture::SetUp();
    }
    void TearDown() override
    {
        CacheFixture::TearDown();
        ScriptCacheTest::WithoutNetworkClasses() = false;
    }
};

TEST_F(ScriptCacheWithoutNetworkClasses, SlotsNamingAMissingClassRefuseTheirMethodsWithAnEmptyTypeName)
{
    ASSERT_EQ(m_Manager->GetCommonClasses().bitStream, nullptr);
    const struct
    {
        const char* className;
        int slot;
        const char* problem;
    } cases[] = {
        {"IntNetworkView", kSlotOnSerializeNetworkView,
         "Script error(IntNetworkView): OnSerializeNetworkView.\nThe function parameters have to be of type: .\nThe function will "
         "be ignored."},
        {"ThreeIntNetworkView", kSlotOnSerializeNetworkView,
         "Script error (ThreeIntNetworkView): OnSerializeNetworkView.\nThe function must have exactly 2 parameters.\nThe function "
         "will be ignored."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        DurnexScriptCache* cache = Hold(Game(c.className));
        ASSERT_NE(cache, nullptr);
        EXPECT_FALSE(cache->HasMethod(c.slot));
        EXPECT_EQ(TakeProblems(), std::vector<std::string>{c.problem});
    }
}
} // namespace
