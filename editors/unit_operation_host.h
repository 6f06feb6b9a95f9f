#pragma once
// What the Source Setup and Seam Removal pages need of the main window beside the records, the
// flags and the commands: the link state, the pages' enabling, the note shown during long
// operations on the units and the hourglass. The main window implements it; the pages cannot be
// built without one.

#include <QString>

namespace kalvora {

class UnitOperationHost {
public:
    virtual ~UnitOperationHost() = default;

    virtual bool linkUp() const = 0;
    // The current page refilled and enabled by the link state, as a page change does.
    virtual void refreshCurrentPage() = 0;
    // Holds every page disabled (true) or lets them follow the link again (false).
    virtual void holdPages(bool held) = 0;
    // The note during a long operation: shown with what runs, told what it is at
    // (ProgressStepText), hidden.
    virtual void showProgress(const QString& text) = 0;
    virtual void showProgressStep(const QString& step) = 0;
    virtual void hideProgress() = 0;
    // The hourglass, through the link so that nested waits leave it to the outermost caller.
    virtual void setBusy(bool busy) = 0;
};

// What a long operation is at, as its note names it: the unit ("of 2" only while more than one
// unit takes part) and, for an operation that goes channel by channel, the channel as the pages
// number it (1..8). "Tornel 1", "Tornel 2 of 2", "Tornel 2, channel 6", "Tornel 1 of 2, channel 3".
inline QString ProgressStepText(int unit, int units, int channel = 0)
{
    QString text = units > 1 ? QStringLiteral("Tornel %1 of %2").arg(unit).arg(units)
                             : QStringLiteral("Tornel %1").arg(unit);
    if (channel > 0) text += QStringLiteral(", channel %1").arg(channel);
    return text;
}

}  // namespace kalvora
