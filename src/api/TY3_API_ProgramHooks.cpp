/*
 * Holds the installed ProgramHooks pointer and the template-build flag as plain globals. It also
 * provides a fallback that reads flags from the database when nothing is installed.
 */
#include "api/TY3_API_ProgramHooks.h"

#include "api/Connection.h"
#include "api/Schema.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"

namespace ty3 {

namespace {

class DatabaseHooks final : public ProgramHooks {
public:
    bool OptionFlag(const QString& AName) override
    {
        // Only a column of the declared Options table may become part of the statement.
        const schema::Column* column = schema::findColumn(QStringLiteral("Options"), AName);
        // Only a Boolean column of the declared Options schema is accepted, so no other text is
        // spliced into the query; anything else throws.
        if (!column || column->type != schema::Type::Boolean)
            throw DatabaseError(QStringLiteral("Unknown option \"%1\".").arg(AName));
        const Dialect& d = TY3_Dialect();
        const QVariant v = sql::scalar(mainConnection(),
                                       QStringLiteral("SELECT %1 FROM %2")
                                               .arg(d.quoteIdentifier(column->name),
                                                    d.quoteIdentifier(QStringLiteral("Options"))) +
                                           d.limit(1));
        // With no Options row the value is invalid and reads as false.
        return v.toBool();
    }
    // The template is destroyed unused.
    void NewServiceLog(std::unique_ptr<TServiceLog>) override {}
};

ProgramHooks* installed = nullptr;
bool templateOnly = false;

} // namespace

ProgramHooks::~ProgramHooks() = default;

ProgramHooks& programHooks()
{
    static DatabaseHooks fallback;
    return installed ? *installed : fallback;
}

bool templateBuild()
{
    return templateOnly;
}

void setTemplateBuild(bool on)
{
    templateOnly = on;
}

// Returns the previous hooks so a caller can put them back.
ProgramHooks* setProgramHooks(ProgramHooks* hooks)
{
    ProgramHooks* previous = installed;
    installed = hooks;
    return previous;
}

} // namespace ty3
