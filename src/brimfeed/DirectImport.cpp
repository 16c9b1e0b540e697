#include "brimfeed/DirectImport.h"

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/Value.h"
#include "platform/core/Errors.h"
#include "platform/core/Money.h"
#include "platform/data/DriverHandles.h"
#include "platform/data/Sql.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

/// Machines written by one statement (at most).
constexpr int kRowsPerStatement = 64;
/// Distinct dates remembered (a power of two): every day of more than four decades.
constexpr std::size_t kDateRoom = 16384;

/// The character that starts at `p`, in UTF-8 checked by cleanUtf8(), for the space checks.
char32_t firstCodePoint(const unsigned char* p)
{
    if (p[0] < 0x80)
        return p[0];
    if (p[0] < 0xE0)
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    if (p[0] < 0xF0)
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
           (p[3] & 0x3F);
}

/// UTF-8 that turns into a text unchanged: no overlong forms, no surrogates, nothing beyond
/// U+10FFFF. Counts the characters.
bool cleanUtf8(const char* bytes, qsizetype n, qsizetype* chars)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        ++count;
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (i + more >= n)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    *chars = count;
    return true;
}

/// The last character of clean UTF-8.
char32_t lastCodePoint(const char* bytes, qsizetype n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype start = n - 1;
    while (start > 0 && (p[start] & 0xC0) == 0x80)
        --start;
    return firstCodePoint(p + start);
}

bool isPlainAscii(const char* bytes, qsizetype n)
{
    std::uint64_t high = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        high |= word;
    }
    for (; i < n; ++i)
        high |= static_cast<unsigned char>(bytes[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// True when clean UTF-8 holds nothing but white space, as a text's trimming sees it.
bool onlySpaces(const char* bytes, qsizetype n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
    while (i < n) {
        if (!QChar::isSpace(firstCodePoint(p + i)))
            return false;
        i += p[i] < 0x80 ? 1 : p[i] < 0xE0 ? 2 : p[i] < 0xF0 ? 3 : 4;
    }
    return true;
}

/// True when a text of clean UTF-8, not empty, begins or ends with white space.
bool paddedText(const ty3::fileio::RawCell& ACell)
{
    const auto* p = reinterpret_cast<const unsigned char*>(ACell.data);
    return QChar::isSpace(firstCodePoint(p)) ||
           QChar::isSpace(lastCodePoint(ACell.data, ACell.size));
}

} // namespace

std::unique_ptr<TDirectImport> TDirectImport::forTable(const QString& ATable,
                                                       const TImportConverter& AConverter,
                                                       const QSqlDatabase& ADb)
{
    if (!appliesTo(ATable))
        return nullptr;
    sqlite3* handle = ty3::sqliteHandle(ADb);
    if (!handle)
        return nullptr;
    // Machines that take generic custom fields or links are written with them by the writer.
    {
        const TMachine probe;
        if (probe.FCustomFields.Count() > 0 || probe.FHyperlinks.Count() > 0)
            return nullptr;
    }
    std::unique_ptr<TDirectImport> lane(new TDirectImport(AConverter, handle));
    try {
        lane->prepare();
    } catch (const ty3::DatabaseError&) {
        // A database that cannot take the statements is written the general way, which then
        // reports what is wrong row by row.
        return nullptr;
    }
    return lane;
}

bool TDirectImport::appliesTo(const QString& ATable)
{
    return ATable == QLatin1String("Machines");
}

std::unique_ptr<TDirectImport> TDirectImport::judgeFor(const QString& ATable,
                                                       const TImportConverter& AConverter)
{
    if (!appliesTo(ATable))
        return nullptr;
    std::unique_ptr<TDirectImport> lane(new TDirectImport(AConverter, nullptr));
    lane->prepare();
    return lane;
}

TDirectImport::TDirectImport(const TImportConverter& AConverter, sqlite3* ADb)
    : m_converter(AConverter), m_db(ADb)
{}

TDirectImport::~TDirectImport()
{
    for (sqlite3_stmt* st : m_items)
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : m_inserts)
        sqlite3_finalize(st);
}

