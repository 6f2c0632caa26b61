#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

// The X11 connection of the application's xcb platform; null on any other platform or before the application.
inline xcb_connection_t* qtX11Connection() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
