#pragma once
// ZVFuncObj: the second base of every device control of a list row. Its
// operations work on the shared function atlas and on the control passed
// to them, never on state of their own:
// - LoadFuncAtlas loads the atlas once (a failed load is retried by the next
//   control);
// - PlaceInRow puts a row's control flush with the row's right edge (left
//   of the row's arrow when the row opens a sub-window), centred vertically;
// - SetPicture builds one picture quad from an atlas slot at its pixel size;
// - FitRightAligned fits a label's text between its row's caption and its
//   right edge;
// - BoundPoint is the data point a control binds to.
// Every control's OnCreate starts with PlaceInRow (built by the row
// factory) or LoadFuncAtlas (built with a position by another widget) and
// draws nothing when that fails.
//
// Threads: LoadFuncAtlas, PlaceInRow, SetPicture and FitRightAligned run on
// the render thread (OnCreate, OnPaint); BoundPoint on any. No lock.
#include <string>

#include "framework/gl/GLTex.h"

class GLText;
class UIDataPoint;
class ZVWListElement;
struct UIBinding;

class ZVFuncObj {
 public:
  enum Align { ALIGN_RIGHT, ALIGN_LEFT, ALIGN_CENTRE };
  // Texture environment of a picture: replaced by the atlas, or tinted by
  // the picture's colour (scene, lamp).
  enum Shading { REPLACE, MODULATE };

  static bool LoadFuncAtlas();
  static bool PlaceInRow(ZVWListElement* control);
  // A picture of slot on the atlas in a control of width x height pixels,
  // at its pixel size, right-aligned g_control_inset pixels inside the
  // right edge, left-aligned or centred; mirrored exchanges left and right.
  static void SetPicture(GLTex* picture, int slot, int width, int height, Align align,
                         Shading shading, bool mirrored = false);
  // text as control shows it in object's font, right-aligned 6 pixels inside
  // its right edge: whole when it fits, else cut with dots (ZVFitText) where
  // it would reach the control's left edge or, further right, its row's
  // caption (ZVWElement::TextLeft). *x is the offset that draws it there, 0
  // for an empty text.
  static std::u16string FitRightAligned(ZVWListElement* control, GLText& object, const std::u16string& text,
                                        float* x);
  // The first point of a binding; null for an unbound or empty binding.
  static UIDataPoint* BoundPoint(const UIBinding* binding);
};
