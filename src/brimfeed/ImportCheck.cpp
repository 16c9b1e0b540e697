#include "brimfeed/ImportCheck.h"

#include "brimfeed/DirectImport.h"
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
        }
        if (AProgress && clock.elapsed() >= kProgressMs) {
            clock.restart();
            if (!AProgress(AReader.progress()))
                break;
        }
    }
    return check;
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