void TDirectImport::prepare()
{
    const ty3::Dialect& d = ty3::Dialect::forDatabase(ty3::mainConnection());
    // The columns the machine writer fills: the ID, the flags, and every import column (the
    // attachment stays Null, the archive flag takes its default).
    QStringList names{QStringLiteral("ID"), QStringLiteral("System"), QStringLiteral("Template")};
    const QList<TImportField>& fields = m_converter.fields();
    for (int i = 0; i < fields.size(); ++i) {
        const TImportField& f = fields.at(i);
        Column c{m_converter.sourceOf(i), Role::Other, f.width, int(names.size()) + 1};
        names << f.column;
        if (f.name == QLatin1String("Location"))
            c.role = Role::Location;
        else if (f.name == QLatin1String("User"))
            c.role = Role::User;
        else if (f.name == QLatin1String("Vendor"))
            c.role = Role::Vendor;
        else if (f.type == ty3::schema::Type::Text)
            c.role = Role::Text;
        else if (f.type == ty3::schema::Type::Memo)
            c.role = Role::Memo;
        else if (f.type == ty3::schema::Type::DateTime)
            c.role = Role::DateTime;
        m_columns.push_back(c);
    }
    m_values.resize(m_columns.size());
    m_known.resize(m_columns.size());
    // Twice the room the dates may take, and no moving of those made while a row is read.
    m_dateSlots.resize(2 * kDateRoom);
    m_dateTexts.reserve(kDateRoom + m_columns.size());
    const TImportFormats& formats = m_converter.formats();
    const QChar thousands = formats.thousandSeparator;
    m_plainAmounts = formats.decimalSeparator == QLatin1Char('.') &&
                     (thousands.isNull() ||
                      (thousands.unicode() < 0x80 && !thousands.isDigit() && thousands != u'.'));
    m_thousands = thousands.isNull() ? 0 : char(thousands.unicode());
    m_parameters = int(names.size());
    if (!m_db)
        return; // judging rows alone
    QStringList quoted;
    QStringList marks;
    for (const QString& n : std::as_const(names)) {
        quoted << d.quoteIdentifier(n);
        marks << QStringLiteral("?");
    }
    m_insertHead =
        QStringLiteral("INSERT INTO %1 (%2) VALUES ")
            .arg(d.quoteIdentifier(QStringLiteral("Machines")), quoted.join(QLatin1Char(',')))
            .toUtf8();
    m_insertRow = QStringLiteral("(%1)").arg(marks.join(QLatin1Char(','))).toUtf8();
    m_heldRows.resize(kRowsPerStatement);
    // The statements of a single row, prepared now so that a database that cannot take them
    // says so before the first row.
    statement(m_items, 1, true);
    statement(m_inserts, 1, false);
}

sqlite3_stmt* TDirectImport::statement(std::vector<sqlite3_stmt*>& AMade, int ARows, bool AItems)
{
    if (AMade.size() <= std::size_t(ARows))
        AMade.resize(std::size_t(ARows) + 1, nullptr);
    sqlite3_stmt*& st = AMade[std::size_t(ARows)];
    if (st)
        return st;
    QByteArray sql = AItems ? QByteArray("INSERT INTO Items (ItemType) VALUES ") : m_insertHead;
    for (int r = 0; r < ARows; ++r) {
        if (r > 0)
            sql += ',';
        sql += AItems ? QByteArray("('MACHINE')") : m_insertRow;
    }
    if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                           nullptr) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        st = nullptr;
        throw ty3::sql::sqliteError(code, message);
    }
    return st;
}

bool TDirectImport::readText(const ty3::fileio::RawCell& ACell, qsizetype AChars,
                             const Column& AColumn, Bound& AOut)
{
    AOut = Bound{};
    if (ACell.size == 0)
        return true; // Null
    const qsizetype chars = AChars;
    // Spaces around a text stay, as the general path keeps them (a name is looked up without
    // them); a text of spaces alone is Null.
    m_padded = paddedText(ACell);
    if (m_padded && onlySpaces(ACell.data, ACell.size))
        return true; // Null
    if (AColumn.width > 0 && chars > AColumn.width) {
        m_unusual = Unusual::TooLong;
        return false;
    }
    // A memo's CR LF would be stored as LF; the reader gives none, but a text is never guessed.
    if (AColumn.role == Role::Memo && std::memchr(ACell.data, '\r', size_t(ACell.size))) {
        m_unusual = Unusual::CarriageReturn;
        return false;
    }
    AOut.kind = Bound::Kind::Text;
    AOut.text = ACell.data;
    // A zero byte inside the text: bound with its length, so that nothing after it is lost.
    AOut.size = std::memchr(ACell.data, 0, size_t(ACell.size)) ? int(ACell.size) : -1;
    AOut.length = int(ACell.size);
    return true;
}

