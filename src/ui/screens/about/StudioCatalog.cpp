#include "ui/screens/about/StudioCatalog.h"

namespace OmbrelBrand {

const QList<StudioApp>& catalog() {
    static const QList<StudioApp> apps{
        {QStringLiteral("quietkeep"), QStringLiteral("Quietkeep"),
         QStringLiteral("Lock apps & AES-256 folders with fingerprint."), QStringLiteral("lock.shield.fill"),
         QStringLiteral("Installed")},
    };
    return apps;
}

} // namespace OmbrelBrand
