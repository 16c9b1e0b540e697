#pragma once

/// Registers the miscellany editor under "MISCELLANY", its pages under their class names and the
/// stock dialogs under "Restock", "Loan", "Return" and "Write Off", so that the main window's
/// Miscellany area, its stock commands and the record routing open them.
void TY3_RegisterMiscellanyForms();
