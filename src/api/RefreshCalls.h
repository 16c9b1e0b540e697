#pragma once

// The one place where the data routines tell the refresh bus which tables they wrote, so the
// wiring to the bus lives here and nowhere else.
namespace ty3::refresh {

/// The speakers the data routines call, named as the bus names them.
enum class Speaker {
    Machines,
    Parts,
    Networks,
    NetworkInstalls,
    Software,
    SoftwareInstalls,
    SoftwarePackages,
    SoftwareMedia,
    Individuals,
    Organisations,
    Miscellany,
    Service,
    Tasks,
    Journals,
    Custom,
    Links,
};

/// Re-queries every listener of the speaker; does nothing when the program has no bus. Never
/// throws (the bus swallows its listeners' errors).
void refresh(Speaker speaker);

} // namespace ty3::refresh
