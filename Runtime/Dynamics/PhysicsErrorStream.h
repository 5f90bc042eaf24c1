#pragma once
#include "Platform/PhysicsKit/PhysicsKit.h"

// The kit's messages in the engine log: errors with the kit's file and line
// (its debug warnings dropped), assertions that let the kit go on, and plain
// lines.
class PhysicsErrorStream : public PhysicsKitErrorSink
{
public:
    void ReportError(int code, const char* message, const char* file, int line) override;
    int ReportAssertionViolation(const char* message, const char* file, int line) override;
    void Print(const char* message) override;
};