TDirectImport::DateText TDirectImport::makeDate(int AField, const ty3::fileio::RawCell& ACell) const
{
    DateText made{false, true, {}};
    try {
        const QVariant v = m_converter.cellValue(AField, QString::fromUtf8(ACell.data, ACell.size));
        ty3::Value<QDateTime> date;
        ty3::fromDb(v, date);
        made.accepted = true;
        made.null = !date.hasValue() || !date.value().isValid();
        if (!made.null) {
            const QByteArray text = ty3::canonicalDateTimeText(date.value()).toUtf8();
            if (text.size() >= qsizetype(made.stored.size()))
                made.accepted = false; // not a form this lane knows: the general path's
            else
                std::memcpy(made.stored.data(), text.constData(), std::size_t(text.size()) + 1);
        }
    } catch (const TImportRowError&) {
        made.accepted = false;
    }
    return made;
}

const TDirectImport::DateText& TDirectImport::dateFor(int AField, const ty3::fileio::RawCell& ACell)
{
    const auto size = std::size_t(ACell.size);
    // Up to 24 bytes (a date and a time of day as SQL exports write them) in the table.
    if (size > 24) {
        const std::string_view key(ACell.data, size);
        auto it = m_longDates.find(key);
        if (it == m_longDates.end())
            it = m_longDates.emplace(std::string(key), makeDate(AField, ACell)).first;
        return it->second;
    }
    std::uint64_t low = 0;
    std::uint64_t mid = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, ACell.data, std::min<std::size_t>(size, 8));
    if (size > 8)
        std::memcpy(&mid, ACell.data + 8, std::min<std::size_t>(size - 8, 8));
    if (size > 16)
        std::memcpy(&high, ACell.data + 16, size - 16);
    std::uint64_t h = low * 0x9E3779B97F4A7C15ULL ^ (mid + size) * 0xC2B2AE3D27D4EB4FULL ^
                      high * 0x165667B19E3779F9ULL;
    h ^= h >> 29;
    const std::size_t mask = m_dateSlots.size() - 1;
    std::size_t at = std::size_t(h) & mask;
    while (m_dateSlots[at].entry >= 0) {
        const DateSlot& slot = m_dateSlots[at];
        if (slot.low == low && slot.mid == mid && slot.high == high && slot.size == size)
            return m_dateTexts[std::size_t(slot.entry)];
        at = (at + 1) & mask;
    }
    m_dateSlots[at] =
        DateSlot{low, mid, high, std::uint32_t(size), std::int32_t(m_dateTexts.size())};
    m_dateTexts.push_back(makeDate(AField, ACell));
    return m_dateTexts.back();
}

bool TDirectImport::readDate(int AField, const ty3::fileio::RawCell& ACell, Bound& AOut)
{
    AOut = Bound{};
    const DateText& date = dateFor(AField, ACell);
    if (!date.accepted)
        return false;
    if (!date.null) {
        AOut.kind = Bound::Kind::Text;
        AOut.text = date.stored.data();
        AOut.length = int(std::strlen(AOut.text));
    }
    return true;
}

