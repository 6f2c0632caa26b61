#include "ui/shell/SidebarTab.h"

namespace SidebarTabs {

const QList<SidebarTab>& allCases() {
    static const QList<SidebarTab> tabs{SidebarTab::apps,     SidebarTab::files,    SidebarTab::vaults,
                                        SidebarTab::activity, SidebarTab::settings, SidebarTab::studio};
    return tabs;
}

QString title(SidebarTab tab) {
    switch (tab) {
    case SidebarTab::apps:
        return QStringLiteral("App Lock");
    case SidebarTab::files:
        return QStringLiteral("File Lock");
    case SidebarTab::vaults:
        return QStringLiteral("Folder Vaults");
    case SidebarTab::activity:
        return QStringLiteral("Activity");
    case SidebarTab::settings:
        return QStringLiteral("Settings");
    case SidebarTab::studio:
        return QStringLiteral("Ombrelian");
    }
    return {};
}

QString symbol(SidebarTab tab) {
    switch (tab) {
    case SidebarTab::apps:
        return QStringLiteral("lock.app.dashed");
    case SidebarTab::files:
        return QStringLiteral("doc.badge.gearshape");
    case SidebarTab::vaults:
        return QStringLiteral("folder.badge.gearshape");
    case SidebarTab::activity:
        return QStringLiteral("clock.arrow.circlepath");
    case SidebarTab::settings:
        return QStringLiteral("gearshape");
    case SidebarTab::studio:
        return QStringLiteral("arrow.up.right.diamond");
    }
    return {};
}

std::optional<SidebarTab> fromRaw(const QString& raw) {
    for (const SidebarTab tab : allCases())
        if (title(tab) == raw)
            return tab;
    return std::nullopt;
}

} // namespace SidebarTabs
