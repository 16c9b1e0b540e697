#pragma once

#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"

#include <memory>
#include <vector>

namespace ty3test {

/// Options from the database; service logs are kept instead of opening their editor.
class RecordingHooks : public ty3::ProgramHooks {
public:
    explicit RecordingHooks(ty3::ProgramHooks& base) : m_base(base) {}
    bool OptionFlag(const QString& AName) override { return m_base.OptionFlag(AName); }
    void NewServiceLog(std::unique_ptr<TServiceLog> ATemplate) override
    {
        logs.push_back(std::move(ATemplate));
    }
    bool CanOpenServiceLog() override { return true; }
    std::vector<std::unique_ptr<TServiceLog>> logs;

private:
    ty3::ProgramHooks& m_base;
};

} // namespace ty3test
