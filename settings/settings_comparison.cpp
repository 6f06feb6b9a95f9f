#include "settings/settings_comparison.h"

#include <algorithm>
#include <string_view>

namespace kalvora {
namespace {

constexpr std::string_view kMeasuredInputs[] = {
    "VideoLoaded", "VideoLocked",      "Status8", "Status9",    "HTotal",         "HPositionNominal",
    "VPositionNominal", "HActive", "VActive", "SyncSelect", "Termination", "HPositionLimit", "VPositionLimit",
};
constexpr std::string_view kMeasuredOutputs[] = {"OutputFormat", "FrameRate", "OutputSync"};
// Kept by the unit for all its screens; the records hold them in record 1.
constexpr std::string_view kUnitWideOutputs[] = {"ControlMode", "ScreenGroup", "TotalProjectors", "DataDoubling",
                                                 "Alignment",   "OverlapWidth", "BasicGamma",     "BasicFeather"};

template <size_t N>
bool Listed(const std::string_view (&names)[N], std::string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

template <typename Record, size_t N>
void CompareRecords(std::vector<SettingDifference>& out, int unit, bool input, int index, const Record& a,
                    const Record& b, const std::array<FieldDesc, N>& fields)
{
    const std::span<const uint8_t> ra = RecordBytes(a), rb = RecordBytes(b);
    for (const FieldDesc& f : fields) {
        if (!HoldsSetting(input, index, f)) continue;
        const size_t width = size_t(FieldWidth(f.kind));
        for (int e = 0; e < f.count; ++e) {
            const size_t at = size_t(f.offset) + size_t(e) * width;
            if (!std::equal(ra.begin() + at, ra.begin() + at + width, rb.begin() + at))
                out.push_back({unit, input, index, &f, e, ra, rb});
        }
    }
}

}  // namespace

bool HoldsSetting(bool input, int index, const FieldDesc& f)
{
    if (input) return !Listed(kMeasuredInputs, f.name);
    if (Listed(kMeasuredOutputs, f.name)) return false;
    return index == 1 || !Listed(kUnitWideOutputs, f.name);
}

std::vector<SettingDifference> CompareSettings(const Settings& a, const Settings& b)
{
    std::vector<SettingDifference> out;
    for (int u = 1; u <= 2; ++u) {
        for (int i = 1; i < kRecordsPerUnit; ++i) CompareRecords(out, u, true, i, a.input(u, i), b.input(u, i), kInputFields);
        for (int i = 1; i < kRecordsPerUnit; ++i)
            CompareRecords(out, u, false, i, a.output(u, i), b.output(u, i), kOutputFields);
    }
    return out;
}

}  // namespace kalvora
