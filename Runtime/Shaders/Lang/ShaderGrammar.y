%{
// The shader language grammar. Actions build the parse tree directly; render
// state commands write into the top of a stack of pass states, so every
// Category, SubShader and Pass starts from a copy of its enclosing block's
// state (a Material, Fog or Stencil block writes into the state it is in).
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseContext.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"

using namespace Teolin;

int shaderlanglex();
void shaderlangerror(const char* message);
%}

%code requires {
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Shaders/Lang/ShaderParseTree.h"

// A literal or property-bound value while it travels up the parser's stack.
struct ShaderLangValueCell
{
    float val;
    int32_t prop;
};

struct ShaderLangVector4
{
    float v[4];
};

// A Tags block's pairs in text order, each key once (its last value).
typedef std::vector<std::pair<int32_t, int32_t>> ShaderTagList;
}

%define api.prefix {shaderlang}
%expect 0

%union {
    int32_t code;
    float number;
    char* text;
    ShaderLangValueCell value;
    uint32_t combiner;
    ShaderVectorValue* vector;
    ShaderLangVector4* vec4;
    std::vector<std::string>* strings;
    std::vector<std::string>* keywords;
    ShaderTagList* tags;
    Teolin::ParserChannelBindings* channels;
    Teolin::ParserTextureDefault* texOptions;
    Teolin::ParserTextureStage* stage;
    std::vector<Teolin::ParserTextureStage>* stages;
    Teolin::ParserBasePass* pass;
    Teolin::ParserGrabPass* grab;
    std::vector<Teolin::ParserBasePass*>* passes;
    Teolin::ParserSubShader* subShader;
    Teolin::ParserPropertyList* properties;
    Teolin::ParserProgram* program;
    Teolin::ParserSubProgram* subProgram;
    Teolin::ParserPassState* state;
}

%token <text> IDENTIFIER STRING BRACKET_NAME
%token <number> NUMBER
%token SHADER PROPERTIES RANGE FLOAT VECTOR COLOR
%token <code> TEX_DIMENSION
%token SUBSHADER CATEGORY FALLBACK DEPENDENCY CUSTOMEDITOR TAGS LOD NAME PASS GRABPASS USEPASS ON OFF
%token ZWRITE ZTEST ALPHATEST
%token <code> COMPARE_FUNC
%token CULL
%token <code> CULL_MODE
%token OFFSET ALPHATOMASK COLORMASK
%token <code> COLOR_MASK
%token BLEND
%token <code> BLEND_FACTOR
%token BLENDOP
%token <code> BLEND_OP
%token STENCIL REF READMASK WRITEMASK COMP COMPFRONT COMPBACK STENCIL_PASS STENCIL_FAIL STENCIL_ZFAIL
%token PASSFRONT FAILFRONT ZFAILFRONT PASSBACK FAILBACK ZFAILBACK
%token <code> STENCIL_OP
%token FOG MODE DENSITY
%token <code> FOG_MODE
%token LIGHTING SEPARATESPECULAR MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS COLORMATERIAL
%token <code> COLOR_MATERIAL_MODE
%token BINDCHANNELS BIND
%token <code> CHANNEL
%token SETTEXTURE CONSTANTCOLOR COMBINE
%token <code> COMBINER_SOURCE
%token ONE DOUBLE QUAD LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token <code> TEXGEN_MODE
%token PROGRAM SUBPROGRAM GPUPROGRAMID MATRIX MATRIXHALF KEYWORDS CONSTBUFFER BINDCB SETBUFFER
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT SCALARSHORT

%type <properties> properties_opt property_list
%type <strings> attribute_list
%type <keywords> keyword_list
%type <texOptions> texture_options
%type <tags> tag_list
%type <channels> channel_bindings
%type <subShader> subshader
%type <passes> pass_list
%type <pass> pass
%type <grab> grab_pass_body
%type <state> state_commands
%type <stages> texture_stages
%type <stage> texture_stage stage_commands
%type <combiner> combine_expr combine_body scale
%type <code> combine_source bool_value
%type <program> subprogram_list
%type <subProgram> subprogram_body
%type <value> value property_ref factor_value blend_op_value mask_value compare_value stencil_op_value cull_value switch_value
%type <vector> color_value
%type <vec4> vector_literal

