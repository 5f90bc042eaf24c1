// Fuzz entry point of an asset bundle's body: the input is read as the
// bundle's streamed fields, its references are pointed at a few live
// objects (a texture, a material, a game object with a transform, or
// nothing), and every name it holds is loaded as each of several script
// types, which walks the container and the preload ranges the bytes give.
// Hostile bytes must give logged errors only.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/Fuzz/SilencedLog.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Streaming/AssetBundle.h"

namespace
{
constexpr const char* kEngineImage = "OrvelEngine.dll";
// Names loaded per input: enough for every container the fuzzer builds quickly.
constexpr size_t kMaxNamesLoaded = 64;
const char* const kTypes[] = {"Object", "Texture2D", "Material", "Transform", "GameObject", "Camera"};

void RegisterEngineImage(Durnex::Image* image)
{
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::Class* object = Durnex::FindClass(image, "OrvelEngine", "Object");
    Durnex::Class* texture = CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture2D", texture);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Material", object);
}

struct FuzzWorld
{
    std::vector<ScriptingObjectPtr> types;
};

// The objects a bundle's references may name, made for one input.
struct LiveObjects
{
    LiveObjects()
    {
        for (ClassID classId : {ClassID(28), ClassID(21)})
        {
            Object* object = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            object->ResetToDefaults();
            assets.push_back(object);
            ids.push_back(object->GetInstanceID());
        }
        hero = &CreateGameObjectWithComponents("Hero", {"Transform"});
        ids.push_back(hero->GetInstanceID());
    }
    ~LiveObjects()
    {
        DestroyObjectImmediate(hero);
        for (Object* asset : assets)
            DeleteObject(asset);
    }

    std::vector<Object*> assets;
    GameObject* hero = nullptr;
    std::vector<InstanceID> ids;
};

FuzzWorld* StartEngine()
{
    RuntimeInitialize();
    RegisterBaseObjectClasses();
    RegisterDurnexClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    AssetBundle::RegisterClassCallbacks();
    CallAllClassRegistrations();
    FuzzSupport::SilenceLog();
    DurnexTest::StartRuntimeWithImages({{kEngineImage, &RegisterEngineImage}});
    DurnexTest::InstallDurnexManager({kEngineImage});

    auto* world = new FuzzWorld();
    for (const char* type : kTypes)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kEngineImage), "OrvelEngine", type);
        if (klass != nullptr)
            world->types.push_back(ScriptClassTypeObject(klass));
    }
    return world;
}

// Each reference becomes one of the live objects, or none.
class LiveObjectIds : public GenerateIDFunctor
{
public:
    explicit LiveObjectIds(const std::vector<InstanceID>& ids) : m_Ids(ids) {}
    int32_t ProduceId(int32_t instanceId, FieldMetaFlags) override
    {
        const size_t choice = static_cast<uint32_t>(instanceId) % (m_Ids.size() + 1);
        return choice < m_Ids.size() ? m_Ids[choice] : 0;
    }

private:
    const std::vector<InstanceID>& m_Ids;
};

void ReadBundle(AssetBundle& bundle, const uint8_t* data, size_t size)
{
    // Other data follows the object's bytes, as in a file.
    const size_t blockSize = (size + 16 + 3) / 4 * 4;
    std::vector<uint8_t> block(blockSize, 0x5A);
    if (size > 0)
        std::memcpy(block.data(), data, size);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks source(blocks, static_cast<int32_t>(blockSize), blockSize);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().Begin(source, 0, size);
    bundle.ReadObjectData(transfer);
    transfer.GetReader().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorld* const world = StartEngine();
    if (size > (1u << 20))
        return 0;

    auto* bundle = static_cast<AssetBundle*>(CreateObjectOfClass(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (bundle == nullptr)
        return 0;
    ReadBundle(*bundle, data, size);
    LiveObjects live;
    LiveObjectIds functor(live.ids);
    ReferenceRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    bundle->RemapObjectReferences(remap);

    std::set<std::string> names;
    for (const auto& [key, info] : bundle->GetContainer())
    {
        names.insert(key.c_str());
        if (names.size() == kMaxNamesLoaded)
            break;
    }
    for (const std::string& name : names)
    {
        for (ScriptingObjectPtr type : world->types)
        {
            bundle->Load(name, type);
            std::vector<Object*> all;
            bundle->CollectAssets(bundle->EqualRange(name), type, all, false);
        }
    }
    bundle->LoadPreloadRange(bundle->GetMainAsset());
    DeleteObject(bundle);
    return 0;
}
