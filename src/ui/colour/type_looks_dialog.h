#pragma once
// The small editor of the types' own names and mark colours: per type a name field, a colour
// button and a button back to the standard colour. OK puts the looks in use; the setup file
// keeps them when it is saved next.
#include "core/colour/type_looks.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace tintara {

class TypeLooksDialog : public QDialog {
    Q_OBJECT
public:
    explicit TypeLooksDialog(const TypeLooks& looks, QWidget* parent = nullptr);

    // The looks as the fields hold them (names without surrounding blanks).
    TypeLooks looks() const;
    void setColour(int type, std::optional<ColorValue> colour);
    // Why the fields cannot be taken ("" when they can): the first name that cannot be used.
    QString problem() const;

    void accept() override;

private:
    void chooseColour(int type);
    std::array<QLineEdit*, 6> names_{};
    std::array<QPushButton*, 6> colourButtons_{};
    std::array<std::optional<ColorValue>, 6> colours_{};
};

// Opens the editor over parent (not blocking); on OK the looks it holds are put in use and
// accepted is called.
TypeLooksDialog* EditTypeLooks(QWidget* parent, std::function<void()> accepted = {});

} // namespace tintara
