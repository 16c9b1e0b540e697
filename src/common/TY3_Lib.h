#pragma once

#include <QString>

/// True on the first run of a program under the settings key: the value "RunBefore" there was
/// missing or false. It is set to true at once, so the answer is true only once per key.
bool TY3_Lib_FirstExecution(const QString& ARegKey);

/// Starts a sibling program of the system, such as "moldwell" or "vellumar", through the desktop
/// and returns at once. `AModuleName` names the program and the value of the product settings
/// that remembers where it was last started from: that path when it names a file, else the
/// program of that name beside the running one (Desktop::siblingProgram, which also turns an old
/// "Moldwell.exe" into "moldwell"). When neither exists the user is told "Cannot find <name>";
/// when it cannot be started, that it could not be started. The path is remembered only once the
/// program has started. `AParamString` is its command line: words apart by spaces, double quotes
/// around a word with spaces in it.
/// True when the program was started.
bool TY3_Lib_RunModule(const QString& AModuleName, const QString& AParamString = QString());
