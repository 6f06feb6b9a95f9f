#pragma once
// Which values of the records are settings (what the units are set to and a send puts back)
// and which the units only measure or report (video present and locked, the source's line
// totals, active size and position ranges, sync and termination, the output format, frame rate
// and sync), and the settings in which two wall images differ. The unit-wide output values are
// settings in record 1 of each unit only; records 2..4 keep whatever the last read reported.
// Reserved bytes and record 0 hold no setting.

#include <span>
#include <vector>

#include "settings/records.h"

namespace kalvora {

// Whether field `f` of record `index` (1..4) of an input channel (`input`) or an output screen
// holds a setting.
bool HoldsSetting(bool input, int index, const FieldDesc& f);

// One setting that differs, with its two values as stored.
struct SettingDifference {
    int unit = 0;        // 1 or 2
    bool input = false;  // an input channel, else an output screen
    int index = 0;       // 1..4 within the unit
    const FieldDesc* field = nullptr;
    int element = 0;     // 0..7 for SeamGain
    std::span<const uint8_t> a, b;  // the two records' bytes, valid while the images live
};

// The settings of both units in which `a` and `b` differ, unit 1 before unit 2, channels
// before screens, each record's fields in table order. Values compare by their stored bytes,
// so a value a file cannot hold as a number (a damaged tenths value) differs from every other.
std::vector<SettingDifference> CompareSettings(const Settings& a, const Settings& b);

}  // namespace kalvora
