#pragma once

#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>

// The local folders that the file manager's windows show, as the file manager reports them on the session bus.
// Empty where no running file manager offers the list, on any failure and when no answer comes within the limit.
// A file manager that is not running is never started for this. Await it from the GUI thread.
namespace FileManagerWindows {

QCoro::Task<QStringList> openLocations(std::chrono::milliseconds timeLimit);

} // namespace FileManagerWindows
