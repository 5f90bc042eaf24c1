#pragma once

// What the project colour space query answers in the texture and sprite
// tests (their fixtures install the query and start it at 0).
inline int& ColorSpaceAnswer()
{
    static int answer = 0;
    return answer;
}
