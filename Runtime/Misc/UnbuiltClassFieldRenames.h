#pragma once

// Records the field renames of classes whose own code has not landed yet
// (see UnbuiltClasses.h). When a class's code lands, its rows move to its
// own start-up callback.
void RegisterUnbuiltClassFieldRenames();
