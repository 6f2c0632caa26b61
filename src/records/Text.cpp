#include "records/Text.h"

#include <QHashFunctions>

bool sameText(const QString& a, const QString& b) {
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

size_t textHash(const QString& text, size_t seed) {
    return qHash(text.normalized(QString::NormalizationForm_C), seed);
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}
