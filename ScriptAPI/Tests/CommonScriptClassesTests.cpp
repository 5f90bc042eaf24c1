// The common script classes on the engine's own script image: the scripting
// manager resolves every required class, method and attribute class of its
// table at start without a word; CharacterInfo, CacheIndex,
// SerializePrivateVariables and HideInInspector are the engine image's own
// classes with the shapes their Parts give; and a script class marked
// SerializePrivateVariables has its private fields serialized through the
// script component's serialization, while one without it has not.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "ScriptAPI/CacheIndex.h"
#include "ScriptAPI/CharacterInfo.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/ScriptAttributes.h"
#include "ScriptAPI/ScriptFieldAttributes.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace CommonScriptClassesTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr const char* kGameImage = "PrivateFieldScripts.dll";

// Two script components of one layout: a public number, a private number,
// a private text, a private number marked SerializeField, and a public
// number hidden from the inspector. The first class is marked
// SerializePrivateVariables, the second is not.
// (Each script class declares its fields itself, so each has a C++ class
// of its own.)
template<int kVariant>
class PrivateFieldScript : public E::DurnexBehaviour
{
public:
    int32_t shown;
    int32_t hidden;
    Ref<System::String> note;
    int32_t keptAnyway;
    int32_t notInInspector;
};
using KeepsPrivateFields = PrivateFieldScript<0>;
using DropsPrivateFields = PrivateFieldScript<1>;

// Derived from the marked class without the mark itself: its own private
// field follows its own class, the inherited ones the marked base.
class DerivedFromKeeper : public KeepsPrivateFields
{
public:
    int32_t ownHidden;
};

template<class T>
Durnex::ClassBuilder<T>& DescribePrivateFieldScript(Durnex::ClassBuilder<T>& builder)
{
    using namespace Durnex;
    return builder.Field("shown", &T::shown)
        .Field("hidden", &T::hidden, {.flags = kFieldPrivate})
        .Field("note", &T::note, {.flags = kFieldPrivate})
        .Field("keptAnyway", &T::keptAnyway, {.flags = kFieldPrivate, .attributes = {Attr(ClassOf<E::SerializeField>())}})
        .Field("notInInspector", &T::notInInspector, {.attributes = {Attr(ClassOf<E::HideInInspector>())}});
}

void RegisterPrivateFieldScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<KeepsPrivateFields> keeper(image, "", "KeepsPrivateFields");
    keeper.Parent(ClassOf<E::DurnexBehaviour>()).Attribute(Attr(ClassOf<E::SerializePrivateVariables>()));
    DescribePrivateFieldScript(keeper).Build();
    ClassBuilder<DropsPrivateFields> dropper(image, "", "DropsPrivateFields");
    dropper.Parent(ClassOf<E::DurnexBehaviour>());
    DescribePrivateFieldScript(dropper).Build();
    ClassBuilder<DerivedFromKeeper>(image, "", "DerivedFromKeeper")
        .Parent<KeepsPrivateFields>()
        .Field("ownHidden", &DerivedFromKeeper::ownHidden, {.flags = kFieldPrivate})
        .Build();
}

// A field as "name:type@offset" (the offset in the unboxed value for value
// types, in the object for classes), private ones marked.
std::vector<std::string> FieldShapes(Durnex::Class* klass)
{
    std::vector<std::string> shapes;
    const int32_t header = Durnex::ClassIsValueType(klass) ? Durnex::kObjectHeaderSize : 0;
    int32_t cursor = 0;
    while (Durnex::Field* field = Durnex::ClassFields(klass, &cursor))
    {
        char* typeName = Durnex::TypeName(Durnex::FieldType(field));
        std::string shape = std::string(Durnex::FieldName(field)) + ":" + typeName + "@" +
                            std::to_string(Durnex::FieldOffset(field) - header);
        Durnex::Free(typeName);
        if ((Durnex::FieldFlags(field) & Durnex::kFieldAccessMask) != Durnex::kFieldPublic)
            shape += " (not public)";
        shapes.push_back(shape);
    }
    return shapes;
}

