// The settings comparison of two wall images: which values count as settings, where each
// difference is found, and what is left out (measured values, unit-wide values outside record 1,
// reserved bytes, record 0).
#include <gtest/gtest.h>

#include <cstring>

#include "settings/settings_comparison.h"

namespace kalvora {
namespace {

const FieldDesc& Field(bool input, std::string_view name)
{
    for (const FieldDesc& f : input ? std::span<const FieldDesc>(kInputFields) : std::span<const FieldDesc>(kOutputFields))
        if (f.name == name) return f;
    throw std::invalid_argument(std::string(name));
}

// Both units' records with values that differ between units, records and fields.
Settings Distinct()
{
    Settings s;
    int k = 3;
    for (int u = 1; u <= 2; ++u)
        for (int i = 0; i < kRecordsPerUnit; ++i) {
            for (uint8_t& b : RecordBytes(s.input(u, i))) b = uint8_t(k++ * 5);
            for (uint8_t& b : RecordBytes(s.output(u, i))) b = uint8_t(k++ * 11);
        }
    return s;
}

struct Change {
    bool input;
    int unit, index;
    std::string_view field;
    int element;
    bool isSetting;
};

class SettingsComparison : public ::testing::TestWithParam<Change> {};

TEST_P(SettingsComparison, FindsASettingAndLeavesOutWhatTheUnitsMeasure)
{
    const Change c = GetParam();
    const Settings a = Distinct();
    Settings b = a;
    const FieldDesc& f = Field(c.input, c.field);
    const std::span<uint8_t> record = c.input ? RecordBytes(b.input(c.unit, c.index)) : RecordBytes(b.output(c.unit, c.index));
    record[size_t(f.offset + c.element * FieldWidth(f.kind))] ^= 0x01;

    const std::vector<SettingDifference> diffs = CompareSettings(a, b);

    if (!c.isSetting) {
        EXPECT_TRUE(diffs.empty()) << diffs.front().field->name;
        return;
    }
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(diffs[0].unit, c.unit);
    EXPECT_EQ(diffs[0].input, c.input);
    EXPECT_EQ(diffs[0].index, c.index);
    EXPECT_EQ(diffs[0].field, &f);
    EXPECT_EQ(diffs[0].element, c.element);
    EXPECT_NE(ReadFieldValue(diffs[0].a, f, c.element), ReadFieldValue(diffs[0].b, f, c.element));
    EXPECT_TRUE(CompareSettings(b, b).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SettingsComparison,
    ::testing::Values(Change{true, 2, 3, "Phase", 0, true}, Change{true, 1, 4, "BrightnessB", 0, true},
                      Change{true, 2, 1, "HPosition", 0, true}, Change{false, 2, 2, "BlackLevel", 0, true},
                      Change{false, 1, 4, "SeamGain", 5, true}, Change{false, 2, 1, "TotalProjectors", 0, true},
                      Change{false, 1, 1, "BasicGamma", 0, true}, Change{false, 2, 3, "RightGamma", 0, true},
                      // What the units measure or report.
                      Change{true, 1, 2, "VideoLocked", 0, false}, Change{true, 2, 4, "VideoLoaded", 0, false},
                      Change{true, 1, 1, "HTotal", 0, false}, Change{true, 2, 2, "HActive", 0, false},
                      Change{true, 1, 3, "VPositionLimit", 0, false}, Change{true, 2, 3, "SyncSelect", 0, false},
                      Change{false, 1, 1, "OutputFormat", 0, false}, Change{false, 2, 1, "FrameRate", 0, false},
                      // Unit-wide values outside record 1, record 0.
                      Change{false, 1, 3, "TotalProjectors", 0, false}, Change{false, 2, 4, "ControlMode", 0, false},
                      Change{false, 1, 0, "BlackLevel", 0, false}, Change{true, 2, 0, "Phase", 0, false}));

TEST(SettingsComparisonOrder, EveryDifferenceOnceUnitByUnitAndReservedBytesNever)
{
    const Settings a = Distinct();
    Settings b = a;
    b.output(2, 4).BlackLevel ^= 1;
    b.input(1, 2).ContrastR += 1.0f;
    b.output(1, 3).SeamGain[0] ^= 1;
    b.input(2, 1).Reserved2[0] ^= 1;
    b.output(1, 2).Reserved69[1] ^= 1;

    const std::vector<SettingDifference> diffs = CompareSettings(a, b);

    ASSERT_EQ(diffs.size(), 3u);
    EXPECT_EQ(diffs[0].field->name, "ContrastR");
    EXPECT_EQ(UnitToWall(diffs[0].unit, diffs[0].index), 2);
    EXPECT_EQ(diffs[1].field->name, "SeamGain");
    EXPECT_EQ(UnitToWall(diffs[1].unit, diffs[1].index), 3);
    EXPECT_EQ(diffs[2].field->name, "BlackLevel");
    EXPECT_EQ(UnitToWall(diffs[2].unit, diffs[2].index), 8);
}

}  // namespace
}  // namespace kalvora
