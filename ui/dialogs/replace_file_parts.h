#pragma once
// The drawn parts of the replace question: a file's icon from the file-type image list, and a
// file's description line in bold, in the colour that the comparison of the two lines picks.

#include <QColor>
#include <QString>
#include <QWidget>
#include <string_view>

namespace tollaven {

// Dark red when the incoming file's line sorts after the existing file's line as bytes, else
// dark green. The lines are texts ("Size: ..., Time modified: ..."), so the colour follows the
// text, not the numbers in it.
QColor PickDescriptionColor(std::string_view existingLine, std::string_view incomingLine);

// The large icon of a file-type image list index; nothing for an index not above 0.
class CFileIconView : public QWidget {
public:
    explicit CFileIconView(QWidget* parent = nullptr);

    int GetIconIndex() const { return m_index; }
    void SetIconIndex(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index = -1;
};

// One line of text in a bold variant of the widget's font, vertically centred, asking for the
// room of the whole line (cut with an ellipsis only when a layout gives less); always plain
// text. On a dark window background the colour is drawn brightened.
class CDescriptionLine : public QWidget {
public:
    explicit CDescriptionLine(QWidget* parent = nullptr);

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text);
    QColor GetColor() const { return m_color; }
    void SetColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont BoldFont() const;

    QString m_text;
    QColor m_color;
};

} // namespace tollaven