%destructor { FreeTokenText($$); } <text>
%destructor { delete $$; } <properties> <strings> <texOptions> <subShader> <pass> <grab> <program> <subProgram>
// Lists collected in the parse's scratch lists: emptied, never freed.
%destructor { $$->clear(); } <keywords> <tags> <stages>
%destructor { DeleteTemp($$); } <stage> <vector> <vec4> <channels>
%destructor { for (ParserBasePass* p : *$$) delete p; $$->clear(); } <passes>

%{
namespace
{
ShaderParseContext& Ctx()
{
    static ShaderParseContext& s_Context = GetShaderParseContext();
    return s_Context;
}

ParserPassState& Top()
{
    return *Ctx().states.back();
}

void PushState()
{
    ShaderParseContext& context = Ctx();
    if (context.spareStates.empty())
    {
        context.states.push_back(new ParserPassState(Top()));
        return;
    }
    ParserPassState* state = context.spareStates.back();
    context.spareStates.pop_back();
    *state = Top();
    context.states.push_back(state);
}

void ReleaseState(ParserPassState* state)
{
    Ctx().spareStates.push_back(state);
}

void PopState()
{
    ReleaseState(Ctx().states.back());
    Ctx().states.pop_back();
}

// Numbers are floats; counts and indexes are their integer part, kept in range.
int32_t TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0F)
        return INT32_MAX;
    if (value <= -2147483648.0F)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::string UpperCase(const char* text)
{
    std::string result = text;
    for (char& c : result)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// Consumes a token text.
std::string TakeText(char* text)
{
    std::string result = text != nullptr ? text : "";
    FreeTokenText(text);
    return result;
}

// Small plain records that live only until the next reduction come from the
// per-parse pool instead of the heap.
template <class T>
T* NewTemp()
{
    static_assert(std::is_trivially_destructible<T>::value, "pool records are dropped without destruction");
    return new (Ctx().strings->Allocate(sizeof(T), alignof(T))) T();
}

template <class T>
void DeleteTemp(T* record)
{
    if (record != nullptr)
        Ctx().strings->Deallocate(record);
}

ShaderLangValueCell Literal(float value)
{
    return ShaderLangValueCell{value, -1};
}

ShaderFloatValue ToValue(ShaderLangValueCell cell)
{
    return ShaderFloatValue(cell.val, cell.prop);
}

// Within a block the last value of a key counts.
void SetTag(ShaderTagList& tags, int32_t key, int32_t value)
{
    for (auto& entry : tags)
    {
        if (entry.first == key)
        {
            entry.second = value;
            return;
        }
    }
    tags.emplace_back(key, value);
}

// Keys already set in the enclosing state keep their values.
void MergeTags(ShaderTagMap& into, ShaderTagList* from)
{
    for (const auto& entry : *from)
        into.insert(entry);
    from->clear();
}

void AddError(const std::string& message)
{
    Ctx().errors->AddError(message, CurrentLine(), false);
}

void ClearProgramSlots()
{
    for (ParserProgram*& program : Ctx().programs)
    {
        delete program;
        program = nullptr;
    }
}

int ProgramKind(const std::string& kind)
{
    static const char* const kKinds[] = {"vp", "fp", "gp", "hp", "dp"};
    for (int i = 0; i < 5; ++i)
    {
        if (kind == kKinds[i])
            return i + 1;
    }
    return 0;
}

void SetProgram(const std::string& kind, ParserProgram* program)
{
    const int slot = ProgramKind(kind);
    if (slot == 0)
    {
        AddError("Shader program had errors");
        delete program;
        return;
    }
    if (Ctx().programs[slot] != nullptr)
    {
        AddError("Shader program of type '" + kind + "' already exists");
        delete Ctx().programs[slot];
    }
    Ctx().programs[slot] = program;
}

ShaderLangVector4* Vector4(float x, float y, float z, float w)
{
    ShaderLangVector4* vector = NewTemp<ShaderLangVector4>();
    vector->v[0] = x;
    vector->v[1] = y;
    vector->v[2] = z;
    vector->v[3] = w;
    return vector;
}

ShaderVectorValue* ColorOf(ShaderLangValueCell x, ShaderLangValueCell y, ShaderLangValueCell z, ShaderLangValueCell w)
{
    ShaderVectorValue* color = NewTemp<ShaderVectorValue>();
    color->comps[0] = ToValue(x);
    color->comps[1] = ToValue(y);
    color->comps[2] = ToValue(z);
    color->comps[3] = ToValue(w);
    return color;
}

uint32_t Combiner(uint32_t first, uint32_t operation, uint32_t second)
{
    return (first << 16) | (operation << 8) | second;
}

ParserProperty MakeProperty(std::vector<std::string>* attributes, char* name, char* description, int kind)
{
    ParserProperty property(TakeText(name), TakeText(description), kind, *attributes);
    delete attributes;
    return property;
}

void AddValue(ParserSubProgram* sub, int type, float index, char* name, int rows)
{
    const std::string text = TakeText(name);
    if (sub != nullptr)
        sub->AddValueParam(type, TruncateToInt(index), rows, text);
}

void AddMatrix(ParserSubProgram* sub, int type, float index, char* name, int rows)
{
    const std::string text = TakeText(name);
    if (sub != nullptr)
        sub->AddMatrixParam(type, TruncateToInt(index), text, rows);
}
} // namespace
%}

