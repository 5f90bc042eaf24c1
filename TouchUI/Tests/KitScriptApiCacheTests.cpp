// The kit's caches of what it hands the engine again and again, on the
// real runtime: a name's script string is made once and kept alive across
// collections, a shader property's id is asked once, and neither allocates
// on the script heap when asked again.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "ScriptAPI/TestSupport/WrapperSignatureCheck.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace KitScriptApiCacheTests
{
namespace
{
class KitScriptApiCacheTest : public kit_player::KitPlayerBench
{
protected:
    KitScriptApiCacheTest() : KitPlayerBench("kit-cache") {}
    void SetUp() override { StartBench(kit_player::BenchParts{}); }
    void TearDown() override { StopBench(); }
};

TEST_F(KitScriptApiCacheTest, ANameIsMadeOnceKeptThroughCollectionsAndMadeAgainWhenItChanges)
{
    KitScriptApi::CachedScriptString cache;
    System::String* first = cache.Get("Mouse ScrollWheel").Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(first), "Mouse ScrollWheel");
    const int64_t before = Durnex::Gc::AllocationCount();
    EXPECT_EQ(cache.Get("Mouse ScrollWheel").Get(), first);
    EXPECT_EQ(Durnex::Gc::AllocationCount(), before) << "asked again, nothing is made";

    Durnex::CollectGarbage();
    System::String* other = cache.Get("Fire1").Get();
    EXPECT_EQ(Durnex::StringToUtf8(other), "Fire1");
    Durnex::CollectGarbage();
    EXPECT_EQ(cache.Get("Fire1").Get(), other) << "the handle keeps it through a collection";
    EXPECT_EQ(Durnex::StringToUtf8(cache.Get("Fire1")), "Fire1");

    // A name longer than the cache keeps is made anew each time, whole.
    const std::string longName(KitScriptApi::ShortText::kCapacity + 1, 'x');
    Durnex::Ref<System::String> a = cache.Get(longName.c_str());
    Durnex::Ref<System::String> b = cache.Get(longName.c_str());
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(Durnex::StringToUtf8(b), longName);
    EXPECT_EQ(Durnex::StringToUtf8(cache.Get("Fire1")), "Fire1");
}

// The kit's own wrappers and those of the script API it links: each bound
// call resolves with the signature its wrapper states, as the script API's
// and the game's tests check theirs.
TEST_F(KitScriptApiCacheTest, EveryWrapperTheKitLinksResolvesWithItsSignature)
{
    EXPECT_GT(ExpectEveryBoundWrapperResolvesWithItsSignature(), 0u);
}

TEST_F(KitScriptApiCacheTest, APropertyIdIsTheEnginesAndAskedOnce)
{
    KitScriptApi::CachedPropertyId cache;
    const int32_t color = cache.Get("_Color");
    EXPECT_EQ(color, OrvelEngine::Shader::PropertyToID(Durnex::NewString("_Color")));
    const int64_t before = Durnex::Gc::AllocationCount();
    EXPECT_EQ(cache.Get("_Color"), color);
    EXPECT_EQ(Durnex::Gc::AllocationCount(), before);
    const int32_t texture = cache.Get("_MainTex");
    EXPECT_NE(texture, color);
    EXPECT_EQ(texture, OrvelEngine::Shader::PropertyToID(Durnex::NewString("_MainTex")));
}
} // namespace
} // namespace KitScriptApiCacheTests
