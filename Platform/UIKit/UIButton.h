#pragma once
#include <functional>
#include <string>
#include "Platform/UIKit/UIView.h"

// A push button: a title per state (only the normal state's is kept here)
// and the action a touch released inside it sends.
class UIButton : public UIView
{
public:
    enum Type
    {
        kCustom = 0,
        kRoundedRect = 1,
    };
    explicit UIButton(Type type) : m_Type(type) {}

    Type ButtonType() const { return m_Type; }
    void SetTitle(const std::string& title) { m_Title = title; }
    const std::string& Title() const { return m_Title; }
    // Touch up inside; one action, replaced by the next.
    void SetTouchUpInsideAction(std::function<void(UIButton*)> action) { m_Action = std::move(action); }
    // What a finger lifted inside the button does.
    void SendTouchUpInside()
    {
        if (m_Action)
            m_Action(this);
    }

private:
    Type m_Type;
    std::string m_Title;
    std::function<void(UIButton*)> m_Action;
};
