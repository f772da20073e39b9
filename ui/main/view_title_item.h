#pragma once
// The captions of the main view's panes ("Transfer Folders", "Selected Item Content"): a small
// window the splitter moves into the caption's cell, so that the caption of the pane that holds
// the focus can be drawn marked (style 2) and the others plain (style 3). The content pane's
// caption shows the address of the item shown, cut with an ellipsis where it does not fit.

#include <QPointer>
#include <QWidget>
#include <string>

#include "ui/controls/pane_layout.h"

namespace tollaven {

// The caption window: the text centred on one line, as plain text.
class CViewTitlePane : public QWidget {
public:
    explicit CViewTitlePane(QWidget* parent) : QWidget(parent) {}
    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    // 2 marked (the pane holds the focus), 3 plain.
    void SetStyle(int style);
    int GetStyle() const { return m_style; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_style = 3;
};

// The layout leaf that places the caption window; the window is a child of the splitter.
class CViewTitleItem : public CLayoutItem {
public:
    CViewTitleItem(QWidget* splitter, std::string text);
    void Layout(const SLayoutRect& rect) override;
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text);
    bool IsHighlighted() const { return m_pane != nullptr && m_pane->GetStyle() == 2; }
    void SetHighlighted(bool on);
    CViewTitlePane* GetPane() const { return m_pane; }

private:
    std::string m_text;
    QPointer<CViewTitlePane> m_pane;
};

} // namespace tollaven
