/*
 * Installs stain measurement on the main window. A stain view and a rectangle picker are made as
 * named children of the main window, tier marks go on its target layer, and the stain session
 * reads the analysed picture through a guarded pointer. The Stains window is registered as a
 * maker. Each window it makes is wired to the picker (arming, stepping aside, stepping back,
 * disarming) and to the view (showing or restoring a row, keeping its Show check in step). The
 * menu hooks open that window or toggle the stain, and the nucleus review is installed last.
 */
#include "apps/tintara/stains_install.h"

#include "apps/tintara/nucleus_review_install.h"
#include "core/base/window_keys.h"
#include "io/program/program_services.h"
#include "ui/base/picture_box.h"
#include "ui/base/stain_session.h"
#include "ui/base/window_factory.h"
#include "ui/base/window_registry.h"
#include "ui/main_window/main_window.h"
#include "ui/stain/rectangle_picker.h"
#include "ui/stain/stain_view.h"
#include "ui/stain/stains_window.h"
#include "ui/stain/tier_marks.h"
#include "ui/targets/target_layer.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace tintara {

namespace {

// Null when no window has the key, or when the window found is not a StainsWindow.
StainsWindow* openWindow() { return qobject_cast<StainsWindow*>(FindWindowByKey("frmStains")); }

// A window that already exists is shown and raised without load(); only a newly made one is
// loaded.
void showOpenWindow()
{
    if (QWidget* w = FindWindowByKey("frmStains")) {
        w->setVisible(true);
        w->raise();
        return;
    }
    if (auto* w = qobject_cast<StainsWindow*>(MakeWindow("frmStains")))
        w->load();
}

// Show stain from the menu: the stain chosen in the Stains window, else the scored one; again puts
// the picture back.
void toggleStain(StainView& view)
{
    if (view.shown()) {
        view.restore();
        return;
    }
    const StainsWindow* w = openWindow();
    // The Stains window's choice wins only while it has a selection, since currentIndex is -1 when
    // there is none. With no window or no selection, the session's scored stain row is used.
    const int row = w && w->showBox->currentIndex() >= 0 ? w->showBox->currentIndex() : stainSession().setup().set.scored;
    std::string error;
    if (!view.show(row, error))
        notices().showMessage(error, kMsgExclamation, WindowCaption("frmStains"));
}

} // namespace

StainView* stainViewOf(MainWindow& main) { return main.findChild<StainView*>("stainView"); }

void InstallStainsWindow(MainWindow& main)
{
    QPointer<MainWindow> window(&main);
    auto* view = new StainView(main, &main);
    view->setObjectName("stainView");
    auto* picker = new RectanglePicker(&main);
    picker->setObjectName("stainPicker");
    if (TargetLayer* layer = main.pictureBox()->findChild<TargetLayer*>())
        new TierMarks(*layer);
    // The QPointer lets the session get an empty QImage instead of reaching a destroyed main
    // window.
    stainSession().picture = [window] { return window ? window->analysedPicture() : QImage(); };

    RegisterWindowMaker("frmStains", [window, view, picker]() -> QWidget* {
        auto* w = new StainsWindow();
        QPointer<StainsWindow> stains(w);
        // A pick needs the target layer. arm is given that layer (nullptr once the main window is
        // gone) and a callback that reaches the Stains window only while it still exists.
        QObject::connect(w, &StainsWindow::pickStarted, w, [window, picker, stains] {
            TargetLayer* layer = window ? window->pictureBox()->findChild<TargetLayer*>() : nullptr;
            picker->arm(layer, [stains](const PixelRect& rect) {
                if (stains)
                    stains->rectanglePicked(rect);
            });
            // The picture is to be dragged on: the window gives it room until the pick is over.
            if (picker->armed() && stains)
                stains->stepAside();
        });
        // ended fires whether or not the pick was completed, and picked tells stepBack which.
        QObject::connect(picker, &RectanglePicker::ended, w, [stains](bool picked) {
            if (stains)
                stains->stepBack(picked);
        });
        QObject::connect(w, &StainsWindow::pickGivenUp, picker, [picker] { picker->disarm(); });
        QObject::connect(w, &StainsWindow::showStainRequested, w, [view, stains](int row) {
            if (row < 0) {
                view->restore();
                return;
            }
            std::string error;
            // After a failed show, the window's Show check is cleared before the message, so it
            // does not claim a stain is shown. If the window is already gone, neither happens.
            if (view->show(row, error) || !stains)
                return;
            stains->showStainShown(false);
            notices().showMessage(error, kMsgExclamation, WindowCaption("frmStains"));
        });
        QObject::connect(view, &StainView::changed, w, [view, stains] {
            if (!stains)
                return;
            stains->showStainShown(view->shown());
        });
        // A window closed in the middle of a pick must not leave the picker armed with a callback
        // into it.
        QObject::connect(w, &QObject::destroyed, picker, [picker] { picker->disarm(); });
        return w;
    });
    main.hooks.stainLegend = [] { return stainSession().legendLines(); };
    // A saved picture is the picture, never a view of one stain.
    main.hooks.showPictureAsItIs = [view] {
        if (view->shown())
            view->restore();
    };
    main.hooks.menuItem = [view](const std::string& key) {
        if (key == "keyStains") {
            showOpenWindow();
            return true;
        }
        if (key == "keyShowStain") {
            toggleStain(*view);
            return true;
        }
        return false;
    };
    // Installed from here, so every main window that gets stains also gets the nucleus review.
    InstallNucleusReview(main);
}

} // namespace tintara
