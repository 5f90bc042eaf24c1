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
constexpr float kEndingStepButtonSize = 6.0F;
constexpr float kEndingPageDepth = 0.1F;
// The last page's button back to the menu sits apart at the lower right:
// the sixth page stays in (only page 7 would take it out), so its button
// still covers the middle. Its art (0.72 high) stands below the ground
// strip (down to 2.5 below the centre) and above the view's bottom edge.
constexpr float kEndingMenuButtonX = 5.0F;
constexpr float kEndingMenuButtonY = -3.05F;
constexpr float kEndingMenuButtonSize = 1.2F;
// The sixth page stays in, so the last page waits in front of every page,
// parked above the view, and slides down to the centre when it is brought
// in (its menu button with it).
constexpr float kEndingLastPageParkY = 100.0F;
constexpr float kEndingLastPageDepth = 0.0F;
constexpr float kEndingLastPageSlideSeconds = 0.25F;
// Each page's art: a backdrop over the UI camera's whole view (1136 x 640
// pixels at half-height 3.84) in the page's own colour, a ground strip
// with the pictures, the story's line above them and the step hint below.
constexpr float kEndingViewWidth = 13.7F;
constexpr float kEndingViewHeight = 7.7F;
constexpr float kEndingGroundY = -2.0F;
constexpr float kEndingTextY = 1.8F;
constexpr float kEndingTextHeight = 0.5F;
constexpr float kEndingHintY = -3.3F;
constexpr float kEndingHintHeight = 0.3F;
} // namespace GameData
