#pragma once
// The common look and handling of the program's small tool windows: borderless and top-most,
// a blue title strip with the title in white, "Minimize" and "Exit" picture buttons at its right,
// Esc minimising, dragging by the strip or any free surface. A tool window is loaded when it is
// created and unloaded when it closes; meanwhile the window registry finds it by its key.
#include <QList>
#include <QWidget>
#include <string>

class QFrame;
class QLabel;
class QToolButton;

namespace tintara {

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    // key: the window key, which gives the caption; title: the text of the title strip.
    ToolWindow(const std::string& key, const QString& title, QWidget* parent = nullptr);
    ~ToolWindow() override;

    const std::string& key() const { return key_; }
    // The area below the title strip where the window puts its controls.
    QWidget* body() const { return body_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QToolButton* minimiseButton() const { return minimiseButton_; }
    QToolButton* closeButton() const { return closeButton_; }

    // Places the window (its own rule, then the nearest free space on the screen), puts it into
    // the top-most layer and shows it above the others (not modal).
    void load();
    // Places the window again, as at load, when what it is placed against has moved; the ignored
    // windows are no obstacle (they are about to be placed again themselves).
    void placeAgain(const QList<QWidget*>& ignored = {});
    // Saves the settings and unloads the window.
    void unload();

    // Makes a press of the left button on surface move the window.
    void makeDraggable(QWidget* surface);

public slots:
    void onMinimise();
    void onClose();

protected:
    // Writes the window's settings; runs before minimising and before unloading.
    virtual void saveSettings() {}
    // Puts the window where it belongs; runs at load. Centred on the screen unless overridden.
    virtual void placeWindow();
    // Runs once when the window unloads, before it is destroyed.
    virtual void formUnload() {}

    // The windows that move along when this one grows (they do not count as covered by it).
    virtual QList<QWidget*> movingAlong() const { return {}; }

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A shown window that grows stays on the screen and, where it can, off the other windows'
    // title strips.
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string key_;
    QFrame* titleStrip_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QToolButton* minimiseButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QWidget* body_ = nullptr;
    bool unloaded_ = false;
};

} // namespace tintara
