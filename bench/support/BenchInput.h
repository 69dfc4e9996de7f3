// Input the benchmarks give through the window manager's own road, as the
// tests' pointer would.
//
// Threads: the thread that runs the frames (the benchmarks' only one).
#pragma once

#include <benchmark/benchmark.h>

#include "framework/gl/GLRect.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"

namespace benchinput {

// A flick upwards or downwards through a window whose rectangle is r,
// starting margin pixels inside its bottom (up) or top (down) edge.
inline void Flick(const GLRect& r, bool up, int margin) {
  const int x = r.left + 40, from = up ? r.bottom - margin : r.top + margin;
  const int step = up ? -30 : 30;
  GLPoint p{x, from};
  g_window_manager.DispatchMouseDown(GLW_BUTTON_LEFT, &p, 0);
  for (int i = 1; i <= 4; ++i) {
    p.y = from + i * step;
    g_window_manager.DispatchMouseMove(&p, 0);
  }
  g_window_manager.DispatchMouseUp(GLW_BUTTON_LEFT, &p, 0);
}

// The timed loop of a list scrolling by inertia: whenever list has come to
// rest it is flicked the other way, then frame() draws one frame.
template <class List, class Frame>
void FlickWhileTiming(benchmark::State& state, List* list, int margin, Frame frame) {
  bool up = true;
  for (auto _ : state) {
    if (!list->GetKinetics().IsMoving()) {
      Flick(list->GetAbsoluteRect(), up, margin);
      up = !up;
    }
    frame();
  }
}

}  // namespace benchinput
