#include "ui/models/BiometryLabel.h"

#include "secrets/BiometricAuth.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QtConcurrent>

BiometryLabel& BiometryLabel::instance() {
    static BiometryLabel* label = [] {
        auto* created = new BiometryLabel;
        created->refresh();
        return created;
    }();
    return *label;
}

BiometryLabel::BiometryLabel() : QObject(qApp), m_text(QStringLiteral("Login Password")) {
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
}

void BiometryLabel::refresh() {
    if (m_running) {
        m_again = true;
        return;
    }
    ask();
}

void BiometryLabel::ask() {
    m_running = true;
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QString answer = watcher->result();
        m_running = false;
        m_known = true;
        const bool differs = answer != m_text;
        m_text = answer;
        if (differs)
            Q_EMIT changed();
        Q_EMIT refreshed();
        if (std::exchange(m_again, false))
            ask();
    });
    watcher->setFuture(QtConcurrent::run(&BiometricAuth::biometryLabel));
}
