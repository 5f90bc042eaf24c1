// A skin written by an older skin script, whose custom styles field was
// still called "customStyles", read back through the PersistentManager from
// a real file: the behaviour becomes today's OrvelEngine.GUISkin with those
// styles in m_CustomStyles, found by name after the slots once enabled.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "ScriptAPI/GUISkin.h"
#include "ScriptAPI/GUIStyle.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace GUISkinFormerFieldTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

// Registers a script image holding a class with the older field layout, writes a behaviour of that
// class to a file next to a script row describing the present class, and checks what the loader
// makes of the pair. The fixture starts the engine with that image before it creates the file
// manager, and takes things down from the loaded objects back to the engine. WriteFormerSkin has
// to run before instance ids are asked for, as the objects behind them are read from its file.
constexpr const char* kFormerSkinImage = "FormerSkinScripts.dll";
// A bare name: the writer joins it to the temporary folder, and the reader finds it there because
// that folder is the base directory.
constexpr const char* kSkinFile = "skins.assets";

// The older skin script: today's fields in today's order, the custom styles
// under their former name.
class FormerGUISkin : public E::ScriptableObject
{
public:
    // The order of these fields has to agree with the registration below and with the present
    // skin. A moved field would shift the data of those after it.
    Ref<E::Font> m_Font;
    Ref<E::GUIStyle> m_box, m_button, m_toggle, m_label, m_textField, m_textArea, m_window, m_horizontalSlider,
        m_horizontalSliderThumb, m_verticalSlider, m_verticalSliderThumb, m_horizontalScrollbar, m_horizontalScrollbarThumb,
        m_horizontalScrollbarLeftButton, m_horizontalScrollbarRightButton, m_verticalScrollbar, m_verticalScrollbarThumb,
        m_verticalScrollbarUpButton, m_verticalScrollbarDownButton, m_ScrollView;
    // The one field whose name differs from the present skin's m_CustomStyles; its type and its
    // place before the settings are the same.
    Ref<E::GUISkin::StyleArray> customStyles;
    Ref<E::GUISettings> m_Settings;
};

void RegisterFormerSkinScripts(Durnex::Image* image)
{
    using namespace Durnex;
    // The parent class and the field types come from the engine's image, so that image is opened
    // before the class is built.
    OpenImage("OrvelEngine.dll");
    using S = FormerGUISkin;
    // The strings given to Field are the names the runtime knows the fields by. The namespace is
    // empty, and the later FindClass call has to ask for it the same way.
    ClassBuilder<S>(image, "", "FormerGUISkin")
        .Parent<E::ScriptableObject>()
        .Field("m_Font", &S::m_Font)
        .Field("m_box", &S::m_box)
        .Field("m_button", &S::m_button)
        .Field("m_toggle", &S::m_toggle)
        .Field("m_label", &S::m_label)
        .Field("m_textField", &S::m_textField)
        .Field("m_textArea", &S::m_textArea)
        .Field("m_window", &S::m_window)
        .Field("m_horizontalSlider", &S::m_horizontalSlider)
        .Field("m_horizontalSliderThumb", &S::m_horizontalSliderThumb)
        .Field("m_verticalSlider", &S::m_verticalSlider)
        .Field("m_verticalSliderThumb", &S::m_verticalSliderThumb)
        .Field("m_horizontalScrollbar", &S::m_horizontalScrollbar)
        .Field("m_horizontalScrollbarThumb", &S::m_horizontalScrollbarThumb)
        .Field("m_horizontalScrollbarLeftButton", &S::m_horizontalScrollbarLeftButton)
        .Field("m_horizontalScrollbarRightButton", &S::m_horizontalScrollbarRightButton)
        .Field("m_verticalScrollbar", &S::m_verticalScrollbar)
        .Field("m_verticalScrollbarThumb", &S::m_verticalScrollbarThumb)
        .Field("m_verticalScrollbarUpButton", &S::m_verticalScrollbarUpButton)
        .Field("m_verticalScrollbarDownButton", &S::m_verticalScrollbarDownButton)
        .Field("m_ScrollView", &S::m_ScrollView)
        .Field("customStyles", &S::customStyles)
        .Field("m_Settings", &S::m_Settings)
        .Build();
}

