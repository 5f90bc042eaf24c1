/*
 * Builds one fixed table of curve names by joining short parts, and hands out its rows by slot
 * number. BuildMuscleCurveNameTable must run before the lookups give useful names, and its order
 * of loops decides which slot each name gets.
 */
#include "Runtime/Animation/Palvic/MuscleCurveNames.h"
#include <cstdio>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Animation/Palvic/HumanBody.h"

namespace palvic
{
namespace musclecurvenames
{
char gMuscleCurveNames[kMuscleCurveCount][kMuscleCurveNameSize];
// The variable exists so that the call runs during static initialisation; the end pointer is one
// past the last row.
[[maybe_unused]] const bool s_NamesUnscanned =
    Durnex::ExcludeStaticDataFromCollection(gMuscleCurveNames, gMuscleCurveNames + kMuscleCurveCount);

void Name(int slot, const char* a, const char* b = "", const char* c = "", const char* d = "")
{
    std::snprintf(gMuscleCurveNames[slot], kMuscleCurveNameSize, "%s%s%s%s", a, b, c, d);
}
} // namespace musclecurvenames
using namespace musclecurvenames;

// The running slot must meet the header's constants: 14 frame names, then 4 × 7 goal names up to
// 42, 52 muscles up to 94, and 20 finger values per hand up to 134.
void BuildMuscleCurveNameTable()
{
    // The motion frame and the body root.
    static const char* const kFrameNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                              "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                              "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
    static const char* const kTranslation[] = {".x", ".y", ".z"};
    static const char* const kRotation[] = {".x", ".y", ".z", ".w"};
    int slot = 0;
    for (const char* name : kFrameNames)
        Name(slot++, name);
    static const int kGoalBones[] = {kLeftFoot, kRightFoot, kLeftHand, kRightHand};
    // Seven names per goal, so the right foot's "Q.w" is in slot 14 + 7 + 6 = 27.
    for (int bone : kGoalBones)
    {
        for (const char* lane : kTranslation)
            Name(slot++, GetBoneName(bone), "T", lane);
        for (const char* lane : kRotation)
            Name(slot++, GetBoneName(bone), "Q", lane);
    }
    for (int m = 0; m < 52; ++m)
        Name(slot++, GetMuscleName(m));
    static const char* const kHands[] = {"LeftHand.", "RightHand."};
    for (const char* hand : kHands)
    {
        for (int f = 0; f < kFingerCount; ++f)
        {
            // The muscle runs fastest, then the finger, then the hand.
            for (int m = 0; m < kFingerMuscleCount; ++m)
                Name(slot++, hand, GetFingerName(f), ".", GetFingerMuscleName(m));
        }
    }
}

const char (&GetMuscleCurveNameTable())[kMuscleCurveCount][kMuscleCurveNameSize]
{
    return gMuscleCurveNames;
}

const char* GetMuscleCurveName(int index)
{
    return gMuscleCurveNames[index];
}
} // namespace palvic
