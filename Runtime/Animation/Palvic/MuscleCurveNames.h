#pragma once

// The names of the muscle curve slots every humanoid or root-motion clip
// shares: motion frame, body root, the four goals, 52 body muscles and 40
// finger values.
namespace palvic
{
constexpr int kMuscleCurveCount = 134;
constexpr int kMuscleCurveNameSize = 128;
constexpr int kFirstGoalCurve = 14;
constexpr int kFirstBodyMuscleCurve = 42;
constexpr int kFirstLeftFingerCurve = 94;
constexpr int kFirstRightFingerCurve = 114;

// Fills the 134 slots; run once at the module's start. Each name is cut to
// 127 characters and zero-terminated.
void BuildMuscleCurveNameTable();
// The table itself; empty strings until it is built.
const char (&GetMuscleCurveNameTable())[kMuscleCurveCount][kMuscleCurveNameSize];
// Slot `index`'s name; the index is not checked.
const char* GetMuscleCurveName(int index);
} // namespace palvic
