#pragma once
// Script classes of the canvas: canvases, rect transforms and raycast location filters.
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/IRaycastLocationFilter.h"
#include "ScriptAPI/RectTransform.h"