namespace
{
class GUISkinFormerFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        // A failed ASSERT inside a helper only returns from the helper, so this wrapper is needed
        // to stop SetUp as well.
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kFormerSkinImage, &RegisterFormerSkinScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kFormerSkinImage);
        m_Log.reset();
        // Drops what the start-up logged, which lets the test demand an empty log after the load.
        m_Log.emplace();
        // Set before any file is looked up, because the skin file is asked for by its bare name.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        // Zero means that no id was assigned. The object is looked up by id rather than by a kept
        // pointer, since a test that stopped early may not have loaded it.
        if (m_Loaded != 0)
            if (::Object* live = FindLiveObject(m_Loaded))
                DeleteObject(live);
        // The script goes after the behaviour that refers to it.
        if (m_LoadedScript != 0)
            if (::Object* live = FindLiveObject(m_LoadedScript))
                DeleteObject(live);
        DestroyPersistentManager();
        ClearBaseDirectory();
        m_Log.reset();
        ::GUIStyle::ForgetDefaultFonts();
        // Comes last, because the deletions above deal with script objects and need the engine
        // running.
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // The fixed height serves as a mark that tells the styles apart after the load, independent of
    // their names. It creates script objects, so callers run it inside RaisedBy.
    static Ref<E::GUIStyle> NamedStyle(const char* name, float fixedHeight)
    {
        Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
        style->set_name(Durnex::NewString(name));
        style->set_fixedHeight(fixedHeight);
        return style;
    }

    // The skin behaviour at path id 2 with the older script's fields; its
    // script row at path id 1 names today's GUISkin, as the script asset of
    // a class renamed in place does.
    void WriteFormerSkin()
    {
        SceneFileWriter file;
        // Two script objects are needed: this one only lends its serialized body, while the other
        // gives the behaviour an instance with the older layout.
        auto* current = SceneFileWriter::Make<DurnexScript>();
        auto* former = SceneFileWriter::Make<DurnexScript>();
        ASSERT_NE(current, nullptr);
        ASSERT_NE(former, nullptr);
        current->InitFromClass(Durnex::ClassOf<E::GUISkin>());
        current->SetName("GUISkin");
        former->InitFromClass(Durnex::FindClass(Durnex::FindOpenImage(kFormerSkinImage), "", "FormerGUISkin"));
        former->SetName("GUISkin");
        // Has to come before SetScript below, which needs a script that is ready to make an
        // instance of its class.
        former->AwakeAfterLoad(kAwakeInstantiated);
        // Stores the first script's identity with the second one's content. The behaviour's
        // reference to the former script thus leads, once read back, to a row that names today's
        // skin.
        file.AddWithBody(*former, WriteObjectBody(*current));
        // Its body has been taken by now and it was not added to the file itself, so it is deleted
        // here.
        DeleteObject(current);

        auto* behaviour = SceneFileWriter::Make<DurnexBehaviour>();
        ASSERT_NE(behaviour, nullptr);
        // Makes the behaviour's instance one of FormerGUISkin, which is what allows the unchecked
        // cast on the next line.
        behaviour->SetScript(former->GetInstanceID());
        auto* skin = reinterpret_cast<FormerGUISkin*>(behaviour->GetInstance());
        ASSERT_NE(skin, nullptr);
        System::Exception* raised = DurnexTest::RaisedBy([&] {
            Ref<E::GUISkin::StyleArray> styles = E::GUISkin::StyleArray::New(2);
            (*styles)[0] = NamedStyle("Quest Panel", 21.0F);
            (*styles)[1] = NamedStyle("Quest Tag", 9.0F);
            // Two custom styles, one slot and the settings are filled. The remaining slots are
            // written as they stand.
            skin->customStyles = styles;
            skin->m_button = NamedStyle("button", 30.0F);
            skin->m_Settings = Durnex::New<E::GUISettings>();
        });
        ASSERT_EQ(raised, nullptr);
        // Added second, after the script, which gives it path id 2. The test asks for both objects
        // by these numbers.
        file.Add(*behaviour);
        ASSERT_TRUE(file.Write(m_Folder.File(kSkinFile)));
    }

    TestSupport::TempDirectory m_Folder{"former-skin-field"};
    DurnexManager* m_Manager = nullptr;
    PersistentManager* m_Files = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    InstanceID m_Loaded = 0;
    InstanceID m_LoadedScript = 0;
};
} // namespace

