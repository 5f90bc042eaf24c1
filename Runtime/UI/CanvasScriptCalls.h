#pragma once

// The native bodies of the canvas classes' script calls (Canvas,
// CanvasRenderer, CanvasGroup, RectTransform, RectTransformUtility), handed
// to the internal-call table at start-up.
void RegisterCanvasInternalCalls();
