#pragma once

/// Registers the software package editor under "SOFTWARE_PACKAGE" and the package page under
/// its class name: the template editor, which alone makes and changes packages, opens them.
void TY3_RegisterPackageForms();