%%

shader
    : SHADER STRING
        {
            Ctx().root->name = $2;
            CurrentShaderName() = $2;
            FreeTokenText($2);
            $2 = nullptr;
        }
      '{' properties_opt
        {
            if ($5 != nullptr)
            {
                Ctx().root->properties = std::move(*$5);
                delete $5;
                $5 = nullptr;
            }
        }
      shader_items '}'
    ;

shader_items
    : %empty
    | shader_items category
    | shader_items subshader { Ctx().root->subShaders.push_back($2); }
    | shader_items fallback_item
    | shader_items custom_editor_item
    ;

category
    : CATEGORY '{' { PushState(); } state_commands shader_items '}' { PopState(); }
    ;

subshader
    : SUBSHADER '{' { PushState(); } pass_list '}'
        {
            $$ = new ParserSubShader;
            $$->tags = std::move(Top().tags);
            $$->lod = Top().lod;
            $$->passes.assign($4->begin(), $4->end());
            $4->clear();
            PopState();
        }
    ;

fallback_item
    : FALLBACK STRING { Ctx().root->fallbackName = TakeText($2); }
    | FALLBACK STRING ',' NUMBER { Ctx().root->fallbackName = TakeText($2); }
    | FALLBACK OFF { Ctx().root->fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING
        {
            std::string name = TakeText($2);
            Ctx().root->dependencies.emplace_back(name, TakeText($4));
        }
    ;

custom_editor_item
    : CUSTOMEDITOR STRING { Ctx().root->customEditorName = TakeText($2); }
    ;

pass_list
    : state_commands pass
        {
            $$ = &Ctx().passScratch;
            $$->assign(1, $2);
        }
    | pass_list state_commands pass { $$ = $1; $$->push_back($3); }
    ;

pass
    : PASS '{' { PushState(); ClearProgramSlots(); } state_commands texture_stages '}'
        {
            // The pass takes the state over: it leaves the stack right after.
            ParserPass* pass = new ParserPass(std::move(Top()));
            pass->stages.assign($5->begin(), $5->end());
            $5->clear();
            for (int i = 0; i < kProgramSlotCount; ++i)
            {
                pass->programs[i] = Ctx().programs[i];
                Ctx().programs[i] = nullptr;
            }
            PopState();
            $$ = pass;
        }
    | GRABPASS '{' grab_pass_body '}' { $$ = $3; }
    | USEPASS STRING { $$ = new ParserUsePass(TakeText($2)); }
    ;

grab_pass_body
    : %empty { $$ = new ParserGrabPass; }
    | grab_pass_body TAGS '{' tag_list '}' { $$ = $1; MergeTags($$->tags, $4); }
    | grab_pass_body NAME STRING { $$ = $1; $$->name = UpperCase($3); FreeTokenText($3); }
    | grab_pass_body STRING { $$ = $1; $$->textureName = TakeText($2); }
    ;

properties_opt
    : %empty { $$ = nullptr; }
    | PROPERTIES '{' property_list '}' { $$ = $3; }
    ;

property_list
    : %empty { $$ = new ParserPropertyList; }
    | property_list property { $$ = $1; }
    ;

property
    : attribute_list IDENTIFIER '(' STRING ',' COLOR ')' '=' vector_literal
        {
            AddColorProperty(*$<properties>0, MakeProperty($1, $2, $4, kParserPropColor), $9->v);
            DeleteTemp($9);
        }
    | attribute_list IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector_literal
        {
            AddVectorProperty(*$<properties>0, MakeProperty($1, $2, $4, kParserPropVector), $9->v);
            DeleteTemp($9);
        }
    | attribute_list IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector_literal
        {
            AddVectorProperty(*$<properties>0, MakeProperty($1, $2, $4, kParserPropVector), $9->v);
            DeleteTemp($9);
        }
    | attribute_list IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            AddFloatProperty(*$<properties>0, MakeProperty($1, $2, $4, kParserPropFloat), $9);
        }
    | attribute_list IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            AddRangeProperty(*$<properties>0, MakeProperty($1, $2, $4, kParserPropRange), $14, $8, $10);
        }
    | attribute_list IDENTIFIER '(' STRING ',' TEX_DIMENSION ')' '=' STRING
        {
            ParserTextureDefault texture;
            texture.defaultTexture = TakeText($9);
            texture.dimension = $6;
            AddTextureProperty(*$<properties>0, MakeProperty($1, $2, $4, kParserPropTexture), texture);
        }
    | attribute_list IDENTIFIER '(' STRING ',' TEX_DIMENSION ')' '=' STRING '{' texture_options '}'
        {
            $11->defaultTexture = TakeText($9);
            $11->dimension = $6;
            AddTextureProperty(*$<properties>0, MakeProperty($1, $2, $4, kParserPropTexture), *$11);
            delete $11;
        }
    ;

