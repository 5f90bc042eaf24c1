/*
 * Turns a kit result code into a fixed English sentence. The texts sit in one constant array whose
 * position is the code itself, so a lookup is a range check followed by a single index, with no
 * search and no formatting. The array is local to this source file, which leaves the function at
 * the end as the way in to it. Nothing here reads a system object, takes a lock or allocates, so
 * the answer depends on the number alone and is the same before Init, during a mix or after Close.
 */
#include "Platform/AudioKit/AudioKit.h"

namespace
{
// The kit's own wording for every code it defines.
const char* const kResultTexts[96] = {
    "No error.",                                                                     // 0
    "The object is already locked.",                                                 // 1
    "This command is not valid for this object.",                                    // 2
    "No disc drive driver is available.",                                            // 3
    "The disc drive could not be set up.",                                           // 4
    "The disc device given is not valid.",                                           // 5
    "The disc holds no audio tracks.",                                               // 6
    "No disc drive was found.",                                                      // 7
    "There is no disc in the drive.",                                                // 8
    "Reading from the disc failed.",                                                 // 9
    "No channel is free to play the sound.",                                         // 10
    "The channel was taken over by a more important sound.",                         // 11
    "A platform component call failed.",                                             // 12
    "The sound card's transfer settings are not valid.",                             // 13
    "The DSP units cannot be connected this way.",                                   // 14
    "The DSP unit's format does not fit the operation.",                             // 15
    "The DSP unit was not found.",                                                   // 16
    "The DSP unit is running and cannot be changed now.",                            // 17
    "The DSP unit has too many connections.",                                        // 18
    "The file is damaged or is not the format it claims.",                           // 19
    "The file cannot seek.",                                                         // 20
    "The media holding the file was removed.",                                       // 21
    "The end of the file was reached while reading.",                                // 22
    "The file does not exist.",                                                      // 23
    "The file data is not wanted.",                                                  // 24
    "The sound's format is not supported.",                                          // 25
    "A network request failed.",                                                     // 26
    "The network resource refused access.",                                          // 27
    "The network proxy asks for authentication.",                                    // 28
    "The network server reported an error.",                                         // 29
    "The network request timed out.",                                                // 30
    "The audio kit is not set up for this operation.",                               // 31
    "The audio kit cannot be set up twice.",                                         // 32
    "An internal error occurred in the audio kit.",                                  // 33
    "The address is not valid.",                                                     // 34
    "A floating point value is not a valid number.",                                 // 35
    "The handle is not valid (the object was released, stopped or taken over).",     // 36
    "A parameter is not valid.",                                                     // 37
    "The position is outside the sound.",                                            // 38
    "The speaker configuration is not valid.",                                       // 39
    "The sync point is not valid.",                                                  // 40
    "The vector is not valid.",                                                      // 41
    "The maximum number of audible sounds is reached.",                              // 42
    "The audio kit ran out of memory.",                                              // 43
    "The memory cannot be used for this operation.",                                 // 44
    "The audio memory is exhausted.",                                                // 45
    "The operation needs a 2D sound.",                                               // 46
    "The operation needs a 3D sound.",                                               // 47
    "The operation needs hardware mixing.",                                          // 48
    "The operation needs software mixing.",                                          // 49
    "The network connection failed.",                                                // 50
    "A network socket error occurred.",                                              // 51
    "The network address is not valid.",                                             // 52
    "The network operation would block.",                                            // 53
    "The data is not ready yet; try again.",                                         // 54
    "The output device is in use by another program.",                               // 55
    "The output buffer could not be created.",                                       // 56
    "The output driver reported an error.",                                          // 57
    "The output devices could not be listed.",                                       // 58
    "The output device does not support the format.",                                // 59
    "The output device could not be started.",                                       // 60
    "The output cannot mix in hardware.",                                            // 61
    "The output cannot mix in software.",                                            // 62
    "Panning is not possible with this speaker setup.",                              // 63
    "A plug-in failed.",                                                             // 64
    "A plug-in has no instance left.",                                               // 65
    "A plug-in is missing.",                                                         // 66
    "A plug-in resource is missing.",                                                // 67
    "The sound was preloaded and cannot be used this way.",                          // 68
    "The programmer sound is not valid.",                                            // 69
    "Recording failed.",                                                             // 70
    "The reverb instance is not valid.",                                             // 71
    "The sub-sound is already in use.",                                              // 72
    "The sub-sound cannot be moved.",                                                // 73
    "The sub-sound mode does not match its parent.",                                 // 74
    "The sound holds sub-sounds.",                                                   // 75
    "The tag was not found.",                                                        // 76
    "Too many channels were asked for.",                                             // 77
    "This operation is not implemented.",                                            // 78
    "The audio kit is not set up yet.",                                              // 79
    "This operation is not supported.",                                              // 80
    "The update could not run.",                                                     // 81
    "The versions of the kit's parts do not match.",                                 // 82
    "An event failed.",                                                              // 83
    "The event data holds an internal error.",                                       // 84
    "The event has reached its instance limit.",                                     // 85
    "The event's media is missing.",                                                 // 86
    "The event was not found.",                                                      // 87
    "The event's project version does not match.",                                  // 88
    "The music part has no callback set.",                                           // 89
    "The music data has no more entries.",                                           // 90
    "The music entry was not found.",                                                // 91
    "The media player is already in use.",                                           // 92
    "The media player could not open.",                                              // 93
    "The media player reported an error.",                                           // 94
    "The operation is only allowed on the main thread.",                             // 95
};
}

// Answers for every int, so a caller can pass on whatever an operation returned without checking
// it first. The result is never null: each of the 96 slots has a text, and a number outside them
// gets the fallback sentence. The pointer is to a string literal, which lives as long as the
// program; the caller must not free it or write through it, and may keep it without copying. Two
// calls with the same code give the same text, as no buffer is reused between calls.
const char* AudioKitErrorString(int result)
{
    // Both ends need the test because the code is a signed int: -1 would read before the array and
    // 96 one past its last slot. 95 still passes, being the last index of 96 entries. The bound is
    // written apart from the array's size, so the two must change together. With a 97th text added
    // and this line left alone, code 96 would still answer "Unknown error."; with the size and
    // bound raised but no text added, the new slot would be a null pointer, and that is what the
    // caller would get.
    if (result < 0 || result > 95)
        return "Unknown error.";
    // The code is used as the index with no translation, so the order of the texts is what gives
    // them their meaning: 0 reads "No error.", 36 the sentence about a handle that is not valid,
    // 95 the one about the main thread. The numbers beside the entries are only comments, which
    // the compiler does not compare with the positions. A text put in or taken out in the middle
    // would shift every later code onto its neighbour's sentence, so a new one belongs at the end.
    // Success has a text as well, so a caller tells failure by the code, not by whether a sentence
    // came back.
    return kResultTexts[result];
}
