// The Versolin text control as the program sees it: created by its identifier, typed into,
// measured, saved and loaded.
#include "ui/base/hosted_text_control.h"
#include "ui/base/memory_property_bag.h"
#include "ui/base/versolin_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

using namespace tintara;

namespace {

// The names the control reports as changed, in order.
struct ChangeLog {
    explicit ChangeLog(HostedTextS* host)
    {
        QObject::connect(host, &HostedTextS::propertyChanged, &context, [this](const QString& name) { names << name; });
    }
    QObject context;
    QStringList names;
};

// How often a signal without arguments was emitted.
template <typename Signal>
struct Counter {
    Counter(HostedTextS* host, Signal signal) { QObject::connect(host, signal, &context, [this] { ++count; }); }
    QObject context;
    int count = 0;
};

class TextSTest : public VersolinRegistryTest {
protected:
    void SetUp() override
    {
        VersolinRegistryTest::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        QString message;
        m_host = HostedTextS::Create(m_window.get(), &message);
        ASSERT_NE(m_host, nullptr) << message.toStdString();
        m_control = m_host->control();
        m_host->widget()->setGeometry(10, 10, 200, 120);
        m_window->show();
        m_box = qobject_cast<QPlainTextEdit*>(m_host->widget()->focusProxy());
        ASSERT_NE(m_box, nullptr);
    }

    void TearDown() override
    {
        m_window.reset();
        VersolinRegistryTest::TearDown();
    }

