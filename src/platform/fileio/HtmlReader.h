#pragma once

#include "platform/fileio/SheetReader.h"

#include <QFile>

#include <deque>
#include <memory>
#include <vector>

namespace ty3::fileio {

/// Reads the rows of the first table of data in an HTML page, streaming: tables that only lay
/// out the page around another table are passed over, and so are tables after the chosen one.
/// Cell text is the text a browser shows, with runs of white space made one space and <br> kept
/// as a line break. A cell spanning columns is followed by empty cells.
class HtmlReader final : public SheetReader {
public:
    /// Throws FileError when the file is missing, empty or holds no table.
    HtmlReader(const QString& fileName, bool headerRow, qint64 headerLine = 0);
    ~HtmlReader() override;

    double progress() const override;
    bool numbersAsWritten() const override { return true; }
    std::unique_ptr<TableReader> reopen() const override
    {
        return std::make_unique<HtmlReader>(m_fileName, m_openedHeaderRow, m_openedHeaderLine);
    }

private:
    struct Parser;
    bool readRow(ReadRow& row) override;

    bool m_openedHeaderRow;
    qint64 m_openedHeaderLine;
    QFile m_file;
    qint64 m_size = 0;
    std::unique_ptr<Parser> m_parser;
};

} // namespace ty3::fileio
