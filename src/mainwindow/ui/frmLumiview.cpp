#include "mainwindow/ui/frmLumiview.h"

namespace tintara {

frmLumiview::frmLumiview(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle("Tintara");
    resize(800, 600);
}

} // namespace tintara
