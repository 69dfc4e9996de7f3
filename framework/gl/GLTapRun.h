// Double and triple taps. Taps at one spot (within the double-click distance
// of the run's first press), each pressed within the double-click time of
// the last one's release, form a run; a run
// acts only on windows that stood (made, shown and enabled) when its first
// press came in, and its later presses only on the window the first one
// reached. A person's second tap comes 60 to 400 ms after the first, when
// the screen the first one opened is already drawn under the finger: it was
// aimed at what the user saw there, and must not type a key or set a colour
// on the new screen, nor reach what the first tap uncovered (the gear under
// the menu's return button). A press elsewhere, a press after the time, and
// a drag (released away from its press) begin a new run, and so does the
// press after a run whose first press reached nothing: that tap changed
// nothing on the screen.
//
// Times are the input's own (the X server's event times for the main
// window's buttons), so a press that waited for the window manager's lock
// keeps the time it was made; the taps of one run come from one source.
//
// Threads: the window manager's, under its lock (the dispatching thread).
#pragma once

#include <cstdint>

#include "framework/gl/GLRect.h"

// When an input event came in: the frame passes that had ended by then
// (GLWindowManager::GetEndedPasses) and the time it was made, in
// milliseconds (the event's own time, else VClock::NowMs when it came in).
struct GLArrival {
    uint64_t passes = 0;
    uint32_t ms = 0;
};

class GLTapRun {
public:
    static constexpr uint32_t kTimeMs = 400;  // the double-click time
    static constexpr int kDistancePx = 5;     // ... and distance, each way

    // A press came in: true when it follows the last tap, false when it
    // begins a run.
    bool Press(const GLPoint& point, const GLArrival& came);
    // The frame passes that had ended when the run's first press came in:
    // windows that stood then are the ones its presses may reach (the window
    // manager keeps the one the first press reached).
    uint64_t Began() const { return m_firstPasses; }
    // Its release came in: a tap when it is where the press was.
    void Release(const GLPoint& point, const GLArrival& came);
    // The run ends: the next press begins a new one (the release never came,
    // or the run's first press reached nothing).
    void End();

private:
    static bool Near(const GLPoint& a, const GLPoint& b);

    uint64_t m_firstPasses = 0;  // of the run's first press
    GLPoint m_firstPoint;        // ... and where it was: the run's spot
    GLPoint m_pressPoint;        // of the press not yet released
    bool m_pressed = false;
    bool m_open = false;    // the last tap's release may be followed
    uint32_t m_lastMs = 0;  // ... and when it was made
};
