#pragma once

/// Registers the network and network-installation editors under "NETWORK" and
/// "NETWORK_INSTALL", their pages, and the pages of a machine's Components, Peripherals and
/// Networks tabs, each under its class name.
void TY3_RegisterNetworkForms();
