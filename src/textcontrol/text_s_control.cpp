/*
 * Implements the TextS interface on a QWidget that holds one InnerTextBox filling its area. Each
 * public setter changes the box through a private apply or show helper, then reports the property
 * name to the site with propertyChanged. Loading uses the helpers alone and so reports nothing.
 * The apply helpers validate first and store the field only when they accept the value, so a
 * refused value leaves both field and box unchanged. Each typed character reaches acceptKey
 * through the box's key filter, and each control counts as a live server object from construction
 * to destruction.
 */
#include "textcontrol/text_s_control.h"

#include "textcontrol/display_lines.h"
#include "textcontrol/inner_text_box.h"
#include "textcontrol/server.h"
#include "textcontrol/system_colors.h"

#include <QApplication>
#include <QTextDocument>
#include <QTextOption>
#include <limits>

namespace Versolin {

namespace {

// Carriage return, the code the inner box's key filter passes for Enter.
constexpr int kEnter = 13;

// Text arrives with the line breaks of any platform; the box keeps one paragraph per line.
QString withPlainLineBreaks(const QString& text)
{
    QString plain = text;
    // CRLF pairs must be replaced before lone CRs: the other order turns "a\r\nb" into "a\n\nb",
    // adding an empty paragraph.
    plain.replace("\r\n", "\n");
    plain.replace('\r', '\n');
    return plain;
}

} // namespace

TextSControl::TextSControl(QWidget* parent, ControlSite* site)
    : QWidget(parent)
    , m_textBox(new InnerTextBox(this))
    , m_site(site)
{
    // Paired with ObjectDestroyed in the destructor, so DllCanUnloadNow reports the library in use
    // while any control exists.
    ObjectCreated();
    // Loading uses the same text as its default, so a new control and one loaded from an empty bag
    // start alike.
    m_textBox->setPlainText("Text1");
    // resizeEvent keeps the box filling the control after this.
    m_textBox->setGeometry(rect());
    // The box is a child of the control, so it never outlives the captured this.
    m_textBox->setKeyFilter([this](int code) { return acceptKey(code); });
    // Focus given to the control goes on to the box.
    setFocusProxy(m_textBox);
    // Pushes the fields' initial values into the palette, frame and document options, so the box
    // matches what the getters report.
    applyForeColor(m_foreColor);
    applyBackColor(m_backColor);
    applyAppearance(m_appearance);
    applyAlignment(m_alignment);
}

TextSControl::~TextSControl()
{
    ObjectDestroyed();
}

QString TextSControl::Text()
{
    return m_textBox->toPlainText();
}

void TextSControl::SetText(const QString& text)
{
    showText(text);
    propertyChanged("Text");
}

Color TextSControl::ForeColor()
{
    return m_foreColor;
}

Status TextSControl::SetForeColor(Color color)
{
    if (!applyForeColor(color))
        return kInvalidArgument;
    propertyChanged("ForeColor");
    return kOk;
}

QFont TextSControl::Font()
{
    return m_textBox->font();
}

void TextSControl::SetFont(const QFont& font)
{
    m_textBox->setFont(font);
    propertyChanged("Font");
}

bool TextSControl::Enabled()
{
    // Asks only about the box relative to the control, so a disabled container above the control
    // does not change the answer.
    return m_textBox->isEnabledTo(this);
}

void TextSControl::SetEnabled(bool enabled)
{
    m_textBox->setEnabled(enabled);
    propertyChanged("Enabled");
}

std::int16_t TextSControl::ContaLinee()
{
    // A text of more lines than the type holds reports the largest count rather than failing in
    // the middle of a keystroke.
    const int count = DisplayedLineCount(*m_textBox);
    // Saturates instead of wrapping: 40000 lines report 32767.
    return static_cast<std::int16_t>(std::min(count, int(std::numeric_limits<std::int16_t>::max())));
}

QVariant TextSControl::LineaCorrente()
{
    // With a selection, its earlier end decides the line.
    const int caret = m_textBox->textCursor().selectionStart();
    // DisplayedLineOf counts from 0; this property counts from 1.
    return QVariant(static_cast<qint32>(DisplayedLineOf(*m_textBox, caret) + 1));
}

QVariant TextSControl::LunghezzaLinea()
{
    const int caret = m_textBox->textCursor().selectionStart();
    // Returned as a double variant; acceptKey compares it with MaxCar as a double.
    return QVariant(static_cast<double>(DisplayedLineLength(*m_textBox, caret)));
}

std::int16_t TextSControl::MaxCar()
{
    return m_maxChars;
}

void TextSControl::SetMaxCar(std::int16_t value)
{
    // Stored without a range check; acceptKey is its only reader here.
    m_maxChars = value;
    propertyChanged("MaxCar");
}

std::int16_t TextSControl::MaxRighe()
{
    return m_maxLines;
}

void TextSControl::SetMaxRighe(std::int16_t value)
{
    m_maxLines = value;
    propertyChanged("MaxRighe");
}

std::int16_t TextSControl::Alignment()
{
    return m_alignment;
}

Status TextSControl::SetAlignment(std::int16_t value)
{
    if (!applyAlignment(value))
        return kInvalidArgument;
    propertyChanged("Alignment");
    return kOk;
}

std::int16_t TextSControl::Appearance()
{
    return m_appearance;
}

Status TextSControl::SetAppearance(std::int16_t value)
{
    if (!applyAppearance(value))
        return kInvalidArgument;
    propertyChanged("Appearance");
    return kOk;
}

Color TextSControl::BackColor()
{
    return m_backColor;
}

Status TextSControl::SetBackColor(Color color)
{
    if (!applyBackColor(color))
        return kInvalidArgument;
    propertyChanged("BackColor");
    return kOk;
}

std::int16_t TextSControl::BackStyle()
{
    return 0;
}

void TextSControl::SetBackStyle(std::int16_t /*value*/)
{
    propertyChanged("BackStyle");
}

QWidget* TextSControl::Widget()
{
    return this;
}

void TextSControl::Advise(TextSEvents* sink)
{
    m_events = sink;
}

void TextSControl::Release()
{
    // Deleting runs the destructor, which lowers the live-object count; the caller's pointer must
    // not be used afterwards.
    delete this;
}

void TextSControl::resizeEvent(QResizeEvent* /*event*/)
{
    // The box fills the whole control on every resize, then the event sink hears of it if Advise
    // gave one.
    m_textBox->setGeometry(0, 0, width(), height());
    if (m_events)
        m_events->Resize();
}

// Both limits are equality tests: a line made longer than MaxCar by setting or pasting text
// still takes characters, and Enter works whenever the line count differs from MaxRighe.
bool TextSControl::acceptKey(int characterCode)
{
    if (characterCode == kEnter) {
        // A zero line limit is raised to 1 through the public setter, which also reports MaxRighe
        // to the site.
        if (m_maxLines == 0)
            SetMaxRighe(1);
        // With MaxRighe 3, Enter is refused at exactly 3 displayed lines and allowed at 2 or 4;
        // wrapping counts toward the total too.
        return ContaLinee() != m_maxLines;
    }
    // With MaxCar 10, a character is refused when the caret's displayed line holds exactly 10 and
    // allowed at 9; Backspace never reaches this test.
    return LunghezzaLinea().toDouble() != m_maxChars;
}

void TextSControl::showText(const QString& text)
{
    // Unlike SetText it reports nothing, which is why loading calls it directly.
    m_textBox->setPlainText(withPlainLineBreaks(text));
}

void TextSControl::propertyChanged(const char* name)
{
    // With no site the change goes unreported.
    if (m_site)
        m_site->PropertyChanged(QString::fromLatin1(name));
}

bool TextSControl::applyForeColor(Color color)
{
    const auto resolved = ResolveColor(color);
    if (!resolved)
        return false;
    m_foreColor = color;
    QPalette palette = m_textBox->palette();
    // Only the Active and Inactive groups change, so the palette's disabled text colour still
    // applies when the box is disabled.
    palette.setColor(QPalette::Active, QPalette::Text, *resolved);
    palette.setColor(QPalette::Inactive, QPalette::Text, *resolved);
    m_textBox->setPalette(palette);
    return true;
}

bool TextSControl::applyBackColor(Color color)
{
    const auto resolved = ResolveColor(color);
    if (!resolved)
        return false;
    m_backColor = color;
    QPalette palette = m_textBox->palette();
    // Without a group the colour is set for every group, disabled included.
    palette.setColor(QPalette::Base, *resolved);
    m_textBox->setPalette(palette);
    return true;
}

bool TextSControl::applyAlignment(std::int16_t value)
{
    // The property value is the index: 0 left, 1 right, 2 centred.
    static constexpr Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    if (value < 0 || value > 2)
        return false;
    m_alignment = value;
    QTextOption option = m_textBox->document()->defaultTextOption();
    option.setAlignment(kAlignments[value]);
    m_textBox->document()->setDefaultTextOption(option);
    return true;
}

bool TextSControl::applyAppearance(std::int16_t value)
{
    if (value != 0 && value != 1)
        return false;
    m_appearance = value;
    // 1 draws the sunken styled frame; 0 draws a plain one-pixel box.
    if (value == 1) {
        m_textBox->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        m_textBox->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_textBox->setLineWidth(1);
    }
    return true;
}

QFont TextSControl::ambientFont()
{
    // Falls back from the site's ambient font to the parent's font, then to the application font.
    if (m_site)
        return m_site->AmbientFont();
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

} // namespace Versolin
