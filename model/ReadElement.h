#pragma once
// Readers of the interface description's elements: each fills one record's
// title, binding (with its new data points) and parameter bytes.
//
// Threads: the loader's thread; the data points created here register under
// the data lock themselves.
#include <cstdint>

#include "model/UIRecords.h"

class TiXmlElement;
class TiXmlNode;

// The kind of an element name of the description (icon, window, menu or one
// of the widget names); 0 for any other name.
int32_t KindOfElement(const char* name);

// The most data points a record of kind can create (an icon's command
// counts, whether or not the icon has one).
int32_t MostPointsOfKind(int32_t kind);

// Reads node into record, a zeroed record whose m_kind is set (for a widget
// also its binding's m_kind). False, with nothing created, when node is not an
// element or lacks iid or pid.
bool ReadElement(const TiXmlNode* node, const TiXmlElement* element, UIRecord* record);

// A colour attribute: hexadecimal, optional "0x", the leading hex digits;
// 0xFFFFFF when absent, without digits or beyond 32 bits.
uint32_t ReadColor(const char* text);

// Item texts of a drop-down are joined with ";" and split on it again by the
// control, so this stands in for a ";" inside an item's own text.
constexpr char16_t UI_DROPDOWN_SEPARATOR_STAND_IN = u',';
