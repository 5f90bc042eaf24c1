// Lookups by name from script code with a NUL in the name: no engine name
// holds one, so such a name finds nothing rather than what comes before it.
#include <string>
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/LayerMask.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/Transform.h"

namespace NameLookupNulScriptTests
{
namespace
{
using namespace SceneTest;

Ref<System::String> NameWithNul(const char* before, const char* after)
{
    std::string bytes = std::string(before) + '\0' + after;
    return Durnex::NewStringWithLength(bytes.data(), static_cast<int32_t>(bytes.size()));
}

class NameLookupNulTest : public Fixture
{
};

TEST_F(NameLookupNulTest, ANameHoldingANulFindsNothing)
{
    Script([] {
        Ref<E::GameObject> level = Durnex::New<E::GameObject>(S("Level"));
        Ref<E::GameObject> door = Durnex::New<E::GameObject>(S("Door"));
        door->get_transform()->SetParent(level->get_transform());
        // The names themselves still find their objects.
        ASSERT_TRUE(E::Object::op_Equality(E::GameObject::Find(S("Level/Door")), door));
        ASSERT_TRUE(E::Object::op_Equality(level->get_transform()->Find(S("Door")), door->get_transform()));
        ASSERT_NE(door->GetComponent(S("Transform")).Get(), nullptr);
        ASSERT_EQ(E::LayerMask::NameToLayer(S("Default")), 0);

        for (const char* after : {"", "x", "/Window"})
        {
            SCOPED_TRACE(after);
            EXPECT_EQ(E::GameObject::Find(NameWithNul("Level/Door", after)).Get(), nullptr);
            EXPECT_EQ(E::GameObject::Find(NameWithNul("Level", after)).Get(), nullptr);
            EXPECT_EQ(level->get_transform()->Find(NameWithNul("Door", after)).Get(), nullptr);
            EXPECT_EQ(door->GetComponent(NameWithNul("Transform", after)).Get(), nullptr);
            EXPECT_EQ(E::LayerMask::NameToLayer(NameWithNul("Default", after)), -1);
        }
    });
}
} // namespace
} // namespace NameLookupNulScriptTests
