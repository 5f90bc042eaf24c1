#pragma once
// Private to the camera module; tests reach it through
// Runtime/Camera/TestSupport/ImageFilterTestHooks.h.

// Lets the next Prepare that cannot make intermediates log again, and the
// next copy that finds no copy shader.
void ResetImageFilterErrorForTests();
void ResetBlitCopyErrorForTests();
