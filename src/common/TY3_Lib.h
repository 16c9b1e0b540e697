#pragma once

#include <QString>

/// True on the first run of a program under the settings key: the value "RunBefore" there was
/// missing or false. It is set to true at once, so the answer is true only once per key.
bool TY3_Lib_FirstExecution(const QString& ARegKey);
