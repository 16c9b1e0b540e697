/*
 * Counts, offsets and cuts texts by code points rather than UTF-16 units, pairing a high surrogate
 * with the low one after it and counting a lone surrogate as one character; cutting also keeps
 * grapheme clusters whole.
 */
#include "platform/core/TextLength.h"

#include <QTextBoundaryFinder>

namespace ty3 {

qsizetype charCount(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by its low one is one character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

qsizetype charOffset(QStringView text, qsizetype chars)
{
    qsizetype i = 0;
    for (qsizetype n = 0; n < chars && i < text.size(); ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
    }
    return i;
}

QString cutToChars(const QString& text, qsizetype maxChars)
{
    if (maxChars <= 0)
        return QString();
    // A QString's UTF-16 size is never below its character count, so a text of at most maxChars
    // units fits without counting. Otherwise whole graphemes are taken while they fit: "e" with a
    // combining accent then "x" and maxChars 1 gives an empty text, since the first grapheme alone
    // holds two characters.
    if (text.size() <= maxChars || charCount(text) <= maxChars)
        return text;
    // The last grapheme boundary that keeps the start within the limit.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype chars = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        const qsizetype more = charCount(QStringView(text).mid(end, at - end));
        if (chars + more > maxChars)
            break;
        chars += more;
        end = at;
    }
    return text.left(end);
}

} // namespace ty3
