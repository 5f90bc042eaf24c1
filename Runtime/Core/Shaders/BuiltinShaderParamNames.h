#pragma once

// Names of the engine-provided shader parameters and their indices in the
// graphics device's parameter block. Lookups are exact and case-sensitive;
// aliases find the index of the parameter they stand for.
enum
{
    kBuiltinVectorCount = 118,
    kBuiltinMatrixCount = 15,
    kBuiltinTextureCount = 14,
    kBuiltinStateMatrixCount = 15,
};

// The sorted lookup tables: built once, on first use at the latest, and
// freed with the shader property name table at shutdown.
void BuildBuiltinParamTables();
void FreeBuiltinParamTables();
bool BuiltinParamTablesExist();

// True (and the index, when outIndex is given) when the name is known.
bool FindBuiltinVectorParam(const char* name, int* outIndex);
bool FindBuiltinMatrixParam(const char* name, int* outIndex);
bool FindBuiltinTextureParam(const char* name, int* outIndex);
bool FindBuiltinStateMatrix(const char* name, int* outIndex);
bool FindBuiltinScaleParam(const char* name, int* outIndex);

// The parameter's own name (never an alias); "" with a logged error for an
// index out of range.
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinTextureName(int index);
const char* GetBuiltinStateMatrixName(int index);
