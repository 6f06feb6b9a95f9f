#include "cli/diff_report.h"

#include "cli/records_report.h"

namespace kalvora::cli {
namespace {

template <typename D>
std::string Place(const D& d)
{
    return d.input ? "channel" : "screen";
}

template <typename D>
std::string Where(const D& d)
{
    return "unit " + std::to_string(d.unit) + " " + Place(d) + " " + std::to_string(UnitToWall(d.unit, d.index));
}

std::string Number(const WireValue& v) { return v.ok ? v.Text().toStdString() : "null"; }

std::string Text(const WireValue& v)
{
    return v.ok ? v.Text().toStdString() : v.Text().toStdString() + " (cannot be sent)";
}

// A JSON string: the command names hold only letters, digits and spaces.
std::string Quoted(const QString& s) { return "\"" + s.toStdString() + "\""; }

}  // namespace

std::string DiffText(const std::vector<CarriedDifference>& diffs)
{
    std::string out;
    for (const CarriedDifference& d : diffs)
        out += Where(d) + ": " + FieldElementName(*d.field, d.element) + " file " + Text(d.file) + " units " + Text(d.units) + "\n";
    return out;
}

std::string DiffJson(const std::vector<CarriedDifference>& diffs)
{
    std::string out = std::string("{\"equal\":") + (diffs.empty() ? "true" : "false") + ",\"differences\":[";
    for (size_t k = 0; k < diffs.size(); ++k) {
        const CarriedDifference& d = diffs[k];
        if (k) out += ",";
        out += "{\"unit\":" + std::to_string(d.unit) + ",\"" + Place(d) + "\":" +
               std::to_string(UnitToWall(d.unit, d.index)) + ",\"field\":\"" + FieldElementName(*d.field, d.element) +
               "\",\"command\":" + Quoted(d.command) + ",\"file\":" + Number(d.file) + ",\"units\":" + Number(d.units) +
               "}";
    }
    out += "]}\n";
    return out;
}

std::string SettingsDiffText(const std::vector<SettingDifference>& diffs)
{
    std::string out;
    for (const SettingDifference& d : diffs)
        out += Where(d) + ": " + FieldElementName(*d.field, d.element) + " " +
               FieldValueText(d.a, *d.field, d.element, false) + " -> " + FieldValueText(d.b, *d.field, d.element, false) +
               "\n";
    return out;
}

std::string SettingsDiffJson(const std::vector<SettingDifference>& diffs)
{
    std::string out = std::string("{\"equal\":") + (diffs.empty() ? "true" : "false") + ",\"differences\":[";
    for (size_t k = 0; k < diffs.size(); ++k) {
        const SettingDifference& d = diffs[k];
        if (k) out += ",";
        out += "{\"unit\":" + std::to_string(d.unit) + ",\"" + Place(d) + "\":" +
               std::to_string(UnitToWall(d.unit, d.index)) + ",\"field\":\"" + FieldElementName(*d.field, d.element) +
               "\",\"a\":" + FieldValueText(d.a, *d.field, d.element, true) +
               ",\"b\":" + FieldValueText(d.b, *d.field, d.element, true) + "}";
    }
    out += "]}\n";
    return out;
}

}  // namespace kalvora::cli
