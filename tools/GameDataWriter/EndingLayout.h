#pragma once
// The ending scene's pages and their step buttons, shared by the writer and
// the tests that play it.
#include <cstdint>

namespace GameData
{
// The closing story's panels are "ClosingPage_1" ... "ClosingPage_8".
constexpr const char* kClosingPageStem = "ClosingPage";
constexpr int32_t kClosingPageCount = 8;
// Each page's step button: a square at the screen's lower right.
constexpr const char* kEndingStepButtonName = "StepButton";
constexpr float kEndingStepButtonX = 5.5F;
constexpr float kEndingStepButtonY = -2.8F;
constexpr float kEndingStepButtonSize = 1.2F;
} // namespace GameData
