#pragma once
// The band above the Options pages: a gradient from a darkened button face on the left to the
// button face on the right, the header picture at x 16, and the title of the page on show in
// white bold type right of the picture.

#include <QImage>
#include <QString>
#include <QWidget>

namespace tollaven {

class COptionsHeader : public QWidget {
public:
    explicit COptionsHeader(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_title; }

    // The picture drawn at x 16: the header bitmap, its magenta pixels left out.
    const QImage& GetPicture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage PaintCanvas() const;

    QString m_title;
    QImage m_picture;
};

} // namespace tollaven
