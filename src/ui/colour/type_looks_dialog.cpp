/*
 * A modal-less dialog for editing the six types' names and mark colours. The constructor fills one
 * grid row per type and shows each colour through setColour, which also records the colour in
 * colours_; a chosen colour or the Standard button goes through the same setColour. OK runs
 * accept, which refuses to close while problem() finds an unusable name. EditTypeLooks opens the
 * dialog over a parent and, once it is accepted, puts looks() in use before calling the caller's
 * callback.
 */
#include "ui/colour/type_looks_dialog.h"

#include "core/targets/target_marks.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tintara {

namespace {

// redOf, greenOf and blueOf split the packed value into its 0–255 channels for Qt.
QColor qColourOf(ColorValue c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

} // namespace

TypeLooksDialog::TypeLooksDialog(const TypeLooks& looks, QWidget* parent) : QDialog(parent), colours_(looks.colours)
{
    setObjectName("TypeLooksDialog");
    setWindowTitle("Type names and mark colours");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Name", this), 0, 1);
    grid->addWidget(new QLabel("Mark colour", this), 0, 2, 1, 2);
    for (int i = 0; i < 6; ++i) {
        const size_t k = static_cast<size_t>(i);
        grid->addWidget(new QLabel(QString("Type %1").arg(i + 1), this), i + 1, 0);
        names_[k] = new QLineEdit(QString::fromStdString(looks.names[k]), this);
        names_[k]->setObjectName(QString("typeName%1").arg(i));
        names_[k]->setMaxLength(kTypeNameMaxLength);
        names_[k]->setPlaceholderText(QString("Type %1").arg(i + 1));
        grid->addWidget(names_[k], i + 1, 1);
        colourButtons_[k] = new QPushButton(this);
        colourButtons_[k]->setObjectName(QString("typeColour%1").arg(i));
        colourButtons_[k]->setToolTip("Choose the colour of this type's marks");
        connect(colourButtons_[k], &QPushButton::clicked, this, [this, i] { chooseColour(i); });
        grid->addWidget(colourButtons_[k], i + 1, 2);
        auto* standard = new QToolButton(this);
        standard->setObjectName(QString("typeStandard%1").arg(i));
        standard->setText("Standard");
        standard->setToolTip("Back to the standard mark colour");
        connect(standard, &QToolButton::clicked, this, [this, i] { setColour(i, std::nullopt); });
        grid->addWidget(standard, i + 1, 3);
        // Must follow the colour button's creation, since setColour writes to it; it records the
        // type's colour (already copied from looks) and paints the button.
        setColour(i, colours_[k]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TypeLooksDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TypeLooksDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel("Saved with the setup file; empty fields keep the number and the standard colour.", this));
    layout->addWidget(buttons);
}

void TypeLooksDialog::setColour(int type, std::optional<ColorValue> colour)
{
    const size_t k = static_cast<size_t>(type);
    colours_[k] = colour;
    // The button shows the colour the marks get: the type's own, or the standard one.
    const ColorValue shown = colour ? *colour : StandardMarkFill(type);
    const QColor q = qColourOf(shown);
    colourButtons_[k]->setText(colour ? QString::fromStdString(TypeColourText(*colour)) : QString("standard"));
    // Text colour is picked for contrast: a fill with Qt lightness below 128 gets white text,
    // anything lighter gets black.
    colourButtons_[k]->setStyleSheet(QString("background-color: %1; color: %2;")
                                         .arg(q.name(), q.lightness() < 128 ? "white" : "black"));
}

void TypeLooksDialog::chooseColour(int type)
{
    const size_t k = static_cast<size_t>(type);
    // The picker opens on what the marks currently look like, the type's own colour or else the
    // standard fill.
    const QColor start = qColourOf(colours_[k] ? *colours_[k] : StandardMarkFill(type));
    const QColor chosen = QColorDialog::getColor(start, this, QString("Mark colour of type %1").arg(type + 1));
    // A cancelled QColorDialog returns an invalid colour, which leaves the type unchanged.
    if (chosen.isValid())
        setColour(type, static_cast<ColorValue>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16)));
}

TypeLooks TypeLooksDialog::looks() const
{
    TypeLooks l;
    for (size_t k = 0; k < 6; ++k) {
        l.names[k] = TrimTypeName(names_[k]->text().toStdString());
        l.colours[k] = colours_[k];
    }
    return l;
}

QString TypeLooksDialog::problem() const
{
    for (int i = 0; i < 6; ++i) {
        const std::string why = TypeNameProblem(names_[static_cast<size_t>(i)]->text().toStdString());
        if (!why.empty())
            return QString("The name of type %1 cannot be used: %2.").arg(i + 1).arg(QString::fromStdString(why));
    }
    return QString();
}

void TypeLooksDialog::accept()
{
    if (const QString why = problem(); !why.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), why);
        // Returning without calling QDialog::accept keeps the dialog open and emits no accepted
        // signal.
        return;
    }
    QDialog::accept();
}

TypeLooksDialog* EditTypeLooks(QWidget* parent, std::function<void()> accepted)
{
    auto* dialog = new TypeLooksDialog(CurrentTypeLooks(), parent);
    // The dialog deletes itself once closed, so the returned pointer is only valid while it is
    // open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, accepted] {
        // Runs only after accept passed its name check; the dialog is still alive here because
        // deletion waits for the close.
        SetTypeLooks(dialog->looks());
        if (accepted)
            accepted();
    });
    dialog->open();
    return dialog;
}

} // namespace tintara