attribute_list
    : %empty { $$ = new std::vector<std::string>; }
    | attribute_list BRACKET_NAME { $$ = $1; $$->push_back(TakeText($2)); }
    ;

texture_options
    : %empty { $$ = new ParserTextureDefault; }
    | texture_options TEX_DIMENSION { $$ = $1; $$->dimension = $2; }
    | texture_options TEXGEN TEXGEN_MODE { $$ = $1; $$->texGenMode = $3; }
    | texture_options MATRIX BRACKET_NAME { $$ = $1; $$->matrixName = TakeText($3); }
    | texture_options LIGHTMAPMODE { $$ = $1; }
    ;

tag_list
    : %empty
        {
            $$ = &Ctx().tagScratch;
            $$->clear();
        }
    | tag_list IDENTIFIER '=' IDENTIFIER
        {
            $$ = $1;
            const int32_t key = GetShaderTagID($2);
            SetTag(*$$, key, GetShaderTagID($4));
            FreeTokenText($4);
            FreeTokenText($2);
        }
    | tag_list STRING '=' STRING
        {
            $$ = $1;
            const int32_t key = GetShaderTagID($2);
            SetTag(*$$, key, GetShaderTagID($4));
            FreeTokenText($4);
            FreeTokenText($2);
        }
    ;

channel_bindings
    : BIND STRING ',' CHANNEL
        {
            $$ = NewTemp<ParserChannelBindings>();
            BindChannel(*$$, ShaderChannelFromName($2), $4, true, *Ctx().errors);
            FreeTokenText($2);
        }
    | channel_bindings BIND STRING ',' CHANNEL
        {
            $$ = $1;
            BindChannel(*$$, ShaderChannelFromName($3), $5, true, *Ctx().errors);
            FreeTokenText($3);
        }
    ;

state_commands
    : %empty { $$ = &Top(); }
    | state_commands state_command { $$ = $1; }
    ;

