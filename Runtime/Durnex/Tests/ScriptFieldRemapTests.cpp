// The remap list over arrays and arrays of nested classes.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"
#include "Runtime/Serialize/TestSupport/OffsettingIdFunctor.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
using namespace ScriptFieldTest;

class ScriptFieldRemapTest : public ScriptFieldFixture
{
};

// Records which way each id was asked for; no id belongs to a file.
class RecordingLoader : public PersistentObjectLoader
{
public:
    RecordingLoader() { SetPersistentObjectLoader(this); }
    ~RecordingLoader() override { SetPersistentObjectLoader(nullptr); }
    Object* LoadObject(InstanceID id) override
    {
        mainThreadLoads.push_back(id);
        return nullptr;
    }
    Object* LoadObjectOnLoadingThread(InstanceID id) override
    {
        loadingThreadLoads.push_back(id);
        return nullptr;
    }
    bool IsObjectLoadable(InstanceID) override { return false; }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}

    std::vector<InstanceID> mainThreadLoads;
    std::vector<InstanceID> loadingThreadLoads;
};

// A remap that runs on the loading thread must resolve the remapped ids the
// loading thread's way, for single reference fields and reference arrays.
TEST_F(ScriptFieldRemapTest, RemappedReferencesResolveAsTheTransferOptionsSay)
{
    const struct
    {
        const char* className;
        TransferOptions options;
        bool onLoadingThread;
    } cases[] = {
        {"Shooter", kNoTransferOptions, false},
        {"Shooter", kReadOnLoadingThread, true},
        {"ArrayHolder", kNoTransferOptions, false},
        {"ArrayHolder", kReadOnLoadingThread, true},
    };
    for (const auto& c : cases)
    {
        ScriptingObjectPtr object = NewScriptObject(GameClass(c.className));
        if (std::string(c.className) == "ArrayHolder")
            static_cast<ArrayHolder*>(object)->textures = Durnex::Array<Ref<Texture2D>>::New(1);
        RecordingLoader loader;
        OffsettingIdFunctor functor;
        functor.offset = 40;
        ReferenceRemapTransfer transfer(c.options, true);
        transfer.SetGenerateIDFunctor(&functor);
        ScriptFieldTransfer::RemapReferences(transfer, object, GameClass(c.className), nullptr);
        const std::vector<InstanceID> asked{40};
        EXPECT_EQ(loader.loadingThreadLoads, c.onLoadingThread ? asked : std::vector<InstanceID>{}) << c.className;
        EXPECT_EQ(loader.mainThreadLoads, c.onLoadingThread ? std::vector<InstanceID>{} : asked) << c.className;
    }
}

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

// A remap can point a reference field at an object its class cannot hold
// (a functor mapping ids to the objects of another class). Stored as it
// was, native calls on the field would take it for a Target.
TEST_F(ScriptFieldRemapTest, ARemapToAnObjectOfAnotherClassLeavesTheFieldEmptyWithAnError)
{
    Object* other = CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(GetOrCreateScriptObject(other), nullptr);
    for (TransferOptions options : {kNoTransferOptions, kReadOnLoadingThread})
    {
        Shooter* shooter = NewScript<Shooter>("Shooter");
        shooter->shots = 3;
        OffsettingIdFunctor functor;
        functor.offset = other->GetInstanceID();
        ReferenceRemapTransfer transfer(options, true);
        transfer.SetGenerateIDFunctor(&functor);
        ScriptFieldTransfer::RemapReferences(transfer, shooter, GameClass("Shooter"), nullptr);
        EXPECT_EQ(functor.seen, std::vector<int32_t>{0});
        EXPECT_EQ(shooter->target.Get(), nullptr);
        EXPECT_EQ(shooter->shots, 3);
    }
    EXPECT_EQ(ErrorsContaining("The field target of type Target names instance id"), 2);
    DeleteObject(other);
}
} // namespace
