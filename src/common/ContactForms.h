#pragma once

/// Registers the individual and organisation editors under "CONTACT" and "ORGANISATION" and
/// their pages under their class names, so that the main window's Individuals and Organizations
/// areas, the explorers and the record routing open them.
void TY3_RegisterContactForms();
