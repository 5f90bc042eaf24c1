#pragma once
// The on-screen touch controls as the game's touch layout builds them at
// scene start: the two panels (move buttons, action buttons) and the five
// button prefabs, each a root with its button and its edit handle, under
// one inactive holder, and the layout object naming them.
#include <cstdint>

class LevelFile;

// The layout and its prefabs. `depth` puts the buttons and handles that far
// behind the layout's plane (positive: away from the UI camera), so that
// controls of the scene standing in front of them take the taps first;
// `order` is their art's sorting order among the scene's other UI sprites.
void AddTouchLayout(LevelFile& level, float depth, int16_t order = 0);
