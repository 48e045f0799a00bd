#pragma once

#include <QString>
#include <QVariant>

// Values bound to a statement where 0 or an empty text stands for "not known": they are stored
// as NULL.
inline QVariant orNull(int value)
{
    return value == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(value);
}

inline QVariant orNull(const QString& value)
{
    return value.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value);
}
