// A libFuzzer target for one reader (TY3_FUZZ_KIND): the input is written to a file of the
// process's own and read to its end, as the import would.
#include "platform/core/Errors.h"
#include "platform/fileio/SourceFile.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using ty3::fileio::FileKind;
    static const QString path =
        QDir::tempPath() +
        QStringLiteral("/ty3-fuzz-%1.%2").arg(getpid()).arg(QStringLiteral(TY3_FUZZ_SUFFIX));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const FileKind kind = FileKind::TY3_FUZZ_KIND;
    try {
        ty3::fileio::TextOptions options;
        if (kind == FileKind::DelimitedText) {
            const ty3::fileio::TextGuess guess = ty3::fileio::guessTextOptions(path);
            options.encoding = guess.encoding;
            options.delimiter = guess.delimiter;
        }
        const std::unique_ptr<ty3::fileio::TableReader> reader =
            ty3::fileio::openTableReader(path, kind, options);
        (void)reader->columnNames();
        ty3::fileio::ReadRow row;
        while (reader->next(row))
            (void)reader->progress();
    } catch (const ty3::FileError&) {
        // A clear refusal is a right answer.
    }
    return 0;
}
