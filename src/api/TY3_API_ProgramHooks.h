#pragma once

#include <QString>

#include <memory>

class TServiceLog;

namespace ty3 {

/// What the data layer asks of the program above it: the `Options` flags as the program's main
/// data module holds them, and the service-log editor. The program installs its implementation
/// at start-up; the data layer never reaches into the forms itself.
class ProgramHooks {
public:
    virtual ~ProgramHooks();

    /// The current value of an `Options` flag (a column name such as "Journal_Machines_Delete").
    virtual bool OptionFlag(const QString& AName) = 0;
    /// Opens the editor of a new service log pre-filled from `ATemplate`, which it takes over.
    virtual void NewServiceLog(std::unique_ptr<TServiceLog> ATemplate) = 0;
    /// Whether NewServiceLog() opens an editor: the commands whose only work is a service log
    /// are offered only then. None by default.
    virtual bool CanOpenServiceLog() { return false; }
};

/// The installed hooks. Until a program installs its own, flags are read from the database's
/// `Options` row and no service log is opened (a library shows no window it was not asked for).
ProgramHooks& programHooks();

/// Whether this program edits templates only (the template editor): its archive routines then
/// write no journal entries, open no service logs and leave the monitor rows of a software
/// installation alone. Fixed at start-up with the program's profile; off by default.
bool templateBuild();
void setTemplateBuild(bool on);

/// Installs hooks (not owned: they must outlive their registration); nullptr goes back to the
/// default. Returns the hooks installed before, or nullptr for the default.
ProgramHooks* setProgramHooks(ProgramHooks* hooks);

} // namespace ty3