bool MentionsMissingEntry(const std::string& message)
{
    return message.find("Unable to find type") != std::string::npos || message.find("Unable to find method") != std::string::npos ||
           message.find("couldn't be found") != std::string::npos;
}

class CommonScriptClassesTest : public EngineImageTest::EngineImageFixture
{
protected:
    static const CommonScriptClasses& Common()
    {
        ScriptingManager* manager = ScriptingManagerInstance();
        EXPECT_NE(manager, nullptr);
        static const CommonScriptClasses s_None;
        return manager != nullptr ? manager->GetCommonClasses() : s_None;
    }
};

// The engine image with a game image of script components, read and written
// by the script component's own serialization.
class PrivateFieldSerializationTest : public CommonScriptClassesTest
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImage, &RegisterPrivateFieldScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kGameImage);
    }
    void TearDown() override
    {
        EngineScriptStartup::DestroyScene();
        EngineImageFixture::TearDown();
    }

    static DurnexBehaviour* NewBehaviour()
    {
        ::Object* object = CreateObjectOfClass(DurnexBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
            object->ResetToDefaults();
        return static_cast<DurnexBehaviour*>(object);
    }

    // A script component of the game image's class, its instance filled.
    template<class Script>
    static DurnexBehaviour* WrittenBehaviour(const char* className)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kGameImage), "", className);
        EXPECT_NE(klass, nullptr) << className;
        DurnexScript* script = klass != nullptr ? CreateDurnexScriptForClass(klass) : nullptr;
        EXPECT_NE(script, nullptr) << className;
        DurnexBehaviour* behaviour = NewBehaviour();
        if (script == nullptr || behaviour == nullptr)
            return nullptr;
        behaviour->SetScript(script->GetInstanceID());
        auto* fields = reinterpret_cast<Script*>(behaviour->GetInstance());
        EXPECT_NE(fields, nullptr) << className;
        if (fields == nullptr)
            return nullptr;
        fields->shown = 11;
        fields->hidden = 22;
        fields->note = Durnex::NewString("kept in the file");
        fields->keptAnyway = 33;
        fields->notInInspector = 44;
        return behaviour;
    }

    // The bytes of `written` read into a fresh script component; its script
    // instance, made by the read.
    template<class Script>
    static Script* ReadBack(DurnexBehaviour& written)
    {
        const std::vector<uint8_t> bytes = WriteObjectBytes(written, 0);
        DurnexBehaviour* read = NewBehaviour();
        if (read == nullptr)
            return nullptr;
        EXPECT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { read->ReadObjectData(transfer); }));
        EXPECT_EQ(read->GetScript(), written.GetScript());
        EXPECT_EQ(WriteObjectBytes(*read, 0), bytes) << "the component read back writes other bytes";
        return reinterpret_cast<Script*>(read->GetInstance());
    }

    // The script fields the component's type tree lists after its own.
    static std::vector<std::string> ScriptFieldNames(DurnexBehaviour& behaviour)
    {
        const TypeTree tree = BuildObjectTree(behaviour, 0);
        std::vector<std::string> names;
        bool pastName = false;
        for (const TypeTree& child : tree.m_Children)
        {
            if (pastName)
                names.push_back(child.m_Name.c_str());
            pastName = pastName || child.m_Name == "m_Name";
        }
        return names;
    }
};

TEST_F(CommonScriptClassesTest, ResolvingTheCommonClassesOnTheEngineImageLogsNothingMissing)
{
    std::vector<std::string> missing;
    for (const std::string& message : m_Log->Messages())
        if (MentionsMissingEntry(message))
            missing.push_back(message);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);

    // Every required entry of the table is filled, and from the engine image
    // where it is the engine's.
    const CommonScriptClasses& common = Common();
    for (int32_t index = 0; index < CommonScriptEntryCount(); ++index)
    {
        const CommonScriptEntry& entry = CommonScriptEntries()[index];
        switch (entry.kind)
        {
        case CommonEntryKind::RequiredClass:
        case CommonEntryKind::AttributeClass:
            if (entry.kind == CommonEntryKind::AttributeClass && entry.optional)
                break;
            EXPECT_NE(common.*entry.classSlot, nullptr) << entry.nameSpace << "." << entry.className;
            break;
        case CommonEntryKind::RequiredMethod:
            EXPECT_FALSE((common.*entry.methodSlot).IsNull()) << entry.className << "." << entry.methodName;
            break;
        default:
            break;
        }
    }
    EXPECT_EQ(common.characterInfo, EngineClass("CharacterInfo"));
    EXPECT_EQ(common.cacheIndex, EngineClass("CacheIndex"));
    EXPECT_EQ(common.serializePrivateVariables, EngineClass("SerializePrivateVariables"));
    EXPECT_EQ(common.hideInInspector, EngineClass("HideInInspector"));
}

