/*
 * Maps an element kind to the function that builds its control and to the rule for its row height.
 * ZVFindElementKind searches the table and falls back to a plain row for an unknown kind.
 * ZVInstallElementKinds registers that lookup with ZVSetElementKindFinder, and ZVRowHeightFor uses
 * it directly. A new kind needs one table entry, plus a maker of its own if its constructor takes
 * more than row and binding.
 */
#include "widgets/ZVElementKinds.h"

#include <algorithm>
#include <iterator>

#include "model/UIRecords.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/views/ZVCamera.h"
#include "widgets/program/ZVChrThermo.h"
#include "widgets/controls/ZVDropDown.h"
#include "widgets/controls/ZVGfxInfo.h"
#include "widgets/controls/ZVLabel.h"
#include "widgets/controls/ZVLabelInfo.h"
#include "widgets/controls/ZVPower.h"
#include "widgets/controls/ZVPswSwitch.h"
#include "widgets/controls/ZVPulse.h"
#include "widgets/colour/ZVRGB.h"
#include "widgets/controls/ZVScene.h"
#include "widgets/controls/ZVSeeker.h"
#include "widgets/controls/ZVShutter.h"
#include "widgets/controls/ZVSlider.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/controls/ZVThermo.h"
#include "widgets/controls/ZVTuner.h"
#include "widgets/views/ZVWeb.h"
#include "widgets/list/ZVWElement.h"

namespace {

// Gives controls built from row and binding alone one common function signature, so that the table
// can hold a plain pointer for each.
template <class Control>
ZVWListElement* MakeInRow(ZVWElement* row, UIBinding* binding) {
  return new Control(row, binding);
}

// The size globals are read when a control is made, not when the table is set up, so each new
// slider gets their current values.
ZVWListElement* MakeSlider(ZVWElement* row, UIBinding* binding) {
  return new ZVSlider(g_slider_width, g_slider_height, row, binding);
}

ZVWListElement* MakeRGB(ZVWElement* row, UIBinding* binding) {
  return new ZVRGB(g_rgb_width, g_rgb_height, row, binding);
}

// The page fills its row.
ZVWListElement* MakeWeb(ZVWElement* row, UIBinding* binding) {
  // The row must have its final size before this runs, since the page takes its width and height
  // from it once, here.
  int width, height;
  row->GetSize(&width, &height);
  return new ZVWeb(width, height, row, binding);
}

// The search takes the first entry that matches, so a kind listed twice would use the upper one.
const ZVElementKind kElementKinds[] = {
    {KIND_SWITCH, &MakeInRow<ZVSwitch>, true, ROW_HEIGHT_DEFAULT},
    {KIND_POWER, &MakeInRow<ZVPower>, true, ROW_HEIGHT_DEFAULT},
    {KIND_PSWSWITCH, &MakeInRow<ZVPswSwitch>, true, ROW_HEIGHT_DEFAULT},
    {KIND_PULSE, &MakeInRow<ZVPulse>, true, ROW_HEIGHT_DEFAULT},
    {KIND_SCENE, &MakeInRow<ZVScene>, true, ROW_HEIGHT_DEFAULT},
    {KIND_SHUTTER, &MakeInRow<ZVShutter>, true, ROW_HEIGHT_DEFAULT},
    {KIND_THERMO, &MakeInRow<ZVThermo>, true, ROW_HEIGHT_DEFAULT},
    {KIND_SLIDER, &MakeSlider, true, ROW_HEIGHT_DEFAULT},
    {KIND_INFO, &MakeInRow<ZVLabel>, true, ROW_HEIGHT_DEFAULT},
    {KIND_GFXINFO, &MakeInRow<ZVGfxInfo>, true, ROW_HEIGHT_DEFAULT},
    {KIND_LABELINFO, &MakeInRow<ZVLabelInfo>, true, ROW_HEIGHT_DEFAULT},
    {KIND_TUNER, &MakeInRow<ZVTuner>, true, ROW_HEIGHT_DEFAULT},
    {KIND_SEEKER, &MakeInRow<ZVSeeker>, true, ROW_HEIGHT_DEFAULT},
    {KIND_DROPDOWN, &MakeInRow<ZVDropDown>, true, ROW_HEIGHT_DEFAULT},
    {KIND_RGB, &MakeRGB, false, ROW_HEIGHT_RGB},
    {KIND_CAMERA, &MakeInRow<ZVCamera>, false, ROW_HEIGHT_LIST},
    {KIND_CHRTHERMO, &MakeInRow<ZVChrThermo>, false, ROW_HEIGHT_LIST},
    {KIND_WEB, &MakeWeb, false, ROW_HEIGHT_LIST},
};

// Its maker is null and its kind is 0, not the kind that was asked for, so test the maker before
// calling it.
const ZVElementKind kPlainRow = {0, nullptr, true, ROW_HEIGHT_DEFAULT};

}  // namespace

// The reference leads into constant data that lasts as long as the program, so callers may keep it
// and must not free it.
const ZVElementKind& ZVFindElementKind(int32_t kind) {
  const auto found = std::find_if(std::begin(kElementKinds), std::end(kElementKinds),
                                  [kind](const ZVElementKind& entry) { return entry.kind == kind; });
  return found == std::end(kElementKinds) ? kPlainRow : *found;
}

void ZVInstallElementKinds() { ZVSetElementKindFinder(&ZVFindElementKind); }

// The table supplies just the rule; the heights pass through unchanged. KIND_RGB selects
// ROW_HEIGHT_RGB and KIND_WEB selects ROW_HEIGHT_LIST, while an unknown kind gets
// ROW_HEIGHT_DEFAULT from the plain row.
int ZVRowHeightFor(int32_t kind, int listHeight, int skinRowHeight, int switchHeight,
                   int rgbHeight) {
  return ZVRowHeightForRule(ZVFindElementKind(kind).height, listHeight, skinRowHeight,
                            switchHeight, rgbHeight);
}
