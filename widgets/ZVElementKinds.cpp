#include "widgets/ZVElementKinds.h"

#include <algorithm>
#include <iterator>

#include "model/UIRecords.h"
#include "widgets/ZVLayout.h"
#include "widgets/ZVCamera.h"
#include "widgets/ZVChrThermo.h"
#include "widgets/ZVDropDown.h"
#include "widgets/ZVGfxInfo.h"
#include "widgets/ZVLabel.h"
#include "widgets/ZVLabelInfo.h"
#include "widgets/ZVPower.h"
#include "widgets/ZVPswSwitch.h"
#include "widgets/ZVPulse.h"
#include "widgets/ZVRGB.h"
#include "widgets/ZVScene.h"
#include "widgets/ZVSeeker.h"
#include "widgets/ZVShutter.h"
#include "widgets/ZVSlider.h"
#include "widgets/ZVSwitch.h"
#include "widgets/ZVThermo.h"
#include "widgets/ZVTuner.h"
#include "widgets/ZVWeb.h"
#include "widgets/ZVWElement.h"

namespace {

template <class Control>
ZVWListElement* MakeInRow(ZVWElement* row, UIBinding* binding) {
  return new Control(row, binding);
}

ZVWListElement* MakeSlider(ZVWElement* row, UIBinding* binding) {
  return new ZVSlider(g_slider_width, g_slider_height, row, binding);
}

ZVWListElement* MakeRGB(ZVWElement* row, UIBinding* binding) {
  return new ZVRGB(g_rgb_width, g_rgb_height, row, binding);
}

// The page fills its row.
ZVWListElement* MakeWeb(ZVWElement* row, UIBinding* binding) {
  int width, height;
  row->GetSize(&width, &height);
  return new ZVWeb(width, height, row, binding);
}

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

const ZVElementKind kPlainRow = {0, nullptr, true, ROW_HEIGHT_DEFAULT};

}  // namespace

const ZVElementKind& ZVFindElementKind(int32_t kind) {
  const auto found = std::find_if(std::begin(kElementKinds), std::end(kElementKinds),
                                  [kind](const ZVElementKind& entry) { return entry.kind == kind; });
  return found == std::end(kElementKinds) ? kPlainRow : *found;
}

void ZVInstallElementKinds() { ZVSetElementKindFinder(&ZVFindElementKind); }

int ZVRowHeightFor(int32_t kind, int listHeight, int skinRowHeight, int switchHeight,
                   int rgbHeight) {
  return ZVRowHeightForRule(ZVFindElementKind(kind).height, listHeight, skinRowHeight,
                            switchHeight, rgbHeight);
}
