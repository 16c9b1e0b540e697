#include "brimfeed/ImportTable.h"

#include <array>
#include <utility>

namespace {

// The reference columns and the names under which a file gives them.
constexpr std::array<std::pair<const char*, const char*>, 5> kRenamed{{
    {"OrganisationID", "Organisation"},
    {"UserID", "User"},
    {"VendorID", "Vendor"},
    {"LocationID", "Location"},
    {"PublisherID", "Publisher"},
}};

} // namespace

const QStringList& TY3_ImportTables()
{
    static const QStringList tables{QStringLiteral("Contacts"),      QStringLiteral("Machines"),
                                    QStringLiteral("Miscellany"),    QStringLiteral("Networks"),
                                    QStringLiteral("Organisations"), QStringLiteral("Parts"),
                                    QStringLiteral("Software")};
    return tables;
}

bool IsSkippedField(const QString& AName)
{
    static const QStringList skipped{QStringLiteral("ID"),          QStringLiteral("Archive"),
                                     QStringLiteral("ArchiveDate"), QStringLiteral("System"),
                                     QStringLiteral("Template"),    QStringLiteral("AttachmentID")};
    return skipped.contains(AName, Qt::CaseInsensitive);
}

TImportField AddImportField(const ty3::schema::Column& ASource)
{
    TImportField field{ASource.name, ASource.name, ASource.type, ASource.width};
    for (const auto& [column, name] : kRenamed) {
        if (ASource.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) {
            field.name = QLatin1String(name);
            field.type = ty3::schema::Type::Text;
            field.width = 255;
        }
    }
    return field;
}

QList<TImportField> importFields(const QString& ATable)
{
    QList<TImportField> fields;
    if (!TY3_ImportTables().contains(ATable))
        return fields;
    const ty3::schema::Table* table = ty3::schema::findTable(ATable);
    if (!table)
        return fields;
    for (const ty3::schema::Column& c : table->columns) {
        if (!IsSkippedField(c.name))
            fields << AddImportField(c);
    }
    return fields;
}
