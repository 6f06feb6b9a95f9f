#pragma once
// The outcome of a check of one wall in the text format of Prometheus' node_exporter textfile
// collector: one gauge family per value, each sample labelled with the wall's name.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace kalvora::cli {

struct WallCheck {
    struct Channel {
        int unit = 0;     // 1 or 2
        int channel = 0;  // 1..8 across the wall
        bool locked = false;
    };
    struct Unit {
        int unit = 0;        // 1 or 2
        QString id;          // its RS-485 ID through a controller; empty in direct mode
        QByteArray version;  // its system information text
    };
    QString wall;
    bool up = false;                  // the units were found and read
    std::optional<int> differences;   // values a send of the file would change; none: not compared
    std::vector<Channel> channels;    // the channels of the units read
    std::vector<Unit> units;
    qint64 time = 0;                  // when the check ran, seconds since 1970 (UTC)
    int status = 0;                   // the check's exit status
};

// The whole file's text, ending in a newline.
QByteArray WallMetricsText(const WallCheck& check);

}  // namespace kalvora::cli