state_command
    : LOD NUMBER { Top().lod = TruncateToInt($2); }
    | NAME STRING { Top().name = UpperCase($2); FreeTokenText($2); }
    | TAGS '{' tag_list '}' { MergeTags(Top().tags, $3); }
    | BINDCHANNELS '{' channel_bindings '}' { Top().channels = *$3; DeleteTemp($3); }
    // Their commands write what they set straight into the enclosing state.
    | MATERIAL '{' material_commands '}'
    | FOG '{' fog_commands '}'
    | STENCIL '{' stencil_commands '}'
    | COLOR color_value { Top().color = *$2; DeleteTemp($2); }
    | LIGHTING bool_value { Top().lighting = $2 != 0; }
    | SEPARATESPECULAR bool_value { Top().separateSpecular = $2 != 0; }
    | COLORMATERIAL COLOR_MATERIAL_MODE { Top().colorMaterial = $2; }
    | ALPHATOMASK switch_value { Top().alphaToMask = ToValue($2); }
    | ZWRITE switch_value { Top().zWrite = ToValue($2); }
    | ZTEST compare_value { Top().zTest = ToValue($2); }
    | ZTEST ON { Top().zTest = ShaderFloatValue::Literal(4); }
    | ZTEST OFF { Top().zTest = ShaderFloatValue::Literal(0); }
    | ALPHATEST compare_value value { Top().alphaTestFunc = ToValue($2); Top().alphaTestRef = ToValue($3); }
    | ALPHATEST ON value { Top().alphaTestFunc = ShaderFloatValue::Literal(4); Top().alphaTestRef = ToValue($3); }
    | ALPHATEST OFF { Top().alphaTestFunc = ShaderFloatValue::Literal(0); }
    | CULL cull_value { Top().cull = ToValue($2); }
    | CULL OFF { Top().cull = ShaderFloatValue::Literal(0); }
    | COLORMASK mask_value { Top().colorMask = ToValue($2); }
    | BLEND factor_value factor_value ',' factor_value factor_value
        {
            ParserPassState& s = Top();
            s.srcBlend = ToValue($2);
            s.dstBlend = ToValue($3);
            s.srcBlendAlpha = ToValue($5);
            s.dstBlendAlpha = ToValue($6);
        }
    | BLEND factor_value factor_value
        {
            ParserPassState& s = Top();
            s.srcBlend = s.srcBlendAlpha = ToValue($2);
            s.dstBlend = s.dstBlendAlpha = ToValue($3);
        }
    | BLEND OFF
        {
            ParserPassState& s = Top();
            s.srcBlend = s.srcBlendAlpha = ShaderFloatValue::Literal(1);
            s.dstBlend = s.dstBlendAlpha = ShaderFloatValue::Literal(0);
        }
    | BLENDOP blend_op_value ',' blend_op_value { Top().blendOp = ToValue($2); Top().blendOpAlpha = ToValue($4); }
    | BLENDOP blend_op_value { Top().blendOp = Top().blendOpAlpha = ToValue($2); }
    | OFFSET value ',' value { Top().offsetFactor = ToValue($2); Top().offsetUnits = ToValue($4); }
    | GPUPROGRAMID NUMBER { Top().gpuProgramID = TruncateToInt($2); }
    | PROGRAM STRING '{' subprogram_list '}' { SetProgram(TakeText($2), $4); }
    ;

subprogram_list
    : %empty { $$ = new ParserProgram; }
    | subprogram_list SUBPROGRAM STRING '{'
        { Ctx().skipSubProgram = PlatformExcludesSubProgram(Ctx().platform, $3); }
      subprogram_body '}'
        {
            $$ = $1;
            if ($6 != nullptr)
                $$->subPrograms.push_back($6);
            Ctx().skipSubProgram = false;
            FreeTokenText($3);
        }
    | subprogram_list SUBPROGRAM '{' subprogram_body '}'
        {
            $$ = $1;
            Ctx().skipSubProgram = false;
            if ($4 != nullptr)
                $$->subPrograms.push_back($4);
        }
    ;