bool TDirectImport::readAmount(const ty3::fileio::RawCell& ACell, Bound& AOut) const
{
    // As the amount parser reads it once the thousands separators are taken out: digits, one
    // point, at most four decimals counted (the fifth rounds), separators only between groups
    // of three digits of the whole part, and nothing else. Anything else is read the general
    // way.
    const char* p = ACell.data;
    const qsizetype n = ACell.size;
    if (!m_plainAmounts || n == 0 || isAsciiSpace(p[0]) || isAsciiSpace(p[n - 1]))
        return false;
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int wholeDigits = 0;
    int fracDigits = 0;
    bool point = false;
    bool roundUp = false;
    int group = 0; // digits since the last thousands separator
    bool grouped = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            const int d = c - '0';
            if (!point) {
                if (++wholeDigits > 13)
                    return false;
                ++group;
                whole = whole * 10 + d;
            } else if (fracDigits < 4) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = d >= 5;
                ++fracDigits;
            }
        } else if (c == '.' && !point) {
            if (grouped && group != 3)
                return false;
            point = true;
        } else if (c == m_thousands && m_thousands != 0 && !point &&
                   (grouped ? group == 3 : group >= 1 && group <= 3)) {
            grouped = true;
            group = 0;
        } else {
            return false;
        }
    }
    if (wholeDigits + fracDigits == 0 || (grouped && !point && group != 3))
        return false;
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    const ty3::Money amount = ty3::Money::fromUnits(whole * 10000 + frac + (roundUp ? 1 : 0));
    AOut = Bound{};
    AOut.kind = Bound::Kind::Double;
    AOut.number = amount.toDouble();
    return true;
}

bool TDirectImport::readOther(int AField, const ty3::fileio::RawCell& ACell, Bound& AOut)
{
    AOut = Bound{};
    if (ACell.size == 0)
        return true;
    if (m_converter.fields().at(AField).type == ty3::schema::Type::Currency &&
        readAmount(ACell, AOut))
        return true;
    auto& known = m_known[std::size_t(AField)];
    const std::string_view key(ACell.data, std::size_t(ACell.size));
    if (const auto it = known.find(key); it != known.end()) {
        AOut = it->second.value;
        return it->second.accepted;
    }
    Known made{false, Bound{}};
    QVariant v;
    try {
        v = m_converter.cellValue(AField, QString::fromUtf8(ACell.data, ACell.size));
        made.accepted = true;
    } catch (const TImportRowError&) {
        made.accepted = false;
    }
    if (made.accepted && v.isValid() && !v.isNull()) {
        if (v.metaType() == QMetaType::fromType<ty3::Money>()) {
            made.value.kind = Bound::Kind::Double;
            made.value.number = v.value<ty3::Money>().toDouble();
        } else if (v.typeId() == QMetaType::Double) {
            made.value.kind = Bound::Kind::Double;
            made.value.number = v.toDouble();
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool) {
            made.value.kind = Bound::Kind::Int;
            made.value.integer = v.toInt();
        } else {
            made.accepted = false;
        }
    }
    // A column of ever new values (prices, serial numbers) is not kept whole.
    if (known.size() < 4096)
        known.emplace(std::string(key), made);
    AOut = made.value;
    return made.accepted;
}

QString TDirectImport::refusal() const
{
    QString column;
    if (m_unusual == Unusual::NotUtf8)
        column = QStringLiteral("file column %1").arg(m_unusualColumn + 1);
    else if (m_unusualColumn >= 0)
        column = m_converter.fields().at(m_unusualColumn).name;
    switch (m_unusual) {
    case Unusual::None:
        break;
    case Unusual::RowError:
        return QStringLiteral("the row cannot be read");
    case Unusual::FieldCount:
        return QStringLiteral("fields not as many as the columns");
    case Unusual::NotUtf8:
        return column + QStringLiteral(": not clean UTF-8");
    case Unusual::TooLong:
        return column + QStringLiteral(": too long for the column");
    case Unusual::CarriageReturn:
        return column + QStringLiteral(": a carriage return");
    case Unusual::Date:
        return column + QStringLiteral(": a date the lane does not read");
    case Unusual::Value:
        return column + QStringLiteral(": a value the lane does not read");
    }
    return QString();
}

