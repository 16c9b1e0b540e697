#include "brimfeed/ImportCheck.h"

#include "brimfeed/DirectImport.h"
#include "platform/fileio/Encodings.h"
#include "platform/fileio/TextReader.h"

#include <QElapsedTimer>

namespace {

constexpr int kReported = 20;
constexpr qint64 kProgressMs = 100;

} // namespace

TImportCheck TY3_CheckImport(const QString& ATable, const TImportProfile& AProfile,
                             ty3::fileio::TableReader& AReader,
                             const std::function<bool(double)>& AProgress)
{
    const TImportConverter converter(importFields(ATable), AProfile, AReader.columnNames());
    TDecimalMarkCheck marks(converter, AReader.columnNames(), AReader.numbersAsWritten());
    TImportCheck check;
    ty3::fileio::ReadRow row;
    TImportRow values;
    QElapsedTimer clock;
    clock.start();
    // Delimited text is judged from its bytes where the import's direct way can judge a row (it
    // takes only rows that convert without a fault); the other rows are converted to be sure.
    auto* text = dynamic_cast<ty3::fileio::TextReader*>(&AReader);
    const std::unique_ptr<TDirectImport> judge =
        text && text->isDelimited() ? TDirectImport::judgeFor(ATable, converter) : nullptr;
    ty3::fileio::RawRow raw;
    while (judge ? text->nextRaw(raw) : AReader.next(row)) {
        ++check.rows;
        if (!judge || !judge->accepts(raw)) {
            if (judge)
                text->toReadRow(raw, row);
            try {
                converter.convert(row, values);
            } catch (const TImportRowError& e) {
                check.failures << TImportFailure{row.line, e.message()};
            }
            if (!marks.columns().isEmpty() && row.cells.size() == converter.fileColumns())
                marks.add(row);
        } else if (!marks.columns().isEmpty() && raw.cells.size() == converter.fileColumns()) {
            // A row the direct way takes is valid in its character set: its number cells are
            // looked at from their bytes.
            const QList<int>& columns = marks.columns();
            for (int i = 0; i < columns.size(); ++i) {
                const ty3::fileio::RawCell& c = raw.cells.at(columns.at(i));
                if (marks.mayMatter(c.data, c.size))
                    marks.add(i, raw.line, QString::fromUtf8(c.data, c.size));
            }
        }
        if (AProgress && clock.elapsed() >= kProgressMs) {
            clock.restart();
            if (!AProgress(AReader.progress()))
                break;
        }
    }
    check.refusal = marks.refusal();
    return check;
}

bool TY3_CheckDecimalMarks(ty3::fileio::TableReader& AReader, TDecimalMarkCheck& ACheck,
                           const std::function<bool(double)>& AProgress)
{
    const QList<int>& columns = ACheck.columns();
    if (columns.isEmpty())
        return true;
    const qsizetype width = AReader.columnNames().size();
    QElapsedTimer clock;
    clock.start();
    const auto goOn = [&] {
        if (!AProgress || clock.elapsed() < kProgressMs)
            return true;
        clock.restart();
        return AProgress(AReader.progress());
    };
    auto* text = dynamic_cast<ty3::fileio::TextReader*>(&AReader);
    if (text && text->isDelimited()) {
        ty3::fileio::RawRow raw;
        while (text->nextRaw(raw)) {
            if (raw.error.isEmpty() && raw.cells.size() == width) {
                int valid = -1; // the row's text is valid in its character set: not looked yet
                for (int i = 0; i < columns.size(); ++i) {
                    const ty3::fileio::RawCell& c = raw.cells.at(columns.at(i));
                    if (!ACheck.mayMatter(c.data, c.size))
                        continue;
                    // A row with bytes its set lacks is no row the import reads, as above.
                    if (valid < 0) {
                        valid = 1;
                        for (const ty3::fileio::RawCell& any : std::as_const(raw.cells))
                            valid = valid && ty3::fileio::isValidUtf8(any.data, any.size, false);
                    }
                    if (valid == 0)
                        break;
                    ACheck.add(i, raw.line, QString::fromUtf8(c.data, c.size));
                }
            }
            if (!goOn())
                return false;
        }
        return true;
    }
    ty3::fileio::ReadRow row;
    while (AReader.next(row)) {
        if (row.cells.size() == width)
            ACheck.add(row);
        if (!goOn())
            return false;
    }
    return true;
}

QString TY3_ImportCheckReport(const TImportCheck& ACheck)
{
    const int bad = int(ACheck.failures.size());
    QString text = bad == 1 ? QStringLiteral("1 of the %1 rows of the file cannot be imported as "
                                             "it stands:")
                                  .arg(ACheck.rows)
                            : QStringLiteral("%1 of the %2 rows of the file cannot be imported as "
                                             "they stand:")
                                  .arg(bad)
                                  .arg(ACheck.rows);
    for (int i = 0; i < bad && i < kReported; ++i) {
        const TImportFailure& f = ACheck.failures.at(i);
        text += QStringLiteral("\nLine %1: %2").arg(f.line).arg(f.reason);
    }
    if (bad > kReported)
        text += QStringLiteral("\n... and %1 more.").arg(bad - kReported);
    return text;
}
