/*
 * Builds the two-entry sign menu and hangs it on a box's right click. InstallScoreSignMenu asks
 * current for the sign each time the menu is opened, so the check mark always follows the box as
 * it is at that moment.
 */
#include "ui/calculation/score_sign_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace tintara {

QMenu* ScoreSignMenu(const std::string& current, const std::function<void(const std::string&)>& choose,
                     QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName("scoreSignMenu");
    for (const auto& [sign, text] : {std::pair<std::string, const char*>{"+", "Positive (+)"}, {"-", "Negative (-)"}}) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(current == sign);
        // The init-capture copies sign, so each action keeps its own "+" or "-" after the loop's
        // temporary pairs are gone; an empty choose makes the entry do nothing.
        QObject::connect(action, &QAction::triggered, menu, [choose, sign = sign] {
            if (choose)
                choose(sign);
        });
    }
    return menu;
}

void InstallScoreSignMenu(QWidget* box, std::function<std::string()> current,
                          std::function<void(const std::string&)> choose)
{
    box->setToolTip(kScoreSignTip);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, box, [box, current, choose](const QPoint& at) {
        QMenu* menu = ScoreSignMenu(current ? current() : std::string(), choose, box);
        // A new menu is made on every right click and deleted when it closes, so repeated clicks
        // leave no menus behind under box.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(box->mapToGlobal(at));
    });
}

} // namespace tintara
