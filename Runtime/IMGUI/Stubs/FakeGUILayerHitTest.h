#pragma once

// Stand-in for the GUI layer's hit test until the screen-space GUI elements
// land: the script call "OrvelEngine.GUILayer::INTERNAL_CALL_HitTest" hits
// nothing (null for every point). A null or destroyed layer still raises the
// null-reference exception, as the real call does.
class FakeGUILayerHitTest
{
public:
    // Registers the script call; each engine start does it again.
    static void Install();
};