subprogram_body
    : %empty { $$ = Ctx().skipSubProgram ? nullptr : new ParserSubProgram; }
    | subprogram_body STRING
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->programText = $2;
            FreeTokenText($2);
        }
    | subprogram_body BIND STRING CHANNEL
        {
            $$ = $1;
            if ($$ != nullptr)
                BindChannel($$->channels, ShaderChannelFromName($3), $4, false, *Ctx().errors);
            FreeTokenText($3);
        }
    | subprogram_body FLOAT NUMBER BRACKET_NAME { $$ = $1; AddValue($$, 0, $3, $4, 1); }
    | subprogram_body VECTOR NUMBER BRACKET_NAME { $$ = $1; AddValue($$, 0, $3, $4, 4); }
    | subprogram_body VECTOR NUMBER BRACKET_NAME NUMBER { $$ = $1; AddValue($$, 0, $3, $4, TruncateToInt($5)); }
    | subprogram_body SCALARINT NUMBER BRACKET_NAME { $$ = $1; AddValue($$, 1, $3, $4, 1); }
    | subprogram_body VECTORINT NUMBER BRACKET_NAME NUMBER { $$ = $1; AddValue($$, 1, $3, $4, TruncateToInt($5)); }
    | subprogram_body SCALARBOOL NUMBER BRACKET_NAME { $$ = $1; AddValue($$, 2, $3, $4, 1); }
    | subprogram_body VECTORBOOL NUMBER BRACKET_NAME NUMBER { $$ = $1; AddValue($$, 2, $3, $4, TruncateToInt($5)); }
    | subprogram_body SCALARHALF NUMBER BRACKET_NAME { $$ = $1; AddValue($$, 3, $3, $4, 1); }
    | subprogram_body VECTORHALF NUMBER BRACKET_NAME NUMBER { $$ = $1; AddValue($$, 3, $3, $4, TruncateToInt($5)); }
    | subprogram_body SCALARSHORT NUMBER BRACKET_NAME { $$ = $1; AddValue($$, 4, $3, $4, 1); }
    | subprogram_body VECTORSHORT NUMBER BRACKET_NAME NUMBER { $$ = $1; AddValue($$, 4, $3, $4, TruncateToInt($5)); }
    | subprogram_body MATRIX NUMBER BRACKET_NAME { $$ = $1; AddMatrix($$, 0, $3, $4, 4); }
    | subprogram_body MATRIX NUMBER BRACKET_NAME NUMBER { $$ = $1; AddMatrix($$, 0, $3, $4, TruncateToInt($5)); }
    | subprogram_body MATRIXHALF NUMBER BRACKET_NAME { $$ = $1; AddMatrix($$, 3, $3, $4, 4); }
    | subprogram_body MATRIXHALF NUMBER BRACKET_NAME NUMBER { $$ = $1; AddMatrix($$, 3, $3, $4, TruncateToInt($5)); }
    | subprogram_body SETTEXTURE NUMBER BRACKET_NAME TEX_DIMENSION NUMBER
        {
            $$ = $1;
            const std::string name = TakeText($4);
            if ($$ != nullptr)
                $$->AddTextureParam(TruncateToInt($3), name, $5, TruncateToInt($6));
        }
    | subprogram_body SETTEXTURE NUMBER BRACKET_NAME TEX_DIMENSION
        {
            $$ = $1;
            const std::string name = TakeText($4);
            if ($$ != nullptr)
                $$->AddTextureParam(TruncateToInt($3), name, $5, TruncateToInt($3));
        }
    | subprogram_body SETTEXTURE BRACKET_NAME TEX_DIMENSION
        {
            $$ = $1;
            const std::string name = TakeText($3);
            if ($$ != nullptr)
            {
                const int32_t index = static_cast<int32_t>($$->textureParams.size());
                $$->AddTextureParam(index, name, $4, index);
            }
        }
    | subprogram_body KEYWORDS '{' keyword_list '}'
        {
            $$ = $1;
            if ($$ != nullptr)
                $$->SetKeywords(*$4);
            $4->clear();
        }
    | subprogram_body CONSTBUFFER STRING NUMBER
        {
            $$ = $1;
            const std::string name = TakeText($3);
            if ($$ != nullptr)
                $$->AddConstantBuffer(name, TruncateToInt($4));
        }
    | subprogram_body BINDCB STRING NUMBER
        {
            $$ = $1;
            const std::string name = TakeText($3);
            if ($$ != nullptr)
                $$->AddConstantBufferBinding(name, TruncateToInt($4));
        }
    | subprogram_body SETBUFFER NUMBER BRACKET_NAME
        {
            $$ = $1;
            const std::string name = TakeText($4);
            if ($$ != nullptr)
                $$->AddBufferParam(name, TruncateToInt($3));
        }
    ;

