#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Platform/UIKit/UITouch.h"

class UIView;

// Recorded input for the player's "-input <file>" switch: a text file of
// buttons, axes and touches, replayed frame by frame into the engine's input
// tables (the input manager's keys and joystick axes, the touch table
// through the main view), as the platform would have reported them before
// that frame. One event a line, the lines in frame order; blank lines and lines starting with '#' are
// left out:
//
//   <frame> press <key or button name>     e.g. "12 press joystick 1 button 0"
//   <frame> release <key or button name>   e.g. "30 release space"
//   <frame> axis <joystick 1-11> <axis 0-19> <value -1..1>
//   <frame> touch <finger 0-127> down|move|up|cancel <x -16384..16384> <y -16384..16384>
//   <frame> controller attach|detach       a software game controller
//                                           plugged in, or the last one out
//   <frame> type <text>                    the user types the rest of the
//                                           line (UTF-8) on the on-screen keyboard
//   <frame> keyboard done|cancel|return|backspace
//                                           the keyboard's bar buttons (Done,
//                                           Cancel) or keys
//
// Typing and the keyboard's buttons reach the shell's keyboard as the user's
// do: only while a text input has the keyboard's focus; at a frame without
// one the event is reported on the log (never its text) and left out.
// Frame n is the player's nth shown frame (as "-frames" counts them; 0 is
// the first frame the player runs, which is never shown). Names are the
// engine's key names. Touch points are screen pixels from the bottom left,
// as scripts read them. A file that cannot be read, or any line that
// cannot be understood (a bad frame, unknown kind or key, a value out of
// range, a touch moved before it was down), refuses the whole file.
class RecordedInput
{
public:
    // Null with the reason (file and line) in *error.
    static std::unique_ptr<RecordedInput> Load(const std::string& path, std::string* error);
    static std::unique_ptr<RecordedInput> Parse(const std::string& text, const std::string& name, std::string* error);
    ~RecordedInput();

    // Hands the engine every event of the frames up to `frame` not handed
    // yet; touches go to `view` (the main view; no touches without one).
    void DeliverUpTo(uint64_t frame, UIView* view);
    // Events not delivered yet, and the last frame that has any.
    size_t PendingEvents() const { return m_Events.size() - m_Next; }
    uint64_t LastFrame() const { return m_Events.empty() ? 0 : m_Events.back().frame; }

private:
    enum class Kind
    {
        Press,
        Release,
        Axis,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        ControllerAttach,
        ControllerDetach,
        Type,
        KeyboardDone,
        KeyboardCancel,
        KeyboardReturn,
        KeyboardBackspace,
    };
    struct Event
    {
        uint64_t frame = 0;
        Kind kind = Kind::Press;
        int32_t code = 0; // key code, joystick or finger
        int32_t axis = 0;
        float value = 0.0F;
        float x = 0.0F;
        float y = 0.0F;
        std::string text; // typed on the keyboard
    };
    RecordedInput() = default;
    void DeliverTouches(const std::vector<const Event*>& touches, UIView* view);
    static void DeliverKeyboard(const Event& event);

    std::vector<Event> m_Events; // in file order, which is frame order
    size_t m_Next = 0;
    // Fingers down, by number; the ended ones are kept: the touch table
    // compares the addresses it saw.
    std::map<int32_t, std::unique_ptr<UITouch>> m_Down;
    std::vector<std::unique_ptr<UITouch>> m_Ended;
};
