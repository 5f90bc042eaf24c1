#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Shaders/Lang/ShaderParseTree.h"

class ShaderErrors;
class StackAllocator;

// Process-wide state of the one parse that runs at a time: set up and torn
// down by ParseShaderSource, used by the scanner and the grammar actions.
struct ShaderParseContext
{
    Teolin::ParserShader* root = nullptr;
    // Bottom entry: the parse's default state; each block pushes a copy.
    std::deque<Teolin::ParserPassState*> states;
    // Records popped off the stack, reused by the next push (their tag maps
    // and names keep their storage).
    std::vector<Teolin::ParserPassState*> spareStates;
    // The lists of the innermost Tags, Keywords, texture stage and pass list
    // being parsed (none of them nests): reused from block to block, so that
    // collecting costs no allocation of its own.
    std::vector<std::pair<int32_t, int32_t>> tagScratch;
    std::vector<std::string> keywordScratch;
    std::vector<Teolin::ParserTextureStage> stageScratch;
    std::vector<Teolin::ParserBasePass*> passScratch;
    // Programs of the pass being parsed, by kind (1 "vp" ... 5 "dp").
    Teolin::ParserProgram* programs[Teolin::kProgramSlotCount] = {};
    bool skipSubProgram = false;
    int platform = -1;
    ShaderErrors* errors = nullptr;
    StackAllocator* strings = nullptr;
};

ShaderParseContext& GetShaderParseContext();

// Scanner: one scan at a time over a private copy of the text.
void BeginScanFromMemory(const char* text, size_t length);
int NextToken();
void EndScan();
int CurrentLine();

// Parser: 0 accepted, 1 syntax error, 2 stack exhausted.
int ParseShaderText();
// "Parse error: <message>" at the scanner's current line.
void ReportParseError(const char* message);

// Token texts live in the per-parse string pool until the parser used them.
char* CopyTokenText(const char* text, size_t length);
void FreeTokenText(char* text);
