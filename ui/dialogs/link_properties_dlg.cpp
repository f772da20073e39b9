/*
 * Shows the facts of one link in a dialog that does not write them back. GetLinkProperties copies
 * them out of the node into plain strings, with FormatLinkInformation joining the state, tag, type
 * and sizes into one text. The caller passes the result to SetProperties before DoModal, which
 * fills the widgets and then runs the dialog.
 */
#include "ui/dialogs/link_properties_dlg.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <utility>

#include "core/text/text_format.h"
#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "links/tree/link_item.h"
#include "platform/window/control_id.h"
#include "platform/window/modal_stack.h"
#include "ui/dialogs/dialog_text.h"
#include "ui_217_link_properties.h"

namespace tollaven {

std::string FormatLinkInformation(std::string_view status, std::string_view tag,
                                  std::string_view type, std::string_view remoteSize,
                                  std::string_view localSize) {
    // One fact a line; the line breaks are this desktop's.
    std::string text;
    const std::pair<std::string_view, std::string_view> facts[] = {
        {"State: ", status},
        {"Tag: ", tag},
        {"Type: ", type},
        {"Remote size: ", remoteSize},
        {"Local size: ", localSize},
    };
    for (const auto& [caption, value] : facts) {
        // The break goes between facts, so the text does not end in one. An empty value still
        // keeps its line, as in "Tag: ".
        if (!text.empty())
            text.push_back('\n');
        text.append(caption).append(value);
    }
    return text;
}

SLinkProperties GetLinkProperties(const CLinkItem& item) {
    SLinkProperties properties;
    properties.name = item.GetDisplayName(true);
    properties.localPath = item.GetLocalPath();
    properties.address = item.GetAddress();
    properties.referrer = item.GetReferrer();
    properties.information = FormatLinkInformation(
        GetLinkStatusName(item.GetStatus()), item.GetTagMarkup(), GetLinkTypeName(item.GetType()),
        FormatSize(item.GetSize(0), kSizeShortAndGrouped, ""),
        FormatSize(item.GetSize(1), kSizeShortAndGrouped, ""));
    return properties;
}

CLinkPropertiesDlg::CLinkPropertiesDlg(QWidget* parent) : QDialog(parent) {
    // The form object goes away with the constructor while its widgets stay with the dialog, so
    // ShowFields finds them by control id.
    Ui::LinkPropertiesDialog ui;
    ui.setupUi(this);
    connect(ui.ok, &QPushButton::clicked, this, [this] { accept(); });
}

CLinkPropertiesDlg::~CLinkPropertiesDlg() = default;

int CLinkPropertiesDlg::DoModal() {
    // The widgets are filled on each run, so properties set while the dialog is already open do
    // not appear.
    ShowFields();
    return RunModalDialog(*this);
}

void CLinkPropertiesDlg::ShowFields() {
    const struct {
        int id;
        // References are enough here, because the strings live in m_properties and outlast this
        // table.
        const std::string& text;
    } fields[] = {
        {kNameEdit, m_properties.name},
        {kAddressEdit, m_properties.address},
        {kReferrerEdit, m_properties.referrer},
        {kLocalPathEdit, m_properties.localPath},
    };
    for (const auto& field : fields) {
        auto* edit = FindControl<QLineEdit>(this, field.id);
        edit->setText(ToDisplayText(field.text));
        // The start of a long address is what a person reads first.
        edit->setCursorPosition(0);
    }
    // Line by line, so that the breaks stay and nothing else of the texts can break a line.
    QStringList lines;
    // ToDisplayText would turn '\n' into U+FFFD, so the text is split first, each line is
    // converted alone, and the breaks are put back by the join.
    for (const QString& line : QString::fromStdString(m_properties.information).split('\n'))
        lines.append(ToDisplayText(line.toStdString()));
    FindControl<QPlainTextEdit>(this, kInformationEdit)->setPlainText(lines.join('\n'));
}

} // namespace tollaven
