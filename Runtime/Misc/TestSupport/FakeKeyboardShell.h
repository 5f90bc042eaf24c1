#pragma once
// Stands in for the shell's on-screen keyboard: notes every request the
// engine makes and answers the queries with what the test set. Installed
// for its lifetime.
#include <string>
#include <vector>
#include "Runtime/Misc/KeyboardShell.h"

class FakeKeyboardShell : public KeyboardShellBackend
{
public:
    struct OpenRequest
    {
        int32_t keyboardType;
        bool autocorrection;
        bool multiline;
        bool secure;
        bool alert;
        bool hasText;
        std::string text;
        std::string placeholder;
    };

    FakeKeyboardShell() { SetKeyboardShellBackend(this); }
    ~FakeKeyboardShell() { SetKeyboardShellBackend(nullptr); }
    FakeKeyboardShell(const FakeKeyboardShell&) = delete;
    FakeKeyboardShell& operator=(const FakeKeyboardShell&) = delete;

    void Open(const KeyboardOpenSettings& settings) override
    {
        opens.push_back({settings.keyboardType, settings.autocorrection, settings.multiline, settings.secure, settings.alert,
                         settings.text != nullptr, settings.text != nullptr ? *settings.text : std::string(), settings.placeholder});
        text = settings.text != nullptr ? *settings.text : std::string();
        shown = true;
        finished = false;
        cancelled = false;
    }
    void Close() override
    {
        ++closes;
        shown = false;
    }
    void StoreText(const std::string& value) override { text = value; }
    std::string CopyText() override { return text; }
    bool Shown() override { return shown; }
    bool Finished() override { return finished; }
    bool Cancelled() override { return cancelled; }
    void HideInput(bool hide) override { hideInputRequests.push_back(hide); }

    std::vector<OpenRequest> opens;
    int closes = 0;
    std::vector<bool> hideInputRequests;
    std::string text;
    bool shown = false;
    bool finished = false;
    bool cancelled = false;
};
