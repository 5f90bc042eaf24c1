#pragma once
#include "Runtime/BaseObject/Objects.h"

class Material;

// A material class derived from Material that makes its renderer copies
// itself: Material::InstantiateForRenderer calls the maker registered for the
// source's class instead of its plain copy, then gives the copy the name and
// the material part as usual. Null removes the maker.
typedef Material* (*MaterialRendererCopyMaker)(const Material& source);
void SetMaterialRendererCopyMaker(ClassID classId, MaterialRendererCopyMaker maker);