bool TDirectImport::accepts(const ty3::fileio::RawRow& ARow)
{
    m_unusual = Unusual::None;
    m_unusualColumn = -1;
    if (!ARow.error.isEmpty()) {
        m_unusual = Unusual::RowError;
        return false;
    }
    if (ARow.cells.size() != m_converter.fileColumns()) {
        m_unusual = Unusual::FieldCount;
        return false;
    }
    // The dates of several decades fit; the caches are emptied only between rows, while no
    // value of the row points into them.
    if (m_dateTexts.size() >= kDateRoom) {
        m_dateTexts.clear();
        std::fill(m_dateSlots.begin(), m_dateSlots.end(), DateSlot{});
    }
    if (m_longDates.size() >= kDateRoom)
        m_longDates.clear();
    // A cell that does not turn into a text unchanged makes the general path refuse the row,
    // whether it is imported or not.
    m_chars.resize(std::size_t(ARow.cells.size()));
    for (qsizetype i = 0; i < ARow.cells.size(); ++i) {
        const ty3::fileio::RawCell& c = ARow.cells[i];
        qsizetype& chars = m_chars[std::size_t(i)];
        chars = c.size;
        if (!isPlainAscii(c.data, c.size) && !cleanUtf8(c.data, c.size, &chars)) {
            m_unusual = Unusual::NotUtf8;
            m_unusualColumn = int(i);
            return false;
        }
    }
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        Bound& out = m_values[i];
        if (c.source < 0) {
            out = Bound{};
            continue;
        }
        const ty3::fileio::RawCell& cell = ARow.cells[c.source];
        const qsizetype chars = m_chars[std::size_t(c.source)];
        bool ok = false;
        switch (c.role) {
        case Role::Text:
        case Role::Memo:
        // A name's cell is read as a text; adopt() keeps it for the look-ups.
        case Role::Location:
        case Role::User:
        case Role::Vendor:
            ok = readText(cell, chars, c, out);
            break;
        case Role::DateTime:
            ok = cell.size == 0 ? (out = Bound{}, true) : readDate(int(i), cell, out);
            break;
        case Role::Other:
            ok = readOther(int(i), cell, out);
            break;
        }
        if (!ok) {
            if (m_unusual == Unusual::None)
                m_unusual = c.role == Role::DateTime ? Unusual::Date : Unusual::Value;
            m_unusualColumn = int(i);
            return false;
        }
    }
    return true;
}

bool TDirectImport::acceptsInto(const ty3::fileio::RawRow& ARow, Judged& AOut)
{
    if (!accepts(ARow))
        return false;
    AOut.m_values = m_values;
    AOut.m_dates.clear();
    // The dates point into this lane's cache, which is emptied now and then: copied. The other
    // texts are their cells, found again in the row adopt() is given.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Bound& v = AOut.m_values[i];
        if (v.kind != Bound::Kind::Text)
            continue;
        if (m_columns[i].role == Role::DateTime) {
            v.offset = AOut.m_dates.size();
            AOut.m_dates.append(v.text, std::size_t(v.length));
            AOut.m_dates.push_back('\0');
        }
        v.text = nullptr;
    }
    return true;
}

void TDirectImport::adopt(const ty3::fileio::RawRow& ARow, const Judged& AJudged)
{
    m_values = AJudged.m_values;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        Bound& v = m_values[i];
        if (v.kind == Bound::Kind::Text) {
            v.text = c.role == Role::DateTime ? AJudged.m_dates.data() + v.offset
                                              : ARow.cells[c.source].data;
        }
        if (c.role != Role::Location && c.role != Role::User && c.role != Role::Vendor)
            continue;
        // The name as accepts() keeps it for the look-ups.
        NameCell& name = c.role == Role::Location ? m_location
                         : c.role == Role::User   ? m_user
                                                  : m_vendor;
        name.null = c.source < 0 || v.kind == Bound::Kind::Null;
        if (name.null)
            continue;
        const ty3::fileio::RawCell& cell = ARow.cells[c.source];
        name.bytes.assign(cell.data, std::size_t(cell.size));
        name.padded = paddedText(cell);
    }
}

void TDirectImport::bind(sqlite3_stmt* AStatement, int AParameter, const Bound& AValue)
{
    if (m_rc != SQLITE_OK)
        return;
    switch (AValue.kind) {
    case Bound::Kind::Null:
        break; // every parameter is Null after the bindings are cleared
    case Bound::Kind::Text:
        m_rc = sqlite3_bind_text(AStatement, AParameter, AValue.text, AValue.size, SQLITE_STATIC);
        break;
    case Bound::Kind::Double:
        m_rc = sqlite3_bind_double(AStatement, AParameter, AValue.number);
        break;
    case Bound::Kind::Int:
        m_rc = sqlite3_bind_int64(AStatement, AParameter, AValue.integer);
        break;
    }
}

