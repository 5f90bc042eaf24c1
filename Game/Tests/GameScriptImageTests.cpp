// The game's script image registers whole, started as the game's tests
// start it: no field, method or parameter of a game class is left out for a
// C++ type without a script class. The hero's references are the case in
// point: the controller and the animation driver refer to each other, and
// the hit points and the attack, registered before them, refer to them.
// Those references are found at run time (on the hero at start-up, or
// through the level session's player), so they are not stored with scenes.
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>
#include "Game/GameScriptImage.h"
#include "Game/Player/PlayerAnimationDriver.h"
#include "Game/Player/PlayerAttack.h"
#include "Game/Player/PlayerController.h"
#include "Game/World/Enemies/BossHitPoints.h"
#include "Game/World/Enemies/GuardedHitPoints.h"
#include "Game/World/Enemies/HitPoints.h"
#include "Platform/Foundation/TestSupport/PrivatePreferencesFolder.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"

namespace GameScriptImageTests
{
namespace
{
// The class a registration fault names ("Field 'f' of class C has the C++
// type ...", "Method C::m returns ...", "Parameter n of method C::m has
// ..."), or "" for another entry.
std::string FaultClass(const std::string& message)
{
    if (message.find("which has no script class") == std::string::npos)
        return "";
    static const std::regex kField(R"(^Field '[^']*' of class (\S+) has )");
    static const std::regex kMethod(R"(^(?:Method|Parameter \d+ of method) (\S+)::)");
    std::smatch match;
    if (std::regex_search(message, match, kField) || std::regex_search(message, match, kMethod))
        return match[1];
    return "";
}

// The game's image as the game's tests register it, noting that it was
// registered while the test heard the log.
bool s_Registered = false;
void RegisterGameImageHeard(Durnex::Image* image)
{
    s_Registered = true;
    RegisterGameScriptImage(image);
}

class GameScriptImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestSupport::UsePrivatePreferencesFolder();
        s_Registered = false;
        std::optional<TestSupport::LogCapture> log;
        log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameImageHeard));
        m_Manager = EngineScriptStartup::InstallScriptManager(kGameImageName);
        m_Logged = log->Messages();
        log.reset();
        ASSERT_TRUE(s_Registered) << "the image registers while the log is heard";
        m_Image = Durnex::FindOpenImage(kGameImageName);
        ASSERT_NE(m_Image, nullptr);
    }
    void TearDown() override { EngineScriptStartup::StopEngine(m_Manager); }

    // The registration faults that name a class of the game's image.
    std::vector<std::string> GameFaults() const
    {
        std::vector<std::string> faults;
        for (const std::string& message : m_Logged)
        {
            const std::string name = FaultClass(message);
            if (!name.empty() && name.find('.') == std::string::npos && Durnex::FindClass(m_Image, "", name.c_str()) != nullptr)
                faults.push_back(message);
        }
        return faults;
    }

    DurnexManager* m_Manager = nullptr;
    Durnex::Image* m_Image = nullptr;
    std::vector<std::string> m_Logged;
};

TEST_F(GameScriptImageTest, NoFieldMethodOrParameterOfAGameClassIsLeftOutForAMissingScriptClass)
{
    std::string faults;
    for (const std::string& fault : GameFaults())
        faults += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults;
}

struct HeroReference
{
    const char* owner;
    const char* field;
    Durnex::Class* (*ownerClass)();
    Durnex::Class* (*fieldClass)();
    int32_t offset;
    bool foundAtRunTime; // registered as such, so not stored with scenes
};

TEST_F(GameScriptImageTest, TheHerosReferencesAreFieldsOfTheClassesTheyName)
{
    using Durnex::ClassOf;
    const HeroReference references[] = {
        {"HitPoints", "playerController", &ClassOf<HitPoints>, &ClassOf<PlayerController>,
         Durnex::Detail::MemberOffset(&HitPoints::playerController), true},
        {"PlayerAttack", "animationDriver", &ClassOf<PlayerAttack>, &ClassOf<PlayerAnimationDriver>,
         Durnex::Detail::MemberOffset(&PlayerAttack::animationDriver), true},
        {"PlayerController", "animationDriver", &ClassOf<PlayerController>, &ClassOf<PlayerAnimationDriver>,
         Durnex::Detail::MemberOffset(&PlayerController::animationDriver), true},
        // The reference back, which was whole before (a public field, as it was).
        {"PlayerAnimationDriver", "controller", &ClassOf<PlayerAnimationDriver>, &ClassOf<PlayerController>,
         Durnex::Detail::MemberOffset(&PlayerAnimationDriver::controller), false},
    };
    for (const HeroReference& reference : references)
    {
        SCOPED_TRACE(std::string(reference.owner) + "." + reference.field);
        Durnex::Class* owner = Durnex::FindClass(m_Image, "", reference.owner);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner, reference.ownerClass()) << "the class of the C++ type";
        Durnex::Field* field = Durnex::FindField(owner, reference.field);
        ASSERT_NE(field, nullptr) << "the field exists";
        EXPECT_EQ(Durnex::FieldParent(field), owner);
        EXPECT_EQ(Durnex::TypeClass(Durnex::FieldType(field)), reference.fieldClass());
        EXPECT_EQ(Durnex::FieldOffset(field), reference.offset) << "it is the C++ member";
        const uint16_t flags = Durnex::FieldFlags(field);
        EXPECT_EQ(flags & Durnex::kFieldStatic, 0);
        EXPECT_EQ(flags & Durnex::kFieldAccessMask,
                  static_cast<int>(reference.foundAtRunTime ? Durnex::kFieldPrivate : Durnex::kFieldPublic));
    }
    // The hit points' subclasses inherit the player's controller.
    for (Durnex::Class* subclass : {ClassOf<GuardedHitPoints>(), ClassOf<BossHitPoints>()})
    {
        ASSERT_NE(subclass, nullptr);
        Durnex::Field* field = Durnex::FindField(subclass, "playerController");
        ASSERT_NE(field, nullptr) << Durnex::ClassName(subclass);
        EXPECT_EQ(Durnex::FieldParent(field), ClassOf<HitPoints>());
    }
}

TEST_F(GameScriptImageTest, TheHerosClassesKeepTheirPlaceInTheImage)
{
    // Begun early, built in their own place: after the attack, the
    // controller before the surface zones, the driver after them.
    std::vector<std::string> order;
    for (int32_t i = 0; i < Durnex::ImageClassCount(m_Image); ++i)
    {
        const std::string name = Durnex::ClassName(Durnex::ImageClassAt(m_Image, i));
        if (name == "PlayerAttack" || name == "MoveSettings" || name == "PlayerController" || name == "SurfaceTrigger" ||
            name == "PlayerAnimationDriver" || name == "HitPoints")
            order.push_back(name);
    }
    const std::vector<std::string> expected = {"HitPoints",        "PlayerAttack",   "MoveSettings",
                                               "PlayerController", "SurfaceTrigger", "PlayerAnimationDriver"};
    EXPECT_EQ(order, expected);
}
} // namespace
} // namespace GameScriptImageTests
