#pragma once
#include <cstdint>
#include "Platform/UIKit/AffineTransform.h"

class OrvelViewControllerBase;
class UIView;

// Engine orientation ids (1 portrait, 2 upside down, 3 landscape left,
// 4 landscape right) and the platform's interface orientations share their
// numbers 1-4; only the landscape names are swapped. Anything else reads as
// portrait.
int32_t EngineOrientationFromInterface(int32_t interfaceOrientation, int32_t* orientationBit = nullptr);
int32_t InterfaceOrientationFromEngine(int32_t orientation);
// The platform's interface-orientation mask bit of an id 1-4 (2, 4, 8, 16);
// 0 for anything else.
int32_t InterfaceOrientationMask(int32_t orientation);

// The rotation that turns a portrait view into the orientation.
AffineTransform TransformForOrientation(int32_t orientation);
AffineTransform TransformBetweenOrientations(int32_t from, int32_t to);

// Turns the view into the orientation relative to what the controller shows
// (on systems before 8.0 relative to portrait), carrying its bounds size
// through the change of transform. A null view is left alone.
void ApplyOrientationTransform(const OrvelViewControllerBase* controller, UIView* view, int32_t orientation);
