#pragma once
// The slide field dialog: the overview of a whole slide, a level chooser and a field on the
// overview, placed with the mouse or typed in the level's pixels. The caller opens the slide,
// shows the dialog modally and, when it is accepted, reads field() from it.
#include "core/main_window/slide_field.h"

#include <QDialog>
#include <QImage>
#include <QRectF>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace tintara {

class SlideFile;

// The most pixels a field may have to become the working picture: what the memory free now
// holds for a picture, and what a working BMP of it can hold and still be read back.
qint64 SlideFieldPixelLimit();

// The overview with the field drawn on it. It speaks in level-0 pixels of the slide; a click
// moves the field there, a drag inside the field moves it, a drag outside draws a new one.
class SlideFieldView : public QWidget {
    Q_OBJECT
public:
    explicit SlideFieldView(QWidget* parent = nullptr);

    // The overview picture (or, when there is none, the text shown instead) and the size in
    // level-0 pixels of the slide it shows.
    void setOverview(const QImage& overview, const QString& missing, double slideWidth, double slideHeight);
    // The field, in level-0 pixels.
    void setField(const QRectF& field);
    QRectF field() const { return field_; }
    const QImage& overview() const { return overview_; }

    // Where the overview is drawn, and the mapping between the widget and level-0 pixels.
    QRectF pictureRect() const;
    QPointF toSlide(const QPointF& widgetPoint) const;
    QPointF toWidget(const QPointF& slidePoint) const;
    QRectF fieldOnWidget() const;

    QSize sizeHint() const override { return {560, 420}; }

signals:
    // The field moved to a new place, its size kept (level-0 pixels).
    void fieldMoved(const QRectF& field);
    // A new field drawn with the mouse (level-0 pixels).
    void fieldDrawn(const QRectF& field);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Move, Draw };
    QImage overview_;
    QString missing_;
    double slideWidth_ = 1;
    double slideHeight_ = 1;
    QRectF field_;
    Drag drag_ = Drag::None;
    QPointF pressed_;
    QPointF grip_; // the pointer's place in the field being moved, level-0 pixels
    bool dragged_ = false;
};

class SlideFieldDialog : public QDialog {
    Q_OBJECT
public:
    // The slide must be open and stay so while the dialog lives. slideName is the slide's file
    // name as the user knows it; maxPixels the most pixels a field may have.
    SlideFieldDialog(SlideFile& slide, const QString& slideName, qint64 maxPixels, QWidget* parent = nullptr);

    SlideField field() const { return field_; }
    // Another level: the field keeps its size in pixels and its centre on the slide, as far as
    // the level lets it.
    void setLevel(int level);
    // A field of the current level, fitted to the level and the limit.
    void setField(const SlideField& field, SlideFieldKeep keep = SlideFieldKeep::Width);
    qint64 maxPixels() const { return maxPixels_; }

    // Controls, for the tests' hands.
    QComboBox* levelList() const { return levelList_; }
    QSpinBox* xBox() const { return xBox_; }
    QSpinBox* yBox() const { return yBox_; }
    QSpinBox* widthBox() const { return widthBox_; }
    QSpinBox* heightBox() const { return heightBox_; }
    QPushButton* openButton() const { return openButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    SlideFieldView* view() const { return view_; }
    QLabel* sizeLabel() const { return sizeLabel_; }

private:
    void showField();
    void boxEdited(SlideFieldKeep keep);
    void placeFromView(const QRectF& field0, bool keepSize);
    double downsample() const;

    SlideFile& slide_;
    qint64 maxPixels_;
    SlideField field_;
    bool showing_ = false;

    SlideFieldView* view_ = nullptr;
    QComboBox* levelList_ = nullptr;
    QSpinBox* xBox_ = nullptr;
    QSpinBox* yBox_ = nullptr;
    QSpinBox* widthBox_ = nullptr;
    QSpinBox* heightBox_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QLabel* limitLabel = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace tintara
