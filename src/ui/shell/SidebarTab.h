#pragma once

#include <QList>
#include <QString>

#include <optional>

// The main window's sections, identified by their titles (the store's requestedTabRaw names one).
enum class SidebarTab { apps, files, vaults, activity, settings, studio };

namespace SidebarTabs {

const QList<SidebarTab>& allCases(); // in sidebar order
QString title(SidebarTab tab);       // "App Lock", …; also the raw value
QString symbol(SidebarTab tab);      // the row's symbol
// The section whose title is exactly `raw` (case-sensitive); nothing for any other text.
std::optional<SidebarTab> fromRaw(const QString& raw);

} // namespace SidebarTabs
