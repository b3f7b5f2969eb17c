#pragma once
// Lines as a text box shows them: a paragraph the box wraps at its width is several lines.
class QPlainTextEdit;

namespace Versolin {

// Number of displayed lines; an empty box shows one.
int DisplayedLineCount(QPlainTextEdit& box);

// 0-based displayed line that holds the character at a 0-based text position.
int DisplayedLineOf(QPlainTextEdit& box, int position);

// Characters on the displayed line that holds a position, line-break characters not counted.
int DisplayedLineLength(QPlainTextEdit& box, int position);

} // namespace Versolin
