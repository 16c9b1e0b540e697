#pragma once

/// The start-up of the report explorer program, up to the message loop: the application's
/// title, the connection module, the report data module and the refresh bus; when the database
/// is open, the splash, the report host data module and the main window, shown. False when the
/// database did not open (nothing else was made). A failure while the module or the window is
/// made still closes the splash and is thrown on. TY3_Vellumar_ShutDown() frees what was made.
bool TY3_Vellumar_StartUp();

/// Frees what the start-up made, the last made first. Safe to call more than once.
void TY3_Vellumar_ShutDown() noexcept;

/// The whole program: start-up, the message loop (an exception that reaches it only beeps) and
/// shut-down. Needs the application object.
int TY3_Vellumar_Run();
