#include "framework/gl/GLTapRun.h"

#include <cstdlib>

#include "base/VClock.h"
#include "framework/gl/GLWindow.h"

bool GLTapRun::Near(const GLPoint& a, const GLPoint& b) {
    return std::abs(a.x - b.x) <= kDistancePx && std::abs(a.y - b.y) <= kDistancePx;
}

bool GLTapRun::Press(const GLPoint& point, const GLArrival& came) {
    const int32_t since = VClock::DiffMs(came.ms, m_lastMs);
    const bool follows = m_open && since >= 0 && since <= int32_t(kTimeMs) && Near(point, m_lastPoint);
    if (!follows) {
        m_firstPasses = came.passes;
        FirstReached(nullptr);
    }
    m_open = false;
    m_pressed = true;
    m_pressPoint = point;
    return follows;
}

void GLTapRun::FirstReached(const GLWindow* window) {
    m_first = window;
    m_firstSerial = window ? window->GetSerial() : 0;
}

bool GLTapRun::MayFollowTo(const GLWindow* window) const {
    return window && window == m_first && window->GetSerial() == m_firstSerial;
}

void GLTapRun::Release(const GLPoint& point, const GLArrival& came) {
    m_open = m_pressed && Near(point, m_pressPoint);
    m_pressed = false;
    m_lastPoint = point;
    m_lastMs = came.ms;
}

void GLTapRun::Lost() {
    m_pressed = false;
    m_open = false;
}
