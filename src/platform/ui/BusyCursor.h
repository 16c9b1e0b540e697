#pragma once

namespace ty3 {

/// Shows the busy cursor for the lifetime of the scope and restores the previous one in every
/// case, an exception included. Nests: each guard restores only what it set. Does nothing without
/// a GUI application.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    /// Gives the cursor back before the scope ends (once).
    void restore();

private:
    bool m_active = false;
};

} // namespace ty3
