/*
 * Press tells whether a press continues the run and closes it; Release opens it again when the
 * finger came up near its press.
 */
#include "framework/gl/GLTapRun.h"

#include <cstdlib>

#include "base/VClock.h"

bool GLTapRun::Near(const GLPoint& a, const GLPoint& b) {
    return std::abs(a.x - b.x) <= kDistancePx && std::abs(a.y - b.y) <= kDistancePx;
}

bool GLTapRun::Press(const GLPoint& point, const GLArrival& came) {
    const int32_t since = VClock::DiffMs(came.ms, m_lastMs);
    // With the first press at x 10, taps at 14 and then 18 end the run at 18: it is 8 from the
    // first.
    const bool follows = m_open && since >= 0 && since <= int32_t(kTimeMs) && Near(point, m_firstPoint);
    if (!follows) {
        m_firstPasses = came.passes;
        m_firstPoint = point;
    }
    m_open = false;
    m_pressed = true;
    m_pressPoint = point;
    return follows;
}

void GLTapRun::Release(const GLPoint& point, const GLArrival& came) {
    m_open = m_pressed && Near(point, m_pressPoint);
    m_pressed = false;
    m_lastMs = came.ms;
}

void GLTapRun::End() {
    m_pressed = false;
    m_open = false;
}
