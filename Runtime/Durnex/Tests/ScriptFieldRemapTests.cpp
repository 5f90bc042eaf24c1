// The remap list over arrays and arrays of nested classes.
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"
#include "Runtime/Serialize/TestSupport/OffsettingIdFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
using namespace ScriptFieldTest;

class ScriptFieldRemapTest : public ScriptFieldFixture
{
};

TEST_F(ScriptFieldRemapTest, NullReferenceArrayBecomesEmptyOnlyWhenWritingBack)
{
    for (bool writeBack : {false, true})
    {
        ArrayHolder* holder = NewScript<ArrayHolder>("ArrayHolder");
        OffsettingIdFunctor functor;
        RemapScriptFields(holder, "ArrayHolder", functor, writeBack);
        EXPECT_TRUE(functor.seen.empty());
        if (writeBack)
        {
            ASSERT_NE(holder->textures.Get(), nullptr);
            EXPECT_EQ(holder->textures->Length(), 0);
        }
        else
            EXPECT_EQ(holder->textures.Get(), nullptr);
        // Arrays that cannot hold references are never touched.
        EXPECT_EQ(holder->numbers.Get(), nullptr);
    }
}

TEST_F(ScriptFieldRemapTest, ReferenceArrayElementsAreOfferedInOrderAndResolvedAgain)
{
    ArrayHolder* holder = NewScript<ArrayHolder>("ArrayHolder");
    holder->textures = Durnex::Array<Ref<Texture2D>>::New(3);
    ScriptingObjectPtr texture = NewScriptObject(EngineClass("Texture2D"));
    SetScriptObjectInstanceId(texture, 41);
    (*holder->textures)[2] = static_cast<Texture2D*>(texture);
    Durnex::Array<Ref<Texture2D>>* before = holder->textures.Get();
    OffsettingIdFunctor functor;
    functor.offset = 1;
    // Without write-back the ids stay, but every element is resolved again:
    // id 41 has no live object behind it, so the element becomes null.
    RemapScriptFields(holder, "ArrayHolder", functor, false);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{0, 0, 41}));
    for (FieldMetaFlags flags : functor.flags)
        EXPECT_EQ(flags & 0x800u, 0x800u);
    EXPECT_EQ(holder->textures.Get(), before);
    EXPECT_EQ((*holder->textures)[2].Get(), nullptr);
}

TEST_F(ScriptFieldRemapTest, NestedClassArrayElementsAreRemappedAndNullOnesCreated)
{
    WaveSpawner* spawner = NewScript<WaveSpawner>("WaveSpawner");
    spawner->waves = Durnex::New<List<Ref<Spawning::Enemy>>>();
    spawner->waves->Add(nullptr);
    spawner->waves->Add(nullptr);
    OffsettingIdFunctor functor;
    RemapScriptFields(spawner, "WaveSpawner", functor, true);
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{0, 0}));
    EXPECT_NE((*spawner->waves)[0].Get(), nullptr);
    EXPECT_NE((*spawner->waves)[1].Get(), nullptr);
    // Cells hold no references: the remap list has only the waves.
    EXPECT_EQ(CommandNames(BuildList(GameClass("WaveSpawner"), kScriptFieldRemapKey)),
              (std::vector<std::string>{"waves", "target"}));
}
} // namespace
