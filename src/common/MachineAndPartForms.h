#pragma once

/// Registers the machine and part editors under "MACHINE" and "PART", so that the main window,
/// the grids and the record routing open them.
void TY3_RegisterMachineAndPartForms();
