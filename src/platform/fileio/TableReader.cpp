/*
 * Gives the reader base its out-of-line destructor and the 1-based fallback caption.
 */
#include "platform/fileio/TableReader.h"

namespace ty3::fileio {

TableReader::~TableReader() = default;

QString TableReader::defaultColumnName(int index)
{
    return QStringLiteral("Column %1").arg(index + 1);
}

} // namespace ty3::fileio
