// The manager's set of script assets: entering scripts, finding them by
// class and by class name, dropping the ones that are gone, and agreement
// between a read set and scripts entered later.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Durnex/Tests/DurnexScriptTestFixture.h"

namespace
{
class DurnexScriptLookupTest : public DurnexScriptFixture
{
protected:
    std::vector<InstanceID> SetIds() const
    {
        std::vector<InstanceID> ids;
        for (const PPtr<DurnexScript>& entry : m_Manager->GetScripts())
            ids.push_back(entry.GetInstanceID());
        return ids;
    }
    DurnexScript* Woken(const char* assembly, const char* nameSpace, const char* name)
    {
        DurnexScript* script = NewScript(assembly, nameSpace, name);
        script->AwakeAfterLoad(kAwakeFromCode);
        return script;
    }
};

TEST_F(DurnexScriptLookupTest, InitEntersEachScriptOnceInInstanceIdOrder)
{
    DurnexScript* a = NewScript("ScriptAssets.dll", "Game.Actors", "Enemy");
    DurnexScript* b = NewScript("ScriptAssets.dll", "Game.Actors", "Boss");
    DurnexScript* c = NewScript("GameScripts.dll", "", "Player");
    // Entering again (a second Init, or AddScript itself) changes nothing.
    b->Init(EngineString(), EngineString("Boss"), EngineString("Game.Actors"), EngineString("ScriptAssets.dll"), false);
    m_Manager->AddScript(*a);

    std::vector<InstanceID> expected = {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SetIds(), expected);

    // A script without an instance id cannot be found through the set.
    DurnexScript unregistered(kMemBaseObject, kCreateObjectDefault);
    m_Manager->AddScript(unregistered);
    EXPECT_EQ(SetIds(), expected);
}

TEST_F(DurnexScriptLookupTest, FindsByClassAndByBareClassName)
{
    DurnexScript* enemy = Woken("ScriptAssets.dll", "Game.Actors", "Enemy");
    DurnexScript* player = Woken("GameScripts.dll", "", "Player");
    DurnexScript* table = Woken("ScriptAssets.dll", "Game.Data", "LevelTable");
    DurnexScript* unresolved = NewScript("ScriptAssets.dll", "Game.Actors", "Boss");

    struct ClassCase
    {
        ScriptClass klass;
        DurnexScript* expected;
    };
    const ClassCase byClass[] = {
        {Class("ScriptAssets.dll", "Game.Actors", "Enemy"), enemy},
        {Class("GameScripts.dll", "", "Player"), player},
        {Class("ScriptAssets.dll", "Game.Data", "LevelTable"), table},
        // Not yet resolved: its class is not known to the set.
        {Class("ScriptAssets.dll", "Game.Actors", "Boss"), nullptr},
        {Class("GameScripts.dll", "", "Settings"), nullptr},
        {nullptr, nullptr},
    };
    for (const ClassCase& c : byClass)
        EXPECT_EQ(m_Manager->FindScriptForClass(c.klass), c.expected) << (c.klass ? ScriptClassName(c.klass) : "null");

    struct NameCase
    {
        const char* name;
        DurnexScript* expected;
    };
    const NameCase byName[] = {
        {"Enemy", enemy},
        {"Player", player},
        {"LevelTable", table},
        // Names, unlike classes, need no resolving.
        {"Boss", unresolved},
        {"Game.Actors.Enemy", nullptr},
        {"enemy", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const NameCase& c : byName)
        EXPECT_EQ(m_Manager->FindScriptByClassName(c.name), c.expected) << (c.name ? c.name : "null");
    EXPECT_EQ(m_Manager->GetScripts().size(), 4u);
}

TEST_F(DurnexScriptLookupTest, TwoScriptsOfOneNameGiveTheOneWithTheLowerInstanceId)
{
    DurnexScript* first = Woken("ScriptAssets.dll", "Game.Actors", "Enemy");
    DurnexScript* second = Woken("ScriptAssets.dll", "Game.Actors", "Enemy");
    DurnexScript* lower = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    EXPECT_EQ(m_Manager->FindScriptByClassName("Enemy"), lower);
    EXPECT_EQ(m_Manager->FindScriptForClass(Class("ScriptAssets.dll", "Game.Actors", "Enemy")), lower);
}

TEST_F(DurnexScriptLookupTest, ADestroyedScriptIsDroppedByTheWalkThatPassesIt)
{
    struct DropCase
    {
        const char* label;
        bool byName;
    };
    for (const DropCase& c : {DropCase{"by class", false}, DropCase{"by name", true}})
    {
        DurnexScript* gone = Woken("ScriptAssets.dll", "Game.Actors", "Enemy");
        DurnexScript* kept = Woken("ScriptAssets.dll", "Game.Actors", "Enemy");
        if (gone->GetInstanceID() > kept->GetInstanceID())
            std::swap(gone, kept);
        const InstanceID goneId = gone->GetInstanceID();
        Destroy(gone);
        ASSERT_EQ(m_Manager->GetScripts().count(PPtr<DurnexScript>(goneId)), 1u) << c.label;

        DurnexScript* found = c.byName ? m_Manager->FindScriptByClassName("Enemy")
                                       : m_Manager->FindScriptForClass(Class("ScriptAssets.dll", "Game.Actors", "Enemy"));
        EXPECT_EQ(found, kept) << c.label;
        EXPECT_EQ(m_Manager->GetScripts().count(PPtr<DurnexScript>(goneId)), 0u) << c.label;
        EXPECT_EQ(m_Manager->GetScripts().count(PPtr<DurnexScript>(kept->GetInstanceID())), 1u) << c.label;

        // When nothing matches, the walk covers the whole set and drops
        // every dead entry.
        const InstanceID keptId = kept->GetInstanceID();
        Destroy(kept);
        EXPECT_EQ(c.byName ? m_Manager->FindScriptByClassName("Nothing") : m_Manager->FindScriptForClass(Class("GameScripts.dll", "", "Settings")),
                  nullptr)
            << c.label;
        EXPECT_EQ(m_Manager->GetScripts().count(PPtr<DurnexScript>(keptId)), 0u) << c.label;
        EXPECT_TRUE(m_Manager->GetScripts().empty()) << c.label;
    }
}

TEST_F(DurnexScriptLookupTest, ASetReadFromDataAgreesWithScriptsEnteredLater)
{
    DurnexScript* enemy = Woken("ScriptAssets.dll", "Game.Actors", "Enemy");
    DurnexScript* player = Woken("GameScripts.dll", "", "Player");
    // A manager stream listing the enemy, a null entry and an id nothing has.
    const std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
        transfer.WriteValue(static_cast<int32_t>(3));
        for (InstanceID id : {enemy->GetInstanceID(), InstanceID(0), InstanceID(123456)})
            WriteReference(transfer, id);
        transfer.WriteValue(static_cast<int32_t>(0));
    });
    m_Manager->GetScripts().clear();
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { m_Manager->ReadObjectData(transfer); }));
    ASSERT_EQ(m_Manager->GetScripts().size(), 3u);

    // The read entry and the one AddScript makes for the same script are one.
    m_Manager->AddScript(*enemy);
    EXPECT_EQ(m_Manager->GetScripts().size(), 3u);
    m_Manager->AddScript(*player);
    EXPECT_EQ(m_Manager->GetScripts().size(), 4u);

    EXPECT_EQ(m_Manager->FindScriptByClassName("Player"), player);
    // Every entry that does not load is gone after a walk over the whole set.
    EXPECT_EQ(m_Manager->FindScriptByClassName("Nothing"), nullptr);
    std::vector<InstanceID> expected = {enemy->GetInstanceID(), player->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SetIds(), expected);
    EXPECT_EQ(m_Manager->FindScriptForClass(Class("ScriptAssets.dll", "Game.Actors", "Enemy")), enemy);
}
} // namespace