TEST_F(CommonScriptClassesTest, CharacterInfoIsTheGlyphRecordAsAValueType)
{
    Durnex::Class* klass = EngineClass("CharacterInfo");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, Durnex::ClassOf<E::CharacterInfo>());
    EXPECT_TRUE(Durnex::ClassIsValueType(klass));
    EXPECT_FALSE(Durnex::ClassIsEnum(klass));
    EXPECT_EQ(FieldShapes(klass), (std::vector<std::string>{"index:System.Int32@0", "uv:OrvelEngine.Rect@4", "vert:OrvelEngine.Rect@20",
                                                            "width:System.Single@36", "size:System.Int32@40",
                                                            "style:System.Int32@44", "flipped:System.Boolean@48"}));
    EXPECT_EQ(Durnex::ClassInstanceSize(klass), Durnex::kObjectHeaderSize + 52);
    EXPECT_EQ(Durnex::ClassArrayElementSize(klass), 52);

    // A boxed record gives back what was put in.
    E::CharacterInfo glyph{};
    glyph.index = 'A';
    glyph.uv = E::Rect{0.25F, 0.5F, 0.125F, -0.0625F};
    glyph.vert = E::Rect{1, -2, 7, -9};
    glyph.width = 8;
    glyph.size = 14;
    glyph.style = 3;
    glyph.flipped = true;
    Ref<System::Object> boxed = Durnex::Box(glyph);
    ASSERT_NE(boxed.Get(), nullptr);
    EXPECT_EQ(Durnex::ObjectClass(boxed.Get()), klass);
    const auto* unboxed = static_cast<const E::CharacterInfo*>(Durnex::UnboxData(boxed.Get()));
    EXPECT_EQ(unboxed->index, 'A');
    EXPECT_EQ(unboxed->uv.height, -0.0625F);
    EXPECT_EQ(unboxed->vert.width, 7.0F);
    EXPECT_EQ(unboxed->style, 3);
    EXPECT_TRUE(unboxed->flipped);
}

TEST_F(CommonScriptClassesTest, CacheIndexIsTheDownloadCacheRecordAsAValueType)
{
    Durnex::Class* klass = EngineClass("CacheIndex");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, Durnex::ClassOf<E::CacheIndex>());
    EXPECT_TRUE(Durnex::ClassIsValueType(klass));
    EXPECT_EQ(FieldShapes(klass),
              (std::vector<std::string>{"name:System.String@0", "bytesUsed:System.Int32@8", "expires:System.Int32@12"}));
    EXPECT_EQ(Durnex::ClassInstanceSize(klass), Durnex::kObjectHeaderSize + 16);

    // The name is a reference the record keeps alive in an array.
    Ref<Durnex::Array<E::CacheIndex>> caches = Durnex::Array<E::CacheIndex>::New(1);
    (*caches)[0] = E::CacheIndex{Durnex::NewString("Shared"), 4096, 2147483647};
    EXPECT_EQ(Durnex::StringToUtf8((*caches)[0].name), "Shared");
    EXPECT_EQ((*caches)[0].expires, 2147483647);
}

