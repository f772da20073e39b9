#pragma once
// The address bar above the main view: a combo box where the user types or picks an address
// from the history, and the go button beside it. It handles no command itself: Enter in the
// box and a click on the go button both send command 1 (go) to whoever the frame names, which
// starts the download of the typed address.
//
// The box stretches with the bar and the go button keeps its size at the bar's right end, as
// the bar was laid out when it was made.

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "core/base/string_sink.h"

class QComboBox;

namespace tollaven {

class CHoverButton;

class CAddressBar : public QWidget {
public:
    using CommandHandler = std::function<void(uint32_t id)>;

    // The longest address the box takes, in characters.
    static constexpr int kMaxAddressLength = 1024;
    // Between the box and the go button, and from the go button to the bar's right end.
    static constexpr int kGoButtonGap = 4;
    static constexpr int kRightMargin = 4;

    explicit CAddressBar(QWidget* parent = nullptr);
    ~CAddressBar() override;

    // Where Enter and the go button send their command; nothing is sent while there is none.
    void SetCommandHandler(CommandHandler handler) { m_commandHandler = std::move(handler); }

    // The box's text (UTF-8) with white space trimmed at both ends.
    std::string GetAddressText() const;
    // Empties the list, lets fill hand it the addresses (most recent first) and selects the
    // first, so that the box shows the latest address.
    void RefillAddressList(const std::function<void(IStringSink& sink)>& fill);

    QComboBox* GetCombo() const { return m_combo; }
    CHoverButton* GetGoButton() const { return m_goButton; }
    bool IsReady() const { return m_ready; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();
    void SendCommand(uint32_t id);

    QComboBox* m_combo = nullptr;
    CHoverButton* m_goButton = nullptr;
    // The bar and the go button as first laid out: the go button keeps that size.
    QRect m_clientAtCreation;
    QRect m_goAtCreation;
    bool m_ready = false;
    CommandHandler m_commandHandler;
};

} // namespace tollaven
