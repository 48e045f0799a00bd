#pragma once

#include <QString>

// Named text values kept in the catalogue file; names compare without regard to case.
void SetVar(const QString& name, const QString& value);
// The value, or an empty string when the name is missing.
QString GetVar(const QString& name);
// 0 when missing or empty; raises EConvertError when the value is no whole number.
int GetVarInt(const QString& name);
