#pragma once
// Fingers put on the engine's touch table the way the shell reports them:
// one full-screen view over a screen of the given size, touches merged with
// UpdateTouchTable and the input frame closed with EndInputFrame. Positions
// are screen pixels from the bottom left, as scripts read them.
#include <memory>
#include <vector>
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TouchTable.h"

class TouchInjector
{
public:
    void Start(int width, int height)
    {
        CreateScreenManager();
        SetIOSRenderingSize(width, height);
        m_Height = static_cast<float>(height);
        m_View.SetFrame(0.0F, 0.0F, static_cast<float>(width), m_Height);
        InitInputStores();
    }
    void Stop()
    {
        ShutdownInputStores();
        m_Changed.clear();
        m_Fingers.clear();
        m_Fingers.shrink_to_fit();
        DestroyScreenManager();
    }

    // A new finger at a screen point; answers its number for Move and Lift.
    int Down(float x, float y)
    {
        m_Fingers.push_back(std::make_unique<UITouch>(&m_View, ToView(x, y), kUITouchPhaseBegan, Tick()));
        m_Changed.push_back(m_Fingers.back().get());
        return static_cast<int>(m_Fingers.size()) - 1;
    }
    void Move(int finger, float x, float y)
    {
        UITouch& touch = *m_Fingers[static_cast<size_t>(finger)];
        touch.MoveTo(ToView(x, y), kUITouchPhaseMoved, Tick());
        NoteChanged(&touch);
    }
    void Lift(int finger) { End(finger, kUITouchPhaseEnded); }
    void Cancel(int finger) { End(finger, kUITouchPhaseCancelled); }

    // Reports this frame's changes in one event and closes the input frame.
    void EndFrame()
    {
        if (!m_Changed.empty())
        {
            UITouchSet all;
            for (const auto& finger : m_Fingers)
                if (finger->Phase() != kUITouchPhaseEnded && finger->Phase() != kUITouchPhaseCancelled)
                    all.push_back(finger.get());
            for (const UITouch* changed : m_Changed)
                if (!TouchSetContains(all, changed))
                    all.push_back(changed);
            UpdateTouchTable(m_Changed, all);
            m_Changed.clear();
        }
        EndInputFrame();
    }

private:
    void End(int finger, UITouchPhase phase)
    {
        UITouch& touch = *m_Fingers[static_cast<size_t>(finger)];
        touch.SetPhase(phase, Tick());
        NoteChanged(&touch);
    }
    // A touch changed twice in one frame is reported once, in its last state,
    // as the platform reports it.
    void NoteChanged(const UITouch* touch)
    {
        if (!TouchSetContains(m_Changed, touch))
            m_Changed.push_back(touch);
    }
    ViewPoint ToView(float x, float y) const { return ViewPoint{x, m_Height - y}; }
    double Tick()
    {
        m_Time += 0.01;
        return m_Time;
    }

    UIView m_View;
    float m_Height = 0.0F;
    double m_Time = 100.0;
    std::vector<std::unique_ptr<UITouch>> m_Fingers; // stable addresses
    UITouchSet m_Changed;
};

// The touch script calls (Input.touchCount, Input.GetTouch) and the rest of
// the input calls under their script names, for script code under test.
#include "Runtime/Misc/InputManager.h"
inline void RegisterTouchScriptCalls()
{
    RegisterInputInternalCalls();
}
