/*
 * Fills the About box from the product constants and the program's resources. The constructor
 * builds the generated form first, because the icon and the three texts go into its widgets;
 * DoModal then runs the finished dialog.
 */
#include "ui/main/about_dlg.h"

#include <QLabel>

#include "platform/kernel/format.h"
#include "platform/window/modal_stack.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "ui/main/product_texts.h"
#include "ui_100_about.h"

namespace tollaven {

std::string FormatAboutVersionText() {
    // A label breaks lines at '\n' alone; the carriage return would show as a box.
    return FormatString("%s %s%s\n    (%s %s)", kProductName, kProductVersion,
                        kProductVersionSuffix, kProductBuild, kProductBuildDate);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AboutDialog>()) {
    m_ui->setupUi(this);
    const CResourceLoader& resources = CResourceLoader::Program();
    m_ui->icon->setPixmap(resources.LoadIcon(kIconProgram).pixmap(32, 32));
    m_ui->version->setText(QString::fromStdString(FormatAboutVersionText()));
    m_ui->description->setText(resources.LoadString(kStringAboutDescription));
    m_ui->legal->setText(resources.LoadString(kStringAboutLegal));
}

// Defined here, where Ui::AboutDialog is complete: the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
CAboutDlg::~CAboutDlg() = default;

int CAboutDlg::DoModal() {
    return RunModalDialog(*this);
}

} // namespace tollaven
