#include "platform/MachineIdentity.h"

#include <QFile>

#include <mutex>

namespace MachineIdentity {

namespace {

struct TestingOverride {
    std::mutex mutex;
    bool active = false;
    std::optional<QString> id;
};

TestingOverride& testingOverride() {
    static TestingOverride value;
    return value;
}

std::optional<QString> readIdFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.read(4096)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> machineId() {
    {
        TestingOverride& testing = testingOverride();
        std::lock_guard lock(testing.mutex);
        if (testing.active)
            return testing.id;
    }
    if (auto id = readIdFile(QStringLiteral("/etc/machine-id")))
        return id;
    return readIdFile(QStringLiteral("/var/lib/dbus/machine-id"));
}

void setMachineIdForTesting(std::optional<QString> id) {
    TestingOverride& testing = testingOverride();
    std::lock_guard lock(testing.mutex);
    testing.active = true;
    testing.id = std::move(id);
}

void resetForTesting() {
    TestingOverride& testing = testingOverride();
    std::lock_guard lock(testing.mutex);
    testing.active = false;
    testing.id.reset();
}

} // namespace MachineIdentity