void TDirectImport::step(sqlite3_stmt* AStatement)
{
    int rc = m_rc;
    if (rc == SQLITE_OK)
        rc = sqlite3_step(AStatement);
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    const int code = ok ? SQLITE_OK : sqlite3_extended_errcode(m_db);
    const QString failure = ok ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(AStatement);
    sqlite3_clear_bindings(AStatement);
    m_rc = SQLITE_OK;
    if (!ok)
        throw ty3::sql::sqliteError(code, failure);
}

std::uint64_t TDirectImport::NameIds::hashOf(std::string_view AKey)
{
    const std::uint64_t h = std::hash<std::string_view>()(AKey);
    return h == 0 ? 1 : h;
}

std::string_view TDirectImport::NameIds::keyOf(const Slot& ASlot, const std::string& AFar)
{
    return ASlot.size <= kInside ? std::string_view(ASlot.inside, ASlot.size)
                                 : std::string_view(AFar.data() + ASlot.far, ASlot.size);
}

const int* TDirectImport::NameIds::find(std::string_view AKey) const
{
    if (m_slots.empty())
        return nullptr;
    const std::uint64_t h = hashOf(AKey);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = std::size_t(h) & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.hash == 0)
            return nullptr;
        if (slot.hash == h && slot.size == AKey.size() && keyOf(slot, m_far) == AKey)
            return &slot.id;
    }
}

void TDirectImport::NameIds::prefetch(std::string_view AKey) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[std::size_t(hashOf(AKey)) & (m_slots.size() - 1)]);
}

void TDirectImport::NameIds::place(std::uint64_t AHash, std::string_view AKey, int AId)
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = std::size_t(AHash) & mask;
    while (m_slots[at].hash != 0)
        at = (at + 1) & mask;
    Slot& slot = m_slots[at];
    slot.hash = AHash;
    slot.size = std::uint32_t(AKey.size());
    slot.id = AId;
    if (AKey.size() <= kInside) {
        std::memcpy(slot.inside, AKey.data(), AKey.size());
    } else {
        slot.far = std::uint32_t(m_far.size());
        m_far.append(AKey);
    }
    ++m_size;
}

void TDirectImport::NameIds::insert(std::string_view AKey, int AId)
{
    // At most half full, so that a name not kept is told after a few slots.
    if (2 * (m_size + 1) > m_slots.size()) {
        std::vector<Slot> old(std::max<std::size_t>(1024, 2 * m_slots.size()));
        old.swap(m_slots);
        const std::string far = std::move(m_far);
        m_far.clear();
        m_size = 0;
        for (const Slot& s : old) {
            if (s.hash != 0)
                place(s.hash, keyOf(s, far), s.id);
        }
    }
    place(hashOf(AKey), AKey, AId);
}

void TDirectImport::NameIds::clear()
{
    m_slots.clear();
    m_far.clear();
    m_size = 0;
}

template <typename LookUp>
ty3::Value<int> TDirectImport::idFor(const NameCell& AName, std::string_view AKey, NameIds& AIds,
                                     const LookUp& ALookUp)
{
    if (AName.null)
        return ALookUp(QString());
    if (const int* known = AIds.find(AKey))
        return *known;
    QString name = QString::fromUtf8(AName.bytes.data(), qsizetype(AName.bytes.size()));
    if (AName.padded)
        name = name.trimmed();
    const ty3::Value<int> id = ALookUp(name);
    // A file of ever new names is not kept whole.
    if (id.hasValue() && AIds.size() < 65536)
        AIds.insert(AKey, id.value());
    return id;
}

