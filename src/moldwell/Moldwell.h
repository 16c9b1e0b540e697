#pragma once

/// Sets the template editor's profile and registers the forms it uses: the machine, part,
/// network-installation, software-installation and package editors and pages, the tabbed panes
/// and the custom-field and link pages.
void TY3_RegisterMoldwellForms();

/// Opens the database and, when connected, creates the data modules and the main window and
/// shows it; false when there is no connection (the connection module has said why).
bool TY3_Moldwell_StartUp();
/// Frees the window and the data modules in the reverse order of their creation.
void TY3_Moldwell_ShutDown() noexcept;
/// The whole program: registration, start-up, the message loop, shut-down; the exit code.
int TY3_Moldwell_Run();
