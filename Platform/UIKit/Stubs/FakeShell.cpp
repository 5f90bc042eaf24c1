#include "Platform/UIKit/Stubs/FakeShell.h"

FakeShell& FakeShell::Instance()
{
    static FakeShell s_Shell;
    return s_Shell;
}

int FakeShell::CountCalls(const std::string& name) const
{
    if (name == "OrvelGetMainView")
        return CountCalls(kGetMainView);
    if (name == "OrvelPollGameControllers")
        return CountCalls(kPollGameControllers);
    return 0;
}

UIView* OrvelGetMainView()
{
    FakeShell& shell = FakeShell::Instance();
    shell.Record(FakeShell::kGetMainView);
    return shell.MainView();
}

void OrvelPollGameControllers()
{
    FakeShell::Instance().Record(FakeShell::kPollGameControllers);
}
