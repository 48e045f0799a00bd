#pragma once

#include <QHeaderView>

// The grid's column header, with room under its sections for the input row, which it holds
// as a child so that both share the section geometry and the horizontal offset.
class FilmGridHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit FilmGridHeader(QWidget* parent = nullptr);

    void setStrip(QWidget* strip, int height);
    void setStripShown(bool shown);
    bool stripShown() const { return stripShown_; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int stripSpace() const { return strip_ && stripShown_ ? stripHeight_ : 0; }
    void placeStrip();

    QWidget* strip_ = nullptr;
    int stripHeight_ = 0;
    bool stripShown_ = true;
};
