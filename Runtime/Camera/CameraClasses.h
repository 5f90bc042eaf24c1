#pragma once

// Hands the class registry the callbacks of the camera, light and scene-settings classes. Only hands
// them over: CallAllClassRegistrations runs them later, in class id order.
void RegisterCameraClasses();