keyword_list
    : %empty
        {
            $$ = &Ctx().keywordScratch;
            $$->clear();
        }
    | keyword_list STRING { $$ = $1; $$->push_back(TakeText($2)); }
    ;

fog_commands
    : %empty
    | fog_commands COLOR color_value { Top().fogColor = *$3; DeleteTemp($3); }
    | fog_commands MODE FOG_MODE { Top().fogMode = $3; }
    | fog_commands DENSITY value { Top().fogDensity = ToValue($3); }
    | fog_commands RANGE value ',' value { Top().fogStart = ToValue($3); Top().fogEnd = ToValue($5); }
    ;

material_commands
    : %empty
    | material_commands AMBIENT color_value { Top().ambient = *$3; DeleteTemp($3); }
    | material_commands DIFFUSE color_value { Top().diffuse = *$3; DeleteTemp($3); }
    | material_commands SPECULAR color_value { Top().specular = *$3; DeleteTemp($3); }
    | material_commands EMISSION color_value { Top().emission = *$3; DeleteTemp($3); }
    | material_commands SHININESS value { Top().shininess = ToValue($3); }
    ;

stencil_commands
    : %empty
    | stencil_commands REF value { Top().stencilRef = ToValue($3); }
    | stencil_commands READMASK value { Top().stencilReadMask = ToValue($3); }
    | stencil_commands WRITEMASK value { Top().stencilWriteMask = ToValue($3); }
    | stencil_commands COMP compare_value { Top().stencilOp[0][ParserPassState::kStencilComp] = ToValue($3); }
    | stencil_commands STENCIL_PASS stencil_op_value { Top().stencilOp[0][ParserPassState::kStencilPass] = ToValue($3); }
    | stencil_commands STENCIL_FAIL stencil_op_value { Top().stencilOp[0][ParserPassState::kStencilFail] = ToValue($3); }
    | stencil_commands STENCIL_ZFAIL stencil_op_value { Top().stencilOp[0][ParserPassState::kStencilZFail] = ToValue($3); }
    | stencil_commands COMPFRONT compare_value { Top().stencilOp[1][ParserPassState::kStencilComp] = ToValue($3); }
    | stencil_commands PASSFRONT stencil_op_value { Top().stencilOp[1][ParserPassState::kStencilPass] = ToValue($3); }
    | stencil_commands FAILFRONT stencil_op_value { Top().stencilOp[1][ParserPassState::kStencilFail] = ToValue($3); }
    | stencil_commands ZFAILFRONT stencil_op_value { Top().stencilOp[1][ParserPassState::kStencilZFail] = ToValue($3); }
    | stencil_commands COMPBACK compare_value { Top().stencilOp[2][ParserPassState::kStencilComp] = ToValue($3); }
    | stencil_commands PASSBACK stencil_op_value { Top().stencilOp[2][ParserPassState::kStencilPass] = ToValue($3); }
    | stencil_commands FAILBACK stencil_op_value { Top().stencilOp[2][ParserPassState::kStencilFail] = ToValue($3); }
    | stencil_commands ZFAILBACK stencil_op_value { Top().stencilOp[2][ParserPassState::kStencilZFail] = ToValue($3); }
    ;

texture_stages
    : %empty
        {
            $$ = &Ctx().stageScratch;
            $$->clear();
        }
    | texture_stages texture_stage { $$ = $1; $$->push_back(*$2); DeleteTemp($2); }
    ;

texture_stage
    : SETTEXTURE BRACKET_NAME
        {
            $$ = NewTemp<ParserTextureStage>();
            $$->texture = FastPropertyName($2).index;
            FreeTokenText($2);
        }
    | SETTEXTURE BRACKET_NAME '{' stage_commands '}'
        {
            $$ = $4;
            $$->texture = FastPropertyName($2).index;
            FreeTokenText($2);
        }
    ;

