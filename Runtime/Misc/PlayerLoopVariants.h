#pragma once

// PlayerLoop with its per-phase timing compiled out (the totals stay 0
// except the presents'): what the frame costs without the clock reads.
bool PlayerLoopWithoutPhaseTiming();
