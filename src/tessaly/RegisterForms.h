#pragma once

/// Fills the registries through which the main client's shared code reaches its forms: the
/// program profile, and the editors, pages and area forms (list grids, tabbed panes, explorers)
/// of the main window. Called once at start-up, before the data modules are created.
void TY3_RegisterTessalyForms();

/// Gives every area of the main window that shows a tabbed pane its member of the pane family,
/// working on the main data module's queries; the area's other forms stay as registered.
void TY3_RegisterRecordPanes();
