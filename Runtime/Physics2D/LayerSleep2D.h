#pragma once
// Sleep and speed limits that Box2D compiles in. When the settings ask for
// other sleep values, Box2D's own sleep is switched off and this class puts
// islands to sleep after each step, forming them as the library does; speed
// limits below the library's are kept by clamping velocities before each step.
#include <cstdint>
#include <unordered_map>
#include <vector>

class b2Body;
class b2World;
struct Physics2DTuning;

class LayerSleep2D
{
public:
    // Whether the tuning's time and tolerances are the library's compiled ones.
    static bool LibrarySleeps(const Physics2DTuning& tuning);
    // Whether a translation or rotation limit lies below the library's.
    static bool LimitsSpeed(const Physics2DTuning& tuning);

    // Before the world steps: the library's sleep on or off as the tuning
    // asks, and velocities clamped so that no body moves farther in the step
    // than the limits allow.
    void BeforeStep(b2World& world, const Physics2DTuning& tuning, float step);
    // After the step, while the layer owns sleep: each body's timer grows
    // while it is slower than both tolerances (else restarts), and an island
    // whose smallest timer reaches the time to sleep goes to sleep whole.
    void AfterStep(b2World& world, const Physics2DTuning& tuning, float step);

    // The body's timer starts again (it was woken or moved from outside).
    void RestartTimer(const b2Body& body);
    void ForgetBody(const b2Body& body) { m_Timers.erase(&body); }
    // The world is gone: a new one starts with the library's sleep on.
    void Clear()
    {
        m_Timers.clear();
        m_OwnsSleep = false;
    }

    bool OwnsSleep() const { return m_OwnsSleep; }
    // Seconds the body has been slow enough to sleep, under the layer.
    float GetTimer(const b2Body& body) const;

private:
    struct Timer
    {
        float seconds = 0.0f;
        uint32_t visit = 0;
    };

    std::unordered_map<const b2Body*, Timer> m_Timers;
    std::vector<b2Body*> m_Stack;
    std::vector<std::pair<b2Body*, Timer*>> m_Island;
    uint32_t m_Visit = 0;
    bool m_OwnsSleep = false;
};
