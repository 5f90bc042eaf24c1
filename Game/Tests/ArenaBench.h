#pragma once
// The arena enemies' bench: the enemy bench's level with a registered hero,
// prefabs parked far off whose copies note their making (name and game
// time) through a SpawnNote, marker points, the script exceptions the
// engine logs, and frames run until a condition holds.
#include <functional>
#include <string>
#include <vector>
#include "Game/Core/PrefsStore.h"
#include "Game/TestSupport/EnemyBench.h"
#include "Game/World/Enemies/ArenaNames.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"

namespace GameTest
{
struct ArenaExceptionLog
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_Lines;
        return s_Lines;
    }
    static void Write(const char* message, const char*, const char*, int, const char*, int, int, int, int)
    {
        Lines().emplace_back(message != nullptr ? message : "");
    }
};

class ArenaTest : public EnemyTest
{
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        if (HasFatalFailure())
            return;
        ArenaExceptionLog::Lines().clear();
        SetScriptExceptionEntryWriter(&ArenaExceptionLog::Write);
        Script([&] {
            Ref<E::GameObject> hero = Durnex::New<E::GameObject>(S("Hero"));
            m_Hero = hero->get_transform();
            m_Session->RegisterPlayer(m_Hero);
        });
    }
    void TearDown() override
    {
        SetScriptExceptionEntryWriter(nullptr);
        // Memory of the engine's allocators goes back before they do.
        std::vector<std::string>().swap(ArenaExceptionLog::Lines());
        EnemyTest::TearDown();
    }

    void PlaceHero(float x, float y) { Script([&] { m_Hero->set_position(E::Vector3{x, y, 0.0F}); }); }

    // A prefab parked far off: a live object whose copies note themselves.
    static Ref<E::GameObject> Prefab(const std::string& name)
    {
        Ref<E::GameObject> prefab;
        InScript([&] {
            prefab = Durnex::New<E::GameObject>(S(name));
            prefab->get_transform()->set_position(E::Vector3{500.0F, 500.0F, 0.0F});
            prefab->AddComponent<SpawnNote>();
        });
        return prefab;
    }
    // A marker point, optionally taking the messages sent to it.
    static Ref<E::Transform> Point(const std::string& name, float x, float y, bool receiver = false)
    {
        Ref<E::Transform> point;
        InScript([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            holder->get_transform()->set_position(E::Vector3{x, y, 0.0F});
            if (receiver)
                holder->AddComponent<MessageReceiver>();
            point = holder->get_transform();
        });
        return point;
    }
    static Ref<Durnex::Array<Ref<E::Transform>>> Points(std::initializer_list<Ref<E::Transform>> points)
    {
        Ref<Durnex::Array<Ref<E::Transform>>> array = Durnex::Array<Ref<E::Transform>>::New(static_cast<int32_t>(points.size()));
        int32_t i = 0;
        for (const Ref<E::Transform>& point : points)
            (*array)[i++] = point;
        return array;
    }

    // The copies of the named prefab made so far, in order.
    static std::vector<EnemyNote> Copies(const std::string& prefabName)
    {
        return NotesOf(nullptr, (prefabName + "(Clone)").c_str());
    }
    static std::vector<float> CopyTimes(const std::string& prefabName)
    {
        std::vector<float> times;
        for (const EnemyNote& note : Copies(prefabName))
            times.push_back(note.time);
        return times;
    }
    // The component of type T on the copy a note came from.
    template<class T>
    static Ref<T> CopyComponent(const EnemyNote& note)
    {
        Ref<SpawnNote> spawn(static_cast<SpawnNote*>(const_cast<void*>(note.source)));
        return ScriptValue([&] { return spawn->GetComponent<T>(); });
    }
    // The messages named `name` a marker point took, with their times.
    static std::vector<float> MessageTimes(const Ref<E::Transform>& point, const char* name)
    {
        Ref<MessageReceiver> receiver = ScriptValue([&] { return point->GetComponent<MessageReceiver>(); });
        std::vector<float> times;
        for (const EnemyNote& note : NotesOf(receiver.Get(), name))
            times.push_back(note.time);
        return times;
    }

    // Frames until `done` holds (checked after each); the game time then,
    // or a negative time when `seconds` ran out first.
    double RunUntil(const std::function<bool()>& done, float seconds)
    {
        const int frames = static_cast<int>(seconds / m_Clock->Step() + 0.5F);
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            if (done())
                return Now();
        }
        return -1.0;
    }
    static void SendByName(const Ref<E::Component>& component, const char* message)
    {
        Script([&] { component->get_ownerGameObject()->SendMessage(S(message), E::SendMessageOptions::RequireReceiver); });
    }
    static void SetIntroPanSeen(bool seen)
    {
        Script([&] { PrefsStore::SetBool(GameNames::kIntroPanSeenKey, seen, false); });
    }
    static size_t LoggedContaining(const std::string& text)
    {
        size_t count = 0;
        for (const std::string& line : ArenaExceptionLog::Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    Ref<E::Transform> m_Hero;
};
} // namespace GameTest
