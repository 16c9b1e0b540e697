#pragma once

/// Fills the registries through which the main client's shared code reaches its forms: the
/// program profile, and the editors, pages and area forms (list grids, tabbed panes, explorers)
/// of the main window. Called once at start-up, before the data modules are created.
void TY3_RegisterTessalyForms();
