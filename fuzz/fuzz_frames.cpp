// A libFuzzer target for the import's side of the helper stream: whatever the helper sends, the
// reader refuses it with a message or reads it to its end.
#include "platform/core/Errors.h"
#include "platform/fileio/FramedSheetReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const auto reader =
            ty3::fileio::FramedSheetReader::fromBytes(QStringLiteral("fuzz.xls"), stream, true);
        (void)reader->columnNames();
        ty3::fileio::ReadRow row;
        while (reader->next(row))
            (void)reader->progress();
    } catch (const ty3::FileError&) {
        // A clear refusal is a right answer.
    }
    return 0;
}
