#pragma once

#include "records/Timestamp.h"

#include <QString>

#include <functional>

class QLabel;
class VaultStore;

// Times relative to the store's clock, and texts kept current on its one-second tick.
namespace RelativeTime {

// The time between `moment` and `now` in the design's abbreviated style, the two largest units that are not
// zero: "0 sec", "45 sec", "2 min, 5 sec", "1 hr, 4 min", "3 days, 2 hr", "2 wks, 1 day", "1 mth, 3 days",
// "2 yrs, 1 mth". Weeks and shorter units count whole seconds; months and years follow the calendar.
QString text(Timestamp moment, Timestamp now);

// Sets `label`'s text from `make()` now and again on every tick of `store`'s clock (nowTick), only when the text
// differs, without rebuilding anything. The connection ends with the label.
void follow(QLabel* label, VaultStore& store, std::function<QString()> make);

} // namespace RelativeTime
