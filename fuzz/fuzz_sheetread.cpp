// A libFuzzer target for the helper's reading (TY3_FUZZ_MODE: xls or wps), run in the fuzzer's
// own process: a fault found here is one of the library's, which the import keeps in the helper
// process. The stream the helper writes must always make sense to the import's reader; if it
// does not, the fault is ours and the target stops.
#include "platform/core/Errors.h"
#include "platform/fileio/FramedSheetReader.h"
#include "sheetread/SheetDump.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Collect final : public ty3::sheetread::Output {
public:
    std::string bytes;
    bool write(const std::string& more) override
    {
        bytes += more;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path =
        QDir::tempPath() +
        QStringLiteral("/ty3-fuzz-%1.%2").arg(getpid()).arg(QStringLiteral(TY3_FUZZ_MODE));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    Collect out;
    const std::string mode = TY3_FUZZ_MODE;
    if (mode == "xls")
        ty3::sheetread::dumpXls(QFile::encodeName(path).toStdString(), out);
    else
        ty3::sheetread::dumpWps(QFile::encodeName(path).toStdString(), out);
    try {
        const auto reader = ty3::fileio::FramedSheetReader::fromBytes(
            QStringLiteral("fuzz"), QByteArray(out.bytes.data(), qsizetype(out.bytes.size())),
            true);
        ty3::fileio::ReadRow row;
        while (reader->next(row)) {
        }
    } catch (const ty3::FileError& e) {
        if (e.message().contains(QStringLiteral("makes no sense"))) {
            // fuzz/run.sh looks for this line: among the library's crashes it is ours.
            std::fprintf(stderr, "TY3-STREAM-FAULT: %s\n", qPrintable(e.message()));
            std::abort();
        }
    }
    return 0;
}
