#pragma once
#include <QMainWindow>

namespace tintara {

// The main picture window.
class frmLumiview : public QMainWindow {
    Q_OBJECT
public:
    explicit frmLumiview(QWidget* parent = nullptr);
};

} // namespace tintara
