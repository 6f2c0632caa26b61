#pragma once

#include <QString>

// Shows an item in the desktop's file manager.
namespace FileManagerReveal {

// Asks the file manager on the session bus for a window with the item at `path` selected
// (org.freedesktop.FileManager1.ShowItems); where none answers, opens the folder that holds the item through the
// URL opener. Nothing happens for a path that does not exist. Returns at once; GUI thread.
void showItem(const QString& path);

} // namespace FileManagerReveal
