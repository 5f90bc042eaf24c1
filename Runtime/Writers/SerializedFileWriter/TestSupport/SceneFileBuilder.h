#pragma once
// Tests build their data files with the writer programs' scene file writer.
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"

using SceneFileBuilder = SceneFileWriter;
