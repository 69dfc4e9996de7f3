#pragma once
// ZVParamUnits: the text a control's parameter block carries as
// little-endian UTF-16 units from a byte offset up to the first 0 unit or the
// block's end (an odd last byte is no unit). The block comes from the
// interface description, so nothing past its size is read.
//
// Threads: any; no state.
#include <cstdint>
#include <string>

std::u16string ZVParamUnits(const uint8_t* params, int32_t size, int32_t offset);
