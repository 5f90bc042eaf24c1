#pragma once
// Test controls of the image filters, outside the camera module's public
// surface: the once-only "cannot use filters" error made to log again.
#include "Runtime/Camera/ImageFilterErrorReset.h"
