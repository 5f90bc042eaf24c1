#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform/UIKit/UIView.h"

// Interface files: views described in the bundle resource "<name>.nib", a
// property dictionary ("Property file" form) listing its top-level objects:
//   "objects"                  integer, how many;
//   "object.<i>.class"         "UIView" or "UIImageView";
//   "object.<i>.frame"         "x y width height" in points (default 0 0 0 0);
//   "object.<i>.backgroundColor" "red green blue alpha" (default clear);
//   "object.<i>.image"         for an image view, a "png" resource of the bundle;
//   "object.<i>.autoresizingMask" integer.
// Loading makes the top-level objects, in order. A missing, damaged or
// unreadable file, or an object of an unknown class, is reported on stderr
// and makes nothing of that object (an empty list for a file).
std::vector<std::unique_ptr<UIView>> LoadInterfaceFile(const std::string& name);
// The same from a bundle folder other than the main bundle's.
std::vector<std::unique_ptr<UIView>> LoadInterfaceFileFromBundle(const std::string& bundleFolder, const std::string& name);
