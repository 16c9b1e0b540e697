#pragma once

/// Registers the software product, medium and software installation editors under "SOFTWARE",
/// "MEDIUM" and "SOFTWARE_INSTALL" and their pages under their class names (the products' and
/// media pages, a product's Media tab, the installation page and a container's Software tab), so
/// that the Software area, a machine's Software tab, the package preview, the explorers and the
/// record routing open them.
void TY3_RegisterSoftwareForms();
