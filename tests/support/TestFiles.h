#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

// Reading and writing whole files in tests.
namespace TestFiles {

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file with `bytes`, creating its folder first; false when any step fails.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// writeFile(), failing the running test when the write fails.
inline void writeOrFail(const QString& path, const QByteArray& bytes) {
    QVERIFY2(writeFile(path, bytes), qPrintable(QStringLiteral("could not write ") + path));
}

} // namespace TestFiles
