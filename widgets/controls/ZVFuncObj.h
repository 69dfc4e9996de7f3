#pragma once
// ZVFuncObj: the second base of every device control of a list row. Its
// operations work on the shared function atlas and on the control passed
// to them, never on state of their own:
// - LoadFuncAtlas loads the atlas once (a failed load is retried by the next
//   control);
// - PlaceInRow puts a row's control flush with the row's right edge (left
//   of the row's arrow when the row opens a sub-window), centred vertically;
// - SetPicture builds one picture quad from an atlas slot at its pixel size;
// - TextWidthInRow and FitRightAligned size a label's window and fit its
//   text beside its row's caption;
// - BoundPoint is the data point a control binds to.
// Every control's OnCreate starts with PlaceInRow (built by the row
// factory) or LoadFuncAtlas (built with a position by another widget) and
// draws nothing when that fails.
//
// Threads: LoadFuncAtlas, PlaceInRow, SetPicture, TextWidthInRow and
// FitRightAligned run on the render thread (OnCreate, OnPaint, TextReach);
// BoundPoint on any. No lock.
#include <string>

#include "framework/gl/GLTex.h"

class GLText;
class UIDataPoint;
class ZVWElement;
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
  // A text as a control shows it right-aligned: shown, drawn centred on
  // offset x; reach as ZVWListElement::TextReach counts it (0 when empty).
  struct FittedText {
    std::u16string shown;
    float x = 0;
    int reach = 0;
  };
  // The width of a label's window in row: g_label_width, or the most room
  // the row can give a text beside its caption when that is more, since a
  // text drawn beyond its window would be clipped.
  static int TextWidthInRow(ZVWElement* row);
  // text in object's font, right-aligned 6 pixels inside control's right
  // edge: whole when it fits, else cut with dots (ZVFitText) to the room
  // its row gives it beside the caption (ZVWElement::TextRoom) and its
  // window's width.
  static FittedText FitRightAligned(ZVWListElement* control, GLText& object, const std::u16string& text);
  // The first point of a binding; null for an unbound or empty binding.
  static UIDataPoint* BoundPoint(const UIBinding* binding);
};
