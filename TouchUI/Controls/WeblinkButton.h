#pragma once
// A button that opens a web address in the system browser on its event,
// after its delay, when the network can be reached.
#include <string>
#include "TouchUI/Controls/Button.h"

class WeblinkButton : public Button
{
public:
    std::string url;

    Durnex::Ref<System::String> savedUrl;
    void OnBeforeSerialize();
    void OnAfterDeserialize();

    void Finalize() override;
    static WeblinkButton* Create(const std::string& name, OrvelEngine::Vector3 position);
    static WeblinkButton* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);
    void OnInputRef(POINTER_INFO& ptr) override;
    void Copy(SpriteRoot* source) override { CopyWithFlags(source, kCopyEveryPart); }
    void CopyWithFlags(SpriteRoot* source, int32_t flags) override;
    // Invoked by name after the delay.
    void OpenLink();
};