TEST_F(GUISkinFormerFieldTest, CustomStylesWrittenUnderTheFormerNameLoadIntoTheSkinsCustomStyles)
{
    ASSERT_NO_FATAL_FAILURE(WriteFormerSkin());
    // Both ids are stored in the fixture before anything is loaded, so TearDown can delete the
    // objects even if a later check stops the test.
    m_LoadedScript = m_Files->InstanceIdFromPathAndPathId(kSkinFile, 1);
    m_Loaded = m_Files->InstanceIdFromPathAndPathId(kSkinFile, 2);
    // Asking for the object by id is what reads it from the file. The cast gives null if nothing,
    // or something other than a behaviour, comes back.
    auto* behaviour = dynamic_cast<DurnexBehaviour*>(ObjectFromInstanceId(m_Loaded));
    ASSERT_NE(behaviour, nullptr);
    // Must come before the cast below, which checks nothing: an instance still of the older class
    // would be read as the wrong type.
    ASSERT_EQ(Durnex::ObjectClass(reinterpret_cast<System::Object*>(behaviour->GetInstance())), Durnex::ClassOf<E::GUISkin>());
    auto* skin = reinterpret_cast<E::GUISkin*>(behaviour->GetInstance());
    // Read without a word: the layout matched byte for byte.
    EXPECT_TRUE(m_Log->Messages().empty()) << ::testing::PrintToString(m_Log->Messages());

    // An ASSERT in this lambda leaves only the lambda and raises nothing, so a failure there is
    // recorded by the test framework and not by the returned exception.
    System::Exception* raised = DurnexTest::RaisedBy([&] {
        ASSERT_NE(skin->m_CustomStyles.Get(), nullptr);
        ASSERT_EQ(skin->m_CustomStyles->Length(), 2);
        // Three lookups for two styles. The differing case shows that names are matched without
        // regard to it, and the index says which stored element must be found.
        const struct
        {
            const char* lookedUp;
            int32_t index;
            float fixedHeight;
        } kCases[] = {{"Quest Panel", 0, 21.0F}, {"quest tag", 1, 9.0F}, {"QUEST PANEL", 0, 21.0F}};
        for (const auto& expected : kCases)
        {
            SCOPED_TRACE(expected.lookedUp);
            Ref<E::GUIStyle> stored = (*skin->m_CustomStyles)[expected.index];
            ASSERT_NE(stored.Get(), nullptr);
            EXPECT_EQ(stored->get_fixedHeight(), expected.fixedHeight);
            // The skin enabled at its load built its cache with them.
            EXPECT_EQ(skin->FindStyle(Durnex::NewString(expected.lookedUp)).Get(), stored.Get());
        }
        // The stored name keeps its capitals even though lookups ignore case.
        EXPECT_EQ(Durnex::StringToUtf8((*skin->m_CustomStyles)[1]->get_name()), "Quest Tag");
        // The slots written beside them stay theirs.
        ASSERT_NE(skin->m_button.Get(), nullptr);
        EXPECT_EQ(skin->m_button->get_fixedHeight(), 30.0F);
        EXPECT_EQ(skin->FindStyle(Durnex::NewString("button")).Get(), skin->m_button.Get());
    });
    EXPECT_EQ(raised, nullptr);
    // Checked again after the lookups: a FindStyle that complained would have passed the first
    // check, which covers only the load.
    EXPECT_TRUE(m_Log->Messages().empty()) << ::testing::PrintToString(m_Log->Messages());
}
} // namespace GUISkinFormerFieldTests
