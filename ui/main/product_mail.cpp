/*
 * Joins the constants of product_texts.h into the window title and into a mailto address whose
 * subject and body are filled in.
 */
#include "ui/main/product_mail.h"

#include <QUrl>

#include "platform/kernel/format.h"
#include "ui/main/product_texts.h"

namespace tollaven {
namespace {

QByteArray Encoded(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text));
}

} // namespace

std::string FormatMainFrameTitle() {
    return FormatString("%s %s - %s", kProductName, kProductVersion, kCompanyName);
}

QString BuildSupportMailAddress(const std::string& supportAddress,
                                const std::string& systemDescription) {
    const std::string subject = FormatString("%s %s feedback", kProductName, kProductVersion);
    const std::string body =
        FormatString("%s %s%s (%s %s)\r\nOS: %s\r\n", kProductName, kProductVersion,
                     kProductVersionSuffix, kProductBuild, kProductBuildDate, systemDescription);
    // Each field is encoded after formatting, so only the separators written here stay bare: the
    // subject becomes "Tollaven%201.4%20feedback" and each line end in the body %0D%0A. The result
    // is pure ASCII, which is why fromLatin1 suffices below.
    const QByteArray query = "?subject=" + Encoded(subject) + "&body=" + Encoded(body);
    return QStringLiteral("mailto:") + QString::fromStdString(supportAddress) +
           QString::fromLatin1(query);
}

} // namespace tollaven
