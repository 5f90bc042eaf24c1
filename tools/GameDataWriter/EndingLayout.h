#pragma once
// The ending scene's pages and their step buttons, shared by the writer and
// the tests that play it.
#include <cstdint>

namespace GameData
{
// The closing story's panels are "ClosingPage_1" ... "ClosingPage_8".
constexpr const char* kClosingPageStem = "ClosingPage";
constexpr int32_t kClosingPageCount = 8;
// Each page carries a step button over the screen's middle: a tap steps the
// story on. A page goes inactive, with its button, once it has gone out;
// the earlier page lies nearer the camera, so a tap meets the page that
// shows.
constexpr const char* kEndingStepButtonName = "StepButton";
constexpr float kEndingStepButtonSize = 6.0F;
constexpr float kEndingPageDepth = 0.1F;
// The last page's button back to the menu sits apart at the lower right:
// the sixth page stays in (only page 7 would take it out), so its button
// still covers the middle. It answers from the story's start on, a way
// out of the story.
constexpr float kEndingMenuButtonX = 5.0F;
constexpr float kEndingMenuButtonY = -2.8F;
constexpr float kEndingMenuButtonSize = 1.2F;
} // namespace GameData
