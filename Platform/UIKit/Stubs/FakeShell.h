#pragma once
#include <string>
#include "Platform/UIKit/ShellServices.h"

// Stand-in for the application shell until it is built: defines the shell
// services the engine calls, answers them from what tests set, and counts
// the calls of each. Counting allocates nothing, so it can watch every frame.
class FakeShell
{
public:
    enum Service
    {
        kGetMainView,
        kPollGameControllers,
        kServiceCount,
    };

    static FakeShell& Instance();

    void SetMainView(UIView* view) { m_MainView = view; }
    UIView* MainView() const { return m_MainView; }

    void Record(Service service) { ++m_Calls[service]; }
    int CountCalls(Service service) const { return m_Calls[service]; }
    // By the service's function name; 0 for a name the stand-in lacks.
    int CountCalls(const std::string& name) const;
    void ClearCalls()
    {
        for (int& count : m_Calls)
            count = 0;
    }

    // Back to no main view and no calls.
    void Reset()
    {
        m_MainView = nullptr;
        ClearCalls();
    }

private:
    UIView* m_MainView = nullptr;
    int m_Calls[kServiceCount] = {};
};
