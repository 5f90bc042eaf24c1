#pragma once
#include <cstdint>
#include <vector>
#include "Platform/UIKit/UIView.h"

// The platform's touch phases; the engine's touch records use the same
// numbers.
enum UITouchPhase : int32_t
{
    kUITouchPhaseBegan = 0,
    kUITouchPhaseMoved = 1,
    kUITouchPhaseStationary = 2,
    kUITouchPhaseEnded = 3,
    kUITouchPhaseCancelled = 4,
};

// One finger on the glass as the platform reports it: the same object for
// the whole life of the touch, updated before every event that carries it.
// Locations are kept in window points and converted into any view.
class UITouch
{
public:
    UITouch() = default;
    UITouch(UIView* view, ViewPoint windowLocation, UITouchPhase phase, double timestamp)
        : m_View(view), m_Location(windowLocation), m_PreviousLocation(windowLocation), m_Phase(phase), m_Timestamp(timestamp)
    {
    }

    UIView* View() const { return m_View; }
    UITouchPhase Phase() const { return m_Phase; }
    int32_t TapCount() const { return m_TapCount; }
    // Seconds since the system started.
    double Timestamp() const { return m_Timestamp; }

    // Null: window coordinates.
    ViewPoint LocationInView(const UIView* view) const { return InView(view, m_Location); }
    ViewPoint PreviousLocationInView(const UIView* view) const { return InView(view, m_PreviousLocation); }

    // The next report of this touch: the current location becomes the
    // previous one.
    void MoveTo(ViewPoint windowLocation, UITouchPhase phase, double timestamp)
    {
        m_PreviousLocation = m_Location;
        m_Location = windowLocation;
        m_Phase = phase;
        m_Timestamp = timestamp;
    }
    void SetPhase(UITouchPhase phase, double timestamp)
    {
        m_PreviousLocation = m_Location;
        m_Phase = phase;
        m_Timestamp = timestamp;
    }
    void SetTapCount(int32_t count) { m_TapCount = count; }
    void SetView(UIView* view) { m_View = view; }
    void SetPreviousLocation(ViewPoint windowLocation) { m_PreviousLocation = windowLocation; }

private:
    static ViewPoint InView(const UIView* view, const ViewPoint& point)
    {
        return view != nullptr ? view->ConvertFromWindow(point) : point;
    }

    UIView* m_View = nullptr;
    ViewPoint m_Location;
    ViewPoint m_PreviousLocation;
    UITouchPhase m_Phase = kUITouchPhaseBegan;
    int32_t m_TapCount = 1;
    double m_Timestamp = 0.0;
};

// A set of touches in the platform's enumeration order; touches are
// identified by address.
typedef std::vector<const UITouch*> UITouchSet;

inline bool TouchSetContains(const UITouchSet& set, const UITouch* touch)
{
    for (const UITouch* member : set)
        if (member == touch)
            return true;
    return false;
}

// One touch event: every touch of the event, changed or not ("allTouches").
struct UIEvent
{
    UITouchSet allTouches;
};
