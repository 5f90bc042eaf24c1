/*
 * Turns a numbered placeholder into a displayed collectible and reports its pickup to the level
 * session. Start parses the number, checks it against the session's items and builds the holder
 * and display; a frame later the saved state may remove the item again. From then on Collect can
 * end it. Both endings set m_Gone, message the display and destroy the placeholder, and both rely
 * on the index that SetUp has checked.
 */
#include "Game/World/Level/NumberedCollectible.h"
#include <charconv>
#include <string>
#include "Game/Core/GameText.h"
#include "Game/Core/LevelSession.h"
#include "Game/GameNames.h"
#include "Game/World/Level/CollectibleDisplay.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
using GameText::S;
using GameText::Std;
namespace E = OrvelEngine;
namespace N = GameNames;

void NumberedCollectible::Start()
{
    SetUp();
    StartCoroutine(Durnex::NewString(N::kSavedStateRoutine));
}

Durnex::Enumerator NumberedCollectible::SavedStateRoutine()
{
    // Every Start of the scene, the level session's included, has run by the next frame.
    co_yield nullptr;
    ApplySavedState();
}

// Takes the text between the first and second '_', or up to the end of the name, and accepts it
// only if the whole piece is a number that fits int32_t. "Item_2" and "Item_2_b" both give 2,
// while "Item_2b" and "Item_" throw. A negative number parses here and is refused by SetUp.
int32_t NumberedCollectible::ParseIndex()
{
    const std::string name = Std(get_ownerGameObject()->get_name());
    const size_t first = name.find('_');
    if (first == std::string::npos)
        Durnex::ThrowIndexOutOfRangeException("'%s' has no item number after a '_'", name.c_str());
    const size_t end = name.find('_', first + 1);
    const std::string piece = name.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
    int32_t value = 0;
    const char* begin = piece.data();
    const char* last = piece.data() + piece.size();
    // std::from_chars accepts a leading minus but no plus, so a plus is stepped over first.
    if (begin != last && *begin == '+')
        ++begin;
    auto [stop, error] = std::from_chars(begin, last, value);
    if (error != std::errc() || stop != last || begin == last)
        Durnex::ThrowFormatException("'%s' in '%s' is not an item number", piece.c_str(), name.c_str());
    return value;
}

void NumberedCollectible::SetUp()
{
    index = ParseIndex();
    Ref<LevelSession> session = LevelSession::get_instance();
    // Refused before the spot is moved or a display is made for it.
    Ref<LevelSession::Records> items = session->get_Items();
    // Without a record array the count is 0, which makes the range check below refuse every index.
    const int32_t count = items.Get() != nullptr ? items->Length() : 0;
    if (index < 0 || index >= count)
        Durnex::ThrowIndexOutOfRangeException("the item number %d of '%s' is not one of the level's %d items", index,
                                              Std(get_ownerGameObject()->get_name()).c_str(), count);
    Ref<E::Transform> own = get_transform();
    // Remembered before the placeholder moves under the holder, because the holder itself goes
    // under this parent at the end.
    startParent = own->get_parentTransform();
    const std::string number = std::to_string(index);
    const E::Vector3 at = own->get_position();

    Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(N::kItemHolderPrefix + number + N::kItemHolderSuffix));
    Ref<E::Transform> holderTransform = holder->get_transform();
    holderTransform->set_position(at);
    own->SetParent(holderTransform);

    // The path ends in the level number and the item number: level 3, item 1 ends in "3_1".
    const std::string path = N::kItemPrefabPrefix + Std(session->get_AreaName()) + N::kItemPrefabLevelSeparator +
                             std::to_string(session->get_LevelNumber()) + "_" + number;
    Ref<E::Object> prefab = E::Resources::Load(S(path), Durnex::TypeOf<E::GameObject>());
    if (!prefab)
        Durnex::ThrowNullReferenceException("no collectible display at '%s'", path.c_str());
    display = Durnex::As<E::GameObject>(
        E::Object::InstantiateAt(prefab, E::Vector3{at.x, at.y, at.z + 0.5F}, E::Quaternion::get_identityRotation()));
    if (!display)
        Durnex::ThrowNullReferenceException("the collectible display at '%s' is no game object", path.c_str());

    Ref<E::Transform> graphics = display->get_transform()->Find(S(N::kGraphicsChild));
    if (!graphics)
        Durnex::ThrowNullReferenceException("the display at '%s' has no '%s' child", path.c_str(), N::kGraphicsChild);
    graphics->set_rotation(E::Quaternion::FromEulerDegrees(0.0F, mirrored ? 180.0F : 0.0F, 0.0F));
    display->set_name(S(N::kItemDisplayPrefix + number));
    display->get_transform()->SetParent(holderTransform);

    Ref<CollectibleDisplay> shown = display->GetComponent<CollectibleDisplay>();
    if (!shown)
        Durnex::ThrowNullReferenceException("the display at '%s' has no CollectibleDisplay", path.c_str());
    // Reached only with a valid index and a complete display, so a set-up that threw earlier
    // registers nothing in the session.
    session->SetItemName(index, shown->itemName);
    session->SetItemIndex(index);
    holderTransform->SetParent(startParent);
}

void NumberedCollectible::ApplySavedState()
{
    Ref<LevelSession::Records> items = LevelSession::get_instance()->get_Items();
    if ((*items)[index]->foundBefore)
        RemoveFound();
}

void NumberedCollectible::RemoveFound()
{
    // Set first, so a Collect that arrives before the placeholder is really destroyed returns
    // early and does not mark the old find again.
    m_Gone = true;
    SendToDisplay(false);
    E::Object::Destroy(get_ownerGameObject());
}

void NumberedCollectible::Collect()
{
    if (m_Gone)
        return;
    m_Gone = true;
    SendToDisplay(true);
    LevelSession::get_instance()->MarkItemFound(index);
    E::Object::Destroy(get_ownerGameObject());
}

// True announces a fresh pickup, false an item found in an earlier play. Without a display nothing
// is sent, and a display that has no receiver for the message is accepted.
void NumberedCollectible::SendToDisplay(bool collected)
{
    if (display)
        display->SendMessage(S(N::kShowCollected), Durnex::Box<bool>(collected), E::SendMessageOptions::DontRequireReceiver);
}
