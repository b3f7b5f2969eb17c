/*
 * Counts and measures lines as the wrapped box displays them. It walks the document's blocks
 * (paragraphs) and asks each block's QTextLayout how many lines it was broken into. A position is
 * first mapped to its block by blockAt, then to a line inside that block by lineAt. Every function
 * lays out the blocks it inspects through linesOfBlock, so the results follow the box's current
 * width.
 */
#include "textcontrol/display_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace Versolin {

namespace {

// The box lays its blocks out lazily; asking for a block's rectangle lays it out at the box's
// current width.
int linesOfBlock(const QTextBlock& block)
{
    block.document()->documentLayout()->blockBoundingRect(block);
    // An empty paragraph still takes one displayed line, which is why an empty box counts 1.
    return std::max(1, block.layout()->lineCount());
}

QTextBlock blockAt(QTextDocument& doc, int position)
{
    // Negative positions become 0; a position past the end finds no block, so the last block is
    // used instead.
    QTextBlock block = doc.findBlock(std::max(0, position));
    return block.isValid() ? block : doc.lastBlock();
}

QTextLine lineAt(const QTextBlock& block, int position)
{
    linesOfBlock(block);
    // block.length() includes the paragraph separator, so the clamp keeps positions in 0..text
    // length; for "abc" (length 4) position 9 becomes 3, the end of the text.
    const int inBlock = std::clamp(position - block.position(), 0, block.length() - 1);
    return block.layout()->lineForTextPosition(inBlock);
}

} // namespace

int DisplayedLineCount(QPlainTextEdit& box)
{
    int count = 0;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
        count += linesOfBlock(block);
    return count;
}

int DisplayedLineOf(QPlainTextEdit& box, int position)
{
    QTextDocument& doc = *box.document();
    const QTextBlock target = blockAt(doc, position);
    int line = 0;
    for (QTextBlock block = doc.begin(); block.isValid() && block != target; block = block.next())
        line += linesOfBlock(block);
    const QTextLine inBlock = lineAt(target, position);
    return line + (inBlock.isValid() ? inBlock.lineNumber() : 0);
}

int DisplayedLineLength(QPlainTextEdit& box, int position)
{
    const QTextBlock block = blockAt(*box.document(), position);
    const QTextLine line = lineAt(block, position);
    if (!line.isValid())
        return 0;
    int length = line.textLength();
    const QString text = block.text();
    const int last = line.textStart() + length - 1;
    // A U+2028 line separator breaks a line inside a paragraph; it is dropped so only the
    // characters shown on the line count.
    if (length > 0 && last < text.size() && text.at(last) == QChar::LineSeparator)
        --length;
    return length;
}

} // namespace Versolin
