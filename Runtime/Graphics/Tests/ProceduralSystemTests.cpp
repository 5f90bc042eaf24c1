#include "Runtime/Graphics/Tests/ProceduralTestSupport.h"
