/*
 * Registers the targets list window and feeds it from the main window. contentOf turns the live
 * targets and the current sort method into rows. selectTarget puts the cross-hair on a chosen
 * target and scrolls the picture to it. Each callback holds a QPointer to the main window and
 * gives empty content, or does nothing, once that window is gone.
 */
#include "apps/tintara/targets_list_install.h"
#include "core/colour/type_looks.h"

#include "core/analysis/batch_analysis.h"
#include "io/picture/image_pixels.h"
#include "io/program/program_services.h"
#include "ui/base/picture_box.h"
#include "ui/base/window_factory.h"
#include "ui/base/window_registry.h"
#include "ui/main_window/main_window.h"
#include "ui/targets/targets_list_window.h"

#include <QFrame>
#include <QPointer>
#include <QScrollBar>
#include <utility>

namespace tintara {

namespace {

// Gives empty content when no picture is loaded or no target is live. Rows carry result marks only
// when counted, meaning just after a count (justCounted) or while the session still holds results.
TargetsListContent contentOf(MainWindow& main, bool justCounted)
{
    TargetsListContent content;
    const TargetTable& table = main.targets().table();
    if (!main.pictureLoaded() || table.liveCount() == 0)
        return content;
    const ImageView pixels(main.analysedPicture());
    // A null analysed picture gives no pixel source. No reader colours are passed, and all seven
    // types are visible.
    const CalculationInput in = CalculationInputOf(table, main.analysedPicture().isNull() ? nullptr : &pixels,
                                                   std::as_const(programSession()).state().SortMethod, {}, {true, true, true, true, true, true, true});
    content.counted = justCounted || programSession().hasResults();
    content.rows = TargetRowsOf(table, in, content.counted ? &programSession().lastMarks() : nullptr);
    return content;
}

// Target number n shown selected (the cross-hair) and scrolled into view.
void selectTarget(MainWindow& main, int number)
{
    TargetEditor& editor = main.targets();
    const int slot = editor.table().slotOfNumber(number);
    // Slot 0 means the number matches no target.
    if (slot == 0)
        return;
    editor.setActiveTarget(slot);
    editor.ShowCrossHair(slot);
    const TargetSlot& s = editor.table().slot(slot);
    // Picture coordinates are scaled to view pixels so they can be compared with the scroll bar
    // values.
    const int x = static_cast<int>(s.centreX() * main.viewScaleX());
    const int y = static_cast<int>(s.centreY() * main.viewScaleY());
    const QFrame* view = main.pictureFrame();
    const auto into = [](QScrollBar* bar, int at, int span) {
        if (!bar || !bar->isEnabled())
            return;
        const int shown = bar->value();
        // A bar moves only when the target lies outside the span it shows; the target is then
        // centred, clamped to the bar's range. Example: value 100 and span 400 show 100..499, so
        // at 650 sets the value to 450 (650 - 200), or to the maximum if that is lower.
        if (at < shown || at >= shown + span)
            bar->setValue(std::clamp(at - span / 2, bar->minimum(), bar->maximum()));
    };
    into(main.hScroll(), x, view ? view->width() : 0);
    into(main.vScroll(), y, view ? view->height() : 0);
    main.pictureBox()->update();
}

} // namespace

void InstallTargetsList(MainWindow& main)
{
    QPointer<MainWindow> window(&main);
    RegisterWindowMaker("frmTargetsList", [window]() -> QWidget* {
        return new TargetsListWindow(
            [window](bool justCounted) { return window ? contentOf(*window, justCounted) : TargetsListContent{}; },
            [window](int number) {
                if (window)
                    selectTarget(*window, number);
            },
            [](int type) {
                // Types arrive 1-based and TypeNameOf takes them 0-based. Type 3 with name N reads
                // "3. N"; with no name it reads "Type 3".
                const std::string name = TypeNameOf(type - 1);
                return name.empty() ? "Type " + std::to_string(type) : std::to_string(type) + ". " + name;
            },
            nullptr);
    });
}

} // namespace tintara
