#pragma once

// The immediate-mode GUI's hand-over at start-up, beside the other modules'
// classes. It has no object classes yet: the native types of its script
// classes (rect offset, style) go to the script-field serializer.
void RegisterIMGUIClasses();
