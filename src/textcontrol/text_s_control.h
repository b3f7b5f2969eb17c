/*
 * Declares TextSControl, which is both the QWidget a host places and the TextS object the host
 * drives through virtual calls. Beside the box, the fields hold the property values the box cannot
 * report: the limits, the colour codes and the alignment and appearance codes. The getters answer
 * from these fields.
 */
#pragma once
// The control TextS: one inner text box that fills it, a keystroke filter that limits the
// characters per displayed line and the number of lines Enter can make, and its saved settings.
#include "textcontrol/versolin_api.h"

#include <QWidget>

namespace Versolin {

class InnerTextBox;

class TextSControl final : public QWidget, public TextS {
public:
    TextSControl(QWidget* parent, ControlSite* site);
    ~TextSControl() override;

    QString Text() override;
    void SetText(const QString& text) override;
    Color ForeColor() override;
    Status SetForeColor(Color color) override;
    QFont Font() override;
    void SetFont(const QFont& font) override;
    bool Enabled() override;
    void SetEnabled(bool enabled) override;
    std::int16_t ContaLinee() override;
    QVariant LineaCorrente() override;
    QVariant LunghezzaLinea() override;
    std::int16_t MaxCar() override;
    void SetMaxCar(std::int16_t value) override;
    std::int16_t MaxRighe() override;
    void SetMaxRighe(std::int16_t value) override;
    std::int16_t Alignment() override;
    Status SetAlignment(std::int16_t value) override;
    std::int16_t Appearance() override;
    Status SetAppearance(std::int16_t value) override;
    Color BackColor() override;
    Status SetBackColor(Color color) override;
    std::int16_t BackStyle() override;
    void SetBackStyle(std::int16_t value) override;

    QWidget* Widget() override;
    void Advise(TextSEvents* sink) override;
    Status ReadProperties(PropertyBag& bag) override;
    void WriteProperties(PropertyBag& bag) override;
    void Release() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool acceptKey(int characterCode);
    void showText(const QString& text);
    void propertyChanged(const char* name);
    bool applyForeColor(Color color);
    bool applyBackColor(Color color);
    bool applyAlignment(std::int16_t value);
    bool applyAppearance(std::int16_t value);
    QFont ambientFont();

    // Created in the constructor as a child of the control, so Qt deletes it with the control.
    InnerTextBox* m_textBox;
    // May be null; the destructor does not delete it.
    ControlSite* m_site;
    // Null until Advise; while null, resizeEvent sends no Resize event.
    TextSEvents* m_events = nullptr;
    // Zero by default; acceptKey compares it with the length of the caret's displayed line.
    std::int16_t m_maxChars = 0;
    std::int16_t m_maxLines = 0;
    // Holds the colour code as given, system colours included, rather than the resolved QColor.
    Color m_foreColor = kSystemWindowText;
    Color m_backColor = kSystemWindow;
    std::int16_t m_alignment = 0;
    // 1 is the sunken styled frame, matching the loading default.
    std::int16_t m_appearance = 1;
};

} // namespace Versolin
