#pragma once
// A button that drives the UI manager's action state, the press of the ray
// pointer when no input button is named for it: a single press (1) on its
// event, or, repeating, held (2) for as long as the button shows pressed.
#include "TouchUI/Controls/Button.h"

class ActionButton : public Button
{
public:
    static ActionButton* Create(const std::string& name, OrvelEngine::Vector3 position);
    static ActionButton* Create(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Quaternion rotation);
    void OnInputRef(POINTER_INFO& ptr) override;
    void Copy(SpriteRoot* source) override { CopyWithFlags(source, kCopyEveryPart); }
};