void TDirectImport::write(TImportLookups& ALookups)
{
    // In the builder's order: the location, the user within it, the vendor. Making one of them
    // writes the rows held back first, so that every record takes the ID it would have taken.
    if (m_namesOf != &ALookups || m_namesGeneration != ALookups.generation()) {
        m_locationIds.clear();
        m_userIds.clear();
        m_vendorIds.clear();
        m_namesOf = &ALookups;
        m_namesGeneration = ALookups.generation();
    }
    // The vendor's slot is fetched while the location and the user are looked for.
    if (!m_vendor.null)
        m_vendorIds.prefetch(m_vendor.bytes);
    const ty3::Value<int> location =
        idFor(m_location, m_location.bytes, m_locationIds,
              [&ALookups](const QString& name) { return ALookups.OrganisationIDFor(name); });
    // A user is found within its location.
    const int within = location.hasValue() ? location.value() : -1;
    m_userKey.assign(reinterpret_cast<const char*>(&within), sizeof within);
    if (!m_user.null)
        m_userKey += m_user.bytes;
    const ty3::Value<int> user =
        idFor(m_user, m_userKey, m_userIds, [&ALookups, &location](const QString& name) {
            return ALookups.UserIDFor(name, location);
        });
    const ty3::Value<int> vendor =
        idFor(m_vendor, m_vendor.bytes, m_vendorIds,
              [&ALookups](const QString& name) { return ALookups.VendorIDFor(name); });
    Held& held = m_heldRows[std::size_t(m_held)];
    held.bytes.clear();
    held.parameters.assign(std::size_t(m_parameters), Bound{});
    // ID (given when written), System, Template.
    held.parameters[1] = Bound::integerValue(0);
    held.parameters[2] = Bound::integerValue(0);
    const auto reference = [](const ty3::Value<int>& id) {
        return id.hasValue() ? Bound::integerValue(id.value()) : Bound{};
    };
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        Bound& out = held.parameters[std::size_t(c.parameter - 1)];
        switch (c.role) {
        case Role::Location:
            out = reference(location);
            break;
        case Role::User:
            out = reference(user);
            break;
        case Role::Vendor:
            out = reference(vendor);
            break;
        default:
            out = m_values[i];
            if (out.kind == Bound::Kind::Text) {
                // Kept with the row: the file's buffer moves on.
                out.offset = held.bytes.size();
                held.bytes.append(out.text, std::size_t(out.length));
                held.bytes.push_back('\0');
                out.text = nullptr;
            }
        }
    }
    if (++m_held == kRowsPerStatement)
        flush();
}

void TDirectImport::reserveIds()
{
    const int rows = m_held - m_reserved;
    if (rows <= 0)
        return;
    const int from = m_reserved;
    // Dropped with the rows should the insert fail.
    m_held = 0;
    m_reserved = 0;
    m_rc = SQLITE_OK;
    // One Items row each, in one statement; the IDs of an insert of several rows follow one
    // another, as the connection alone writes within its transaction.
    step(statement(m_items, rows, true));
    const sqlite3_int64 last = sqlite3_last_insert_rowid(m_db);
    const sqlite3_int64 first = last - rows + 1;
    if (sqlite3_changes(m_db) != rows || first <= 0 || last > std::numeric_limits<int>::max())
        throw ty3::DatabaseError(
            QStringLiteral("Tessaly could not create a new record (MACHINE): the database "
                           "returned no ID"));
    for (int r = 0; r < rows; ++r)
        m_heldRows[std::size_t(from + r)].id = first + r;
    m_held = from + rows;
    m_reserved = m_held;
}

void TDirectImport::flush()
{
    reserveIds();
    const int rows = m_held;
    if (rows == 0)
        return;
    m_held = 0;
    m_reserved = 0;
    m_rc = SQLITE_OK;
    sqlite3_stmt* insert = statement(m_inserts, rows, false);
    for (int r = 0; r < rows; ++r) {
        Held& held = m_heldRows[std::size_t(r)];
        const int base = r * m_parameters;
        if (m_rc == SQLITE_OK)
            m_rc = sqlite3_bind_int64(insert, base + 1, held.id);
        for (int p = 1; p < m_parameters; ++p) {
            Bound value = held.parameters[std::size_t(p)];
            if (value.kind == Bound::Kind::Text)
                value.text = held.bytes.data() + value.offset;
            bind(insert, base + p + 1, value);
        }
    }
    step(insert);
}
