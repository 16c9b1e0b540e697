/*
 * Builds the import columns of an offered table from its schema, leaving out skipped fields and
 * turning reference columns into 255-character texts under the names a file uses. It also finds
 * where a named column sits in a row. The layout caches each lookup by the caller's string
 * address, so a builder asking for the same literals on every row skips the case-insensitive scan.
 */
#include "brimfeed/ImportTable.h"

#include <array>
#include <cstring>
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
    // The match ignores case, so a column "locationid" becomes field "Location", Text, width 255,
    // while the field's column keeps "locationid".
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
    // A table the schema knows but the window does not offer still gets no fields.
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

TImportLayout::TImportLayout(const QList<TImportField>& AFields)
{
    for (const TImportField& f : AFields)
        m_names << f.name;
}

int TImportLayout::indexOf(const char* AName) const
{
    // A builder asks for its names in the same order for every row: try the one after the
    // last answer first.
    const std::size_t count = m_known.size();
    // After a miss, m_next equals the list's size, so the search starts again from the first
    // entry.
    std::size_t at = m_next < count ? m_next : 0;
    for (std::size_t step = 0; step < count; ++step, ++at) {
        if (at == count)
            at = 0;
        const Known& k = m_known[at];
        // The address must match before the text is compared; strcmp catches a reused address now
        // holding other text.
        if (k.address == AName && std::strcmp(k.name.c_str(), AName) == 0) {
            m_next = at + 1;
            return k.index;
        }
    }
    const QLatin1StringView wanted(AName);
    int index = -1;
    // When two names differ only by case, the first one wins.
    for (int i = 0; i < m_names.size() && index < 0; ++i) {
        if (m_names.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            index = i;
    }
    // Literals are few; anything else would only fill the list.
    if (m_known.size() >= 256)
        m_known.clear();
    // Misses are cached too, with index -1, so an absent column is not scanned again for every
    // row.
    m_known.push_back(Known{AName, std::string(AName), index});
    m_next = m_known.size();
    return index;
}

const QVariant& TImportRow::value(const char* AName) const
{
    static const QVariant none;
    const int index = layout ? layout->indexOf(AName) : -1;
    // A missing name or a row shorter than the layout gets the shared static invalid value, whose
    // reference stays valid.
    return index >= 0 && index < values.size() ? values.at(index) : none;
}
