#pragma once
// Picture > Show stain: the main window's shown picture drawn again from one stain alone, and put
// back exactly as it was. Only what is shown changes: the picture the targets stand on and are
// sampled from is a different image and is never touched.
#include <QImage>
#include <QObject>
#include <QPointer>

#include <string>

namespace tintara {

class MainWindow;

class StainView : public QObject {
    Q_OBJECT
public:
    explicit StainView(MainWindow& main, QObject* parent = nullptr);

    // Draws row `row` of the stain session's matrix over the shown picture (at its zoom); false
    // with the reason when there is no picture or the setup cannot draw it.
    bool show(int row, std::string& error);
    // The shown picture as it was before; nothing happens when the main window has shown another
    // picture since (a zoom, a new picture).
    void restore();
    // Whether a stain is on view now, and which.
    bool shown() const;
    int row() const { return shown() ? row_ : -1; }

signals:
    void changed();

private:
    QPointer<MainWindow> main_;
    QImage saved_;
    qint64 drawnKey_ = 0;
    int row_ = -1;
};

} // namespace tintara