TEST_F(CommonScriptClassesTest, SerializePrivateVariablesAndHideInInspectorAreAttributes)
{
    Durnex::Class* attribute = Durnex::ClassOf<System::Attribute>();
    for (const char* name : {"SerializePrivateVariables", "HideInInspector"})
    {
        SCOPED_TRACE(name);
        Durnex::Class* klass = EngineClass(name);
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(Durnex::ClassParent(klass), attribute);
        EXPECT_FALSE(Durnex::ClassIsValueType(klass));
        EXPECT_FALSE(Durnex::ClassIsAbstract(klass));
        EXPECT_TRUE(FieldShapes(klass).empty());
        EXPECT_EQ(Durnex::ClassInstanceSize(klass), Durnex::ClassInstanceSize(attribute));
    }
    EXPECT_EQ(EngineClass("SerializePrivateVariables"), Durnex::ClassOf<E::SerializePrivateVariables>());
    EXPECT_EQ(EngineClass("HideInInspector"), Durnex::ClassOf<E::HideInInspector>());
}

TEST_F(PrivateFieldSerializationTest, TheGameImageStartsWithoutMissingEntries)
{
    std::vector<std::string> missing;
    for (const std::string& message : m_Log->Messages())
        if (MentionsMissingEntry(message))
            missing.push_back(message);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    ScriptClass keeper = FindScriptClassInImage(Durnex::FindOpenImage(kGameImage), "", "KeepsPrivateFields");
    ASSERT_NE(keeper, nullptr);
    EXPECT_TRUE(ScriptClassHasAttribute(keeper, Common().serializePrivateVariables));
    EXPECT_FALSE(ScriptClassHasAttribute(FindScriptClassInImage(Durnex::FindOpenImage(kGameImage), "", "DropsPrivateFields"),
                                         Common().serializePrivateVariables));
}

TEST_F(PrivateFieldSerializationTest, AClassMarkedSerializePrivateVariablesKeepsItsPrivateFields)
{
    DurnexBehaviour* written = WrittenBehaviour<KeepsPrivateFields>("KeepsPrivateFields");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(ScriptFieldNames(*written), (std::vector<std::string>{"shown", "hidden", "note", "keptAnyway", "notInInspector"}));
    KeepsPrivateFields* read = ReadBack<KeepsPrivateFields>(*written);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->shown, 11);
    EXPECT_EQ(read->hidden, 22);
    ASSERT_NE(read->note.Get(), nullptr);
    EXPECT_EQ(Durnex::StringToUtf8(read->note), "kept in the file");
    EXPECT_EQ(read->keptAnyway, 33);
    // Hidden from the inspector, serialized all the same.
    EXPECT_EQ(read->notInInspector, 44);
    EXPECT_TRUE(m_Log->Errors().empty()) << ::testing::PrintToString(m_Log->Errors());
}

TEST_F(PrivateFieldSerializationTest, AClassWithoutTheMarkKeepsOnlyPublicAndSerializeFieldFields)
{
    DurnexBehaviour* written = WrittenBehaviour<DropsPrivateFields>("DropsPrivateFields");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(ScriptFieldNames(*written), (std::vector<std::string>{"shown", "keptAnyway", "notInInspector"}));
    DropsPrivateFields* read = ReadBack<DropsPrivateFields>(*written);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->shown, 11);
    EXPECT_EQ(read->hidden, 0);
    EXPECT_EQ(read->note.Get(), nullptr);
    EXPECT_EQ(read->keptAnyway, 33);
    EXPECT_EQ(read->notInInspector, 44);
    EXPECT_TRUE(m_Log->Errors().empty()) << ::testing::PrintToString(m_Log->Errors());
}

TEST_F(PrivateFieldSerializationTest, TheMarkCoversTheFieldsOfItsOwnClassOnly)
{
    DurnexBehaviour* written = WrittenBehaviour<DerivedFromKeeper>("DerivedFromKeeper");
    ASSERT_NE(written, nullptr);
    reinterpret_cast<DerivedFromKeeper*>(written->GetInstance())->ownHidden = 55;
    // The base's fields first, all of them; the derived class's private one
    // is not, its class carrying no mark of its own.
    EXPECT_EQ(ScriptFieldNames(*written), (std::vector<std::string>{"shown", "hidden", "note", "keptAnyway", "notInInspector"}));
    DerivedFromKeeper* read = ReadBack<DerivedFromKeeper>(*written);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->hidden, 22);
    EXPECT_EQ(read->ownHidden, 0);
}
} // namespace CommonScriptClassesTests