    void press(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(m_box, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(m_box, &up);
    }
    void typeCharacter(QChar c) { press(Qt::Key_A, QString(c)); }
    void enter() { press(Qt::Key_Return, "\r"); }

    void caretTo(int position)
    {
        QTextCursor cursor = m_box->textCursor();
        cursor.setPosition(position);
        m_box->setTextCursor(cursor);
    }
    void caretToEnd() { caretTo(m_control->Text().size()); }

    // A paragraph just long enough that the box shows it on two lines.
    QString twoLineParagraph()
    {
        QString text = "word";
        m_control->SetText(text);
        while (m_control->ContaLinee() < 2 && text.size() < 2000) {
            text += " word";
            m_control->SetText(text);
        }
        return text;
    }

    std::unique_ptr<QWidget> m_window;
    HostedTextS* m_host = nullptr;
    Versolin::TextS* m_control = nullptr;
    QPlainTextEdit* m_box = nullptr;
};

TEST_F(TextSTest, NeverSavedControlShowsTheInnerBoxText)
{
    EXPECT_EQ(m_control->Text(), "Text1");
    EXPECT_EQ(m_control->MaxCar(), 0);
    EXPECT_EQ(m_control->MaxRighe(), 0);
    EXPECT_EQ(m_control->BackColor(), Versolin::kSystemWindow);
    EXPECT_EQ(m_control->ForeColor(), Versolin::kSystemWindowText);
    EXPECT_EQ(m_control->Appearance(), 1);
}

TEST_F(TextSTest, EnterOnAnEmptyControlSetsOneLineAndIsRefused)
{
    m_control->SetText("");
    ChangeLog changed(m_host);
    enter();
    EXPECT_EQ(m_control->MaxRighe(), 1);
    EXPECT_EQ(m_control->Text(), "");
    EXPECT_EQ(changed.names, QStringList({"MaxRighe"}));
    enter();
    EXPECT_EQ(m_control->Text(), "");
}

TEST_F(TextSTest, EnterCountsTheLinesOfAWrappedParagraph)
{
    const QString paragraph = twoLineParagraph();
    EXPECT_FALSE(paragraph.contains('\n'));
    m_control->SetMaxRighe(1);
    caretToEnd();
    enter();
    EXPECT_EQ(m_control->Text(), paragraph + "\n");
    EXPECT_EQ(m_control->ContaLinee(), 3);

    // Two paragraphs on three displayed lines: at MaxRighe 3 Enter is refused.
    m_control->SetMaxRighe(3);
    enter();
    EXPECT_EQ(m_control->Text(), paragraph + "\n");
}

TEST_F(TextSTest, TabStopsAreEightAverageCharactersApart)
{
    // Six tab-separated columns, as the Calculate window's result rows come, on one line of a box
    // just wide enough for them.
    const int average = m_box->fontMetrics().averageCharWidth();
    m_host->widget()->resize(46 * average + 24, 120);
    m_control->SetText(" T1\tT2\tT3\tT4\tT5\tT6");
    EXPECT_EQ(m_control->ContaLinee(), 1);
    QFont larger = m_box->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    m_box->setFont(larger);
    EXPECT_EQ(m_box->tabStopDistance(), 8.0 * m_box->fontMetrics().averageCharWidth());
}

TEST_F(TextSTest, ShiftEnterMakesAParagraphLikeEnter)
{
    m_control->SetText("ab");
    m_control->SetMaxRighe(2);
    caretToEnd();
    press(Qt::Key_Return, "\r", Qt::ShiftModifier);
    EXPECT_EQ(m_control->Text(), "ab\n");
    press(Qt::Key_Return, "\r", Qt::ShiftModifier);
    EXPECT_EQ(m_control->Text(), "ab\n");
}

TEST_F(TextSTest, MaxCharsRefusesACharacterOnAFullLineOnly)
{
    m_control->SetMaxCar(5);
    m_control->SetText("abcde");
    caretToEnd();
    typeCharacter('f');
    EXPECT_EQ(m_control->Text(), "abcde");

    press(Qt::Key_Backspace, "\b");
    EXPECT_EQ(m_control->Text(), "abcd");
    typeCharacter('x');
    EXPECT_EQ(m_control->Text(), "abcdx");

    // Keys that type no character pass: the caret moves and Delete deletes on a full line.
    press(Qt::Key_Home);
    press(Qt::Key_Delete);
    EXPECT_EQ(m_control->Text(), "bcdx");
    press(Qt::Key_End);
    typeCharacter('y');
    EXPECT_EQ(m_control->Text(), "bcdxy");
}

TEST_F(TextSTest, MaxCharsIsAnEqualityTest)
{
    struct Case {
        int maxCar;
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        {5, "abcdefg", true}, // already longer, set from outside
        {5, "abcd", true},
        {5, "ab\nabcde", false}, // the caret's own line is the full one
        {0, "", false},
        {0, "ab", true},
    };
    for (const Case& c : cases) {
        m_control->SetMaxCar(static_cast<std::int16_t>(c.maxCar));
        m_control->SetText(c.text);
        caretToEnd();
        typeCharacter('z');
        EXPECT_EQ(m_control->Text(), c.accepted ? c.text + "z" : c.text) << c.maxCar << " " << c.text.toStdString();
    }
}

TEST_F(TextSTest, MaxCharsMeasuresTheDisplayedLineOfAWrappedParagraph)
{
    const QString paragraph = twoLineParagraph();
    caretToEnd();
    const double lastLine = m_control->LunghezzaLinea().toDouble();
    EXPECT_GT(lastLine, 0);
    EXPECT_LT(lastLine, paragraph.size());
    m_control->SetMaxCar(static_cast<std::int16_t>(lastLine));
    typeCharacter('z');
    EXPECT_EQ(m_control->Text(), paragraph);
    caretTo(0);
    typeCharacter('z');
    EXPECT_EQ(m_control->Text(), "z" + paragraph);
}

TEST_F(TextSTest, LineMeasuresFollowTheCaret)
{
    m_control->SetText("");
    EXPECT_EQ(m_control->ContaLinee(), 1);
    EXPECT_EQ(m_control->LineaCorrente(), QVariant(qint32(1)));
    EXPECT_EQ(m_control->LunghezzaLinea(), QVariant(0.0));

    m_control->SetText("abc\r\n\r\nhello");
    EXPECT_EQ(m_control->Text(), "abc\n\nhello");
    EXPECT_EQ(m_control->ContaLinee(), 3);
    caretTo(0);
    EXPECT_EQ(m_control->LineaCorrente().toInt(), 1);
    EXPECT_EQ(m_control->LunghezzaLinea().toDouble(), 3.0);
    caretTo(4);
    EXPECT_EQ(m_control->LineaCorrente().toInt(), 2);
    EXPECT_EQ(m_control->LunghezzaLinea().toDouble(), 0.0);
    caretToEnd();
    EXPECT_EQ(m_control->LineaCorrente().toInt(), 3);
    EXPECT_EQ(m_control->LunghezzaLinea().toDouble(), 5.0);

    twoLineParagraph();
    caretToEnd();
    EXPECT_EQ(m_control->LineaCorrente().toInt(), 2);
}

TEST_F(TextSTest, EveryWriteMarksItsPropertyChanged)
{
    ChangeLog changed(m_host);
    m_control->SetText("x");
    m_control->SetForeColor(0x0000FF);
    m_control->SetFont(QFont("Arial", 12));
    m_control->SetEnabled(false);
    m_control->SetMaxCar(3);
    m_control->SetMaxRighe(2);
    m_control->SetAlignment(2);
    m_control->SetAppearance(0);
    m_control->SetBackColor(0xC0FFFF);
    m_control->SetBackStyle(1);
    EXPECT_EQ(changed.names, QStringList({"Text", "ForeColor", "Font", "Enabled", "MaxCar", "MaxRighe", "Alignment",
                                  "Appearance", "BackColor", "BackStyle"}));
    EXPECT_EQ(m_control->BackStyle(), 0);
    EXPECT_FALSE(m_control->Enabled());
    EXPECT_TRUE(m_host->widget()->isEnabled());
    EXPECT_EQ(m_control->Alignment(), 2);
    EXPECT_EQ(m_box->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(m_control->BackColor(), 0xC0FFFF);
    EXPECT_EQ(m_box->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));
}

TEST_F(TextSTest, OutOfRangeValuesAreRefusedAndChangeNothing)
{
    ChangeLog changed(m_host);
    EXPECT_EQ(m_control->SetAlignment(3), Versolin::kInvalidArgument);
    EXPECT_EQ(m_control->SetAppearance(2), Versolin::kInvalidArgument);
    EXPECT_EQ(m_control->SetBackColor(0x01000000), Versolin::kInvalidArgument);
    EXPECT_EQ(m_control->SetForeColor(static_cast<Versolin::Color>(0x80000019u)), Versolin::kInvalidArgument);
    EXPECT_TRUE(changed.names.isEmpty());
    EXPECT_EQ(m_control->Alignment(), 0);
    EXPECT_EQ(m_control->Appearance(), 1);
    EXPECT_EQ(m_control->BackColor(), Versolin::kSystemWindow);
    EXPECT_EQ(m_control->ForeColor(), Versolin::kSystemWindowText);
}

TEST_F(TextSTest, ResizingLaysTheInnerBoxOverTheWholeControl)
{
    Counter resized(m_host, &HostedTextS::resized);
    m_host->widget()->resize(150, 60);
    EXPECT_EQ(m_box->geometry(), QRect(0, 0, 150, 60));
    EXPECT_EQ(resized.count, 1);
}

TEST_F(TextSTest, SavingWritesOnlyChangedValuesInItsOrder)
{
    MemoryPropertyBag untouched;
    m_control->SetText("Text1");
    m_control->SetEnabled(false);
    m_control->WriteProperties(untouched);
    EXPECT_TRUE(untouched.names().isEmpty());

    m_control->SetText("");
    m_control->SetMaxRighe(4);
    m_control->SetMaxCar(150);
    m_control->SetFont(QFont("Arial", 9));
    m_control->SetEnabled(true);
    m_control->SetForeColor(0);
    m_control->SetAppearance(0);
    m_control->SetBackColor(0xC0FFFF);
    m_control->SetAlignment(1);
    m_control->SetBackStyle(1);
    MemoryPropertyBag bag;
    m_control->WriteProperties(bag);
    EXPECT_EQ(bag.names(), QStringList({"BackColor", "Appearance", "ForeColor", "Enabled", "Font", "MaxCar",
                                        "MaxRighe", "Text"}));
    EXPECT_EQ(bag.value("BackColor").toInt(), 0xC0FFFF);
    EXPECT_EQ(bag.value("MaxCar").toInt(), 150);
    EXPECT_EQ(bag.value("Text").toString(), "");
}

// Records the order in which the control asks for its keys.
class RecordingBag : public MemoryPropertyBag {
public:
    using MemoryPropertyBag::MemoryPropertyBag;
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue) override
    {
        asked << name;
        return MemoryPropertyBag::ReadProperty(name, defaultValue);
    }
    QStringList asked;
};

TEST_F(TextSTest, LoadingAsTheProgramSavesItsControls)
{
    QFont arial("Arial");
    arial.setPointSizeF(9.75);
    RecordingBag bag{{"BackColor", 0xC0FFFF}, {"Enabled", true}, {"Font", arial}, {"MaxCar", 150}, {"Text", ""}};
    ChangeLog changed(m_host);
    EXPECT_EQ(m_control->ReadProperties(bag), Versolin::kOk);
    EXPECT_EQ(bag.asked, QStringList({"BackColor", "MaxCar", "MaxRighe", "Appearance", "ForeColor", "Enabled",
                                      "Font", "Text"}));
    EXPECT_TRUE(changed.names.isEmpty());
    EXPECT_EQ(m_control->Text(), "");
    EXPECT_EQ(m_control->MaxCar(), 150);
    EXPECT_EQ(m_control->MaxRighe(), 0);
    EXPECT_TRUE(m_control->Enabled());
    EXPECT_EQ(m_control->Font(), arial);
    EXPECT_EQ(m_control->BackColor(), 0xC0FFFF);
    EXPECT_EQ(m_control->ForeColor(), Versolin::kSystemWindowText);
}

TEST_F(TextSTest, LoadingWithoutEnabledDisablesTheInnerBox)
{
    MemoryPropertyBag bag{{"Text", "saved"}};
    EXPECT_EQ(m_control->ReadProperties(bag), Versolin::kOk);
    EXPECT_FALSE(m_control->Enabled());
    EXPECT_FALSE(m_box->isEnabled());
    EXPECT_TRUE(m_host->widget()->isEnabled());
    EXPECT_EQ(m_control->Text(), "saved");
    EXPECT_EQ(m_control->Font(), m_window->font());
}

TEST_F(TextSTest, DamagedSavedValuesKeepTheirDefaultsAndReportFailure)
{
    MemoryPropertyBag bag{{"BackColor", "blue"},
                          {"MaxCar", 70000},
                          {"Appearance", 7},
                          {"ForeColor", QVariant(qint64(0x80000008u))},
                          {"Enabled", "True"},
                          {"Text", "kept"}};
    EXPECT_EQ(m_control->ReadProperties(bag), Versolin::kFail);
    EXPECT_EQ(m_control->BackColor(), Versolin::kSystemWindow);
    EXPECT_EQ(m_control->MaxCar(), 0);
    EXPECT_EQ(m_control->Appearance(), 1);
    EXPECT_EQ(m_control->ForeColor(), Versolin::kSystemWindowText);
    EXPECT_TRUE(m_control->Enabled());
    EXPECT_EQ(m_control->Text(), "kept");
}

TEST_F(TextSTest, FocusLeavingTheControlIsReported)
{
    auto* other = new QPlainTextEdit(m_window.get());
    other->setGeometry(220, 10, 100, 50);
    other->show();
    QApplication::setActiveWindow(m_window.get());
    Counter validate(m_host, &HostedTextS::validate);
    Counter lost(m_host, &HostedTextS::lostFocus);
    m_host->widget()->setFocus();
    ASSERT_TRUE(m_box->hasFocus());
    other->setFocus();
    EXPECT_EQ(validate.count, 1);
    EXPECT_EQ(lost.count, 1);
}

} // namespace
