#pragma once

#include <QList>
#include <QString>

namespace OmbrelBrand {

// One app of the studio, as the about screen lists it.
struct StudioApp {
    QString id;       // the app's identifier in the list
    QString name;     // display name
    QString subtitle; // one-line description
    QString symbol;   // symbol of its icon
    QString status;   // shown when it is not the running app
};

// The studio's apps in list order; the first is this one ("quietkeep").
const QList<StudioApp>& catalog();

} // namespace OmbrelBrand
