/*
 * Writes the caption and colours the swatch of each of the seven type rows from the current type
 * names and result mark fills. A null label or swatch in either array is skipped, so callers can
 * pass rows they do not show.
 */
#include "ui/calculation/type_captions.h"

#include "core/colour/type_looks.h"
#include "core/targets/target_marks.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>

namespace tintara {

void ShowTypeLooks(const std::array<QLabel*, 7>& numbers, const std::array<QFrame*, 7>& swatches)
{
    for (int i = 0; i < 7; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (QLabel* label = numbers[k]) {
            const std::string name = TypeNameOf(i);
            // Index 2 with the name "pale" shows "3. pale"; an unnamed type shows only "3.".
            QString text = QString("%1.").arg(i + 1);
            if (!name.empty())
                text += " " + QString::fromStdString(name);
            label->setText(text);
        }
        if (QFrame* swatch = swatches[k]) {
            const ColorValue c = ResultMarkFill(i);
            QPalette pal = swatch->palette();
            // The swatch shows its colour through its palette's Window role.
            pal.setColor(QPalette::Window, QColor(redOf(c), greenOf(c), blueOf(c)));
            swatch->setPalette(pal);
        }
    }
}

} // namespace tintara
