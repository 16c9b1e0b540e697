#pragma once

/// How the start-up of the main client ended.
enum class TStartUpResult {
    /// The database did not open: only the connection module was made.
    NoConnection,
    /// Login was required, individuals exist and nobody was chosen: no main window.
    LoginRefused,
    /// The main window is shown; the message loop is to run.
    Running,
};

/// The start-up of the main client, up to the message loop: the application's title, the
/// connection module, the splash, the data modules in order, the current user and the login
/// rule, and the main window, shown. Whatever the outcome, TY3_Tessaly_ShutDown() frees what was
/// made. A failure while the modules or the window are made still closes the splash and is
/// thrown on.
TStartUpResult TY3_Tessaly_StartUp();

/// Frees what the start-up made, the last made first: the main window (which stores the current
/// user), the current user when no window took it over, the data modules and the connection
/// module. Safe to call more than once.
void TY3_Tessaly_ShutDown() noexcept;

/// The whole program: registrations, start-up, the message loop (an exception that reaches it
/// only beeps) and shut-down. Needs the application object.
int TY3_Tessaly_Run();
