#include "ui/main/address_bar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QResizeEvent>
#include <algorithm>

#include "core/text/text_split.h"
#include "platform/window/control_id.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "ui/controls/hover_button.h"
#include "ui/dialogs/combo_string_sink.h"

namespace tollaven {
namespace {

// The go button's picture is drawn on magenta, which shows what is behind it.
constexpr uint32_t kMagentaKey = 0x00FF00FF;
// The bar as first made: the box from the left edge, a small margin above and below.
constexpr int kLeftMargin = 2;
constexpr int kVerticalMargin = 2;
constexpr int kWidthAtCreation = 420;
// The box never shrinks to nothing before the go button would cover it.
constexpr int kMinimumComboWidth = 60;

} // namespace

CAddressBar::CAddressBar(QWidget* parent)
    : QWidget(parent), m_combo(new QComboBox(this)), m_goButton(new CThemedButton(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const CStringTable& strings = CResourceLoader::Program().Strings();

    m_combo->setEditable(true);
    // The history is refilled by the frame from the history list after each start; the box
    // itself never adds what was typed.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->lineEdit()->setMaxLength(kMaxAddressLength);
    SetControlId(m_combo, static_cast<int>(kControlAddressCombo));
    m_combo->setToolTip(strings.LoadTip(kControlAddressCombo));
    m_combo->setStatusTip(strings.LoadPrompt(kControlAddressCombo));
    connect(m_combo->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { SendCommand(kCommandGo); });

    m_goButton->SetBitmapIds(kBitmapGoButton, kMagentaKey);
    SetControlId(m_goButton, static_cast<int>(kCommandGo));
    m_goButton->setToolTip(strings.LoadTip(kCommandGo));
    m_goButton->setStatusTip(strings.LoadPrompt(kCommandGo));
    connect(m_goButton, &QAbstractButton::clicked, this, [this] { SendCommand(kCommandGo); });

    // The layout the bar is made with; later sizes keep the go button's size and the box's
    // left edge, top and height.
    const int comboHeight = m_combo->sizeHint().height();
    const QSize goSize = m_goButton->sizeHint().expandedTo(QSize(comboHeight, comboHeight));
    const int height = std::max(comboHeight, goSize.height()) + 2 * kVerticalMargin;
    m_clientAtCreation = QRect(0, 0, kWidthAtCreation, height);
    m_goAtCreation = QRect(
        QPoint(kWidthAtCreation - kRightMargin - goSize.width(), (height - goSize.height()) / 2),
        goSize);
    m_combo->setGeometry(kLeftMargin, (height - comboHeight) / 2,
                         m_goAtCreation.left() - kGoButtonGap - kLeftMargin, comboHeight);
    m_goButton->setGeometry(m_goAtCreation);
    resize(m_clientAtCreation.size());
    m_ready = true;
}

CAddressBar::~CAddressBar() = default;

std::string CAddressBar::GetAddressText() const {
    std::string text = m_combo->currentText().toStdString();
    TrimWhiteSpaceInPlace(text);
    return text;
}

void CAddressBar::RefillAddressList(const std::function<void(IStringSink& sink)>& fill) {
    // The history comes from a file: its control characters are shown, never acted on.
    CComboStringSink sink(m_combo);
    sink.Clear();
    fill(sink);
    m_combo->setCurrentIndex(0);
}

QSize CAddressBar::sizeHint() const {
    return m_clientAtCreation.size();
}

QSize CAddressBar::minimumSizeHint() const {
    return QSize(kLeftMargin + kMinimumComboWidth + kGoButtonGap + m_goAtCreation.width() +
                     kRightMargin,
                 m_clientAtCreation.height());
}

void CAddressBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_ready) {
        LayOut();
    }
}

void CAddressBar::LayOut() {
    const int comboRight = width() - m_goAtCreation.width() - kGoButtonGap - kRightMargin;
    const QRect combo = m_combo->geometry();
    m_combo->setGeometry(combo.left(), combo.top(), std::max(0, comboRight - combo.left()),
                         combo.height());
    m_goButton->setGeometry(
        QRect(QPoint(comboRight + kGoButtonGap, (height() - m_goAtCreation.height()) / 2),
              m_goAtCreation.size()));
    // A selection left in the box would show as if the address were about to be replaced.
    if (!m_combo->hasFocus() && !m_combo->lineEdit()->hasFocus()) {
        m_combo->lineEdit()->deselect();
    }
}

void CAddressBar::SendCommand(uint32_t id) {
    if (m_commandHandler) {
        m_commandHandler(id);
    }
}

} // namespace tollaven