stage_commands
    : %empty { $$ = NewTemp<ParserTextureStage>(); }
    | stage_commands CONSTANTCOLOR color_value
        {
            $$ = $1;
            $$->constantColor = *$3;
            $$->hasConstantColor = true;
            DeleteTemp($3);
        }
    | stage_commands COMBINE combine_expr { $$ = $1; $$->colorCombiner = $$->alphaCombiner = $3; }
    | stage_commands COMBINE combine_expr ',' combine_expr
        {
            $$ = $1;
            $$->colorCombiner = $3;
            $$->alphaCombiner = $5 | 0x40004u;
        }
    | stage_commands MATRIX BRACKET_NAME
        {
            $$ = $1;
            $$->matrix = FastPropertyName($3).index;
            FreeTokenText($3);
        }
    ;

combine_expr
    : combine_body scale { $$ = $1 | ($2 << 24); }
    ;

scale
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

combine_body
    : combine_source { $$ = Combiner($1, 0, 0); }
    | combine_source '*' combine_source { $$ = Combiner($1, 1, $3); }
    | combine_source '+' combine_source { $$ = Combiner($1, 2, $3); }
    | combine_source '+' '-' combine_source { $$ = Combiner($1, 3, $4); }
    | combine_source '-' combine_source { $$ = Combiner($1, 4, $3); }
    | combine_source DOT3 combine_source { $$ = Combiner($1, 6, $3); }
    | combine_source DOT3RGBA combine_source { $$ = Combiner($1, 7, $3); }
    | combine_source LERP '(' combine_source ')' combine_source { $$ = Combiner($1, 0x80 + $4, $6); }
    | combine_source '*' combine_source '+' combine_source { $$ = Combiner($1, 0xA0 + $3, $5); }
    | combine_source '*' combine_source '+' '-' combine_source { $$ = Combiner($1, 0xC0 + $3, $6); }
    | combine_source '*' combine_source '-' combine_source { $$ = Combiner($1, 0xE0 + $3, $5); }
    ;

combine_source
    : COMBINER_SOURCE { $$ = $1; }
    | ONE '-' COMBINER_SOURCE { $$ = $3 + 8; }
    ;

property_ref
    : BRACKET_NAME
        {
            $$ = ShaderLangValueCell{0.0F, FastPropertyName($1).index};
            FreeTokenText($1);
        }
    ;

value
    : NUMBER { $$ = Literal($1); }
    | property_ref { $$ = $1; }
    ;

factor_value : property_ref { $$ = $1; } | BLEND_FACTOR { $$ = Literal($1); } ;
blend_op_value : property_ref { $$ = $1; } | BLEND_OP { $$ = Literal($1); } ;
mask_value : property_ref { $$ = $1; } | COLOR_MASK { $$ = Literal($1); } | OFF { $$ = Literal(0); } ;
compare_value : property_ref { $$ = $1; } | COMPARE_FUNC { $$ = Literal($1); } ;
stencil_op_value : property_ref { $$ = $1; } | STENCIL_OP { $$ = Literal($1); } ;
cull_value : property_ref { $$ = $1; } | CULL_MODE { $$ = Literal($1); } ;
switch_value : property_ref { $$ = $1; } | ON { $$ = Literal(1); } | OFF { $$ = Literal(0); } ;
bool_value : ON { $$ = 1; } | OFF { $$ = 0; } ;

color_value
    : '(' value ',' value ',' value ',' value ')' { $$ = ColorOf($2, $4, $6, $8); }
    | '(' value ',' value ',' value ')' { $$ = ColorOf($2, $4, $6, Literal(1)); }
    | property_ref
        {
            $$ = NewTemp<ShaderVectorValue>();
            for (ShaderFloatValue& comp : $$->comps)
                comp = ShaderFloatValue(0.0F, -1);
            $$->prop = $1.prop;
        }
    ;

vector_literal
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = Vector4($2, $4, $6, $8); }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = Vector4($2, $4, $6, 1.0F); }
    ;

%%

int shaderlanglex()
{
    return NextToken();
}

void shaderlangerror(const char* message)
{
    ReportParseError(message);
}

int ParseShaderText()
{
    return shaderlangparse();
}
