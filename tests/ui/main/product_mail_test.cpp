// The main window's title and the support mail's address, whatever the system's description
// holds.

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include "ui/main/product_mail.h"

namespace tollaven {
namespace {

TEST(ProductMail, Title) {
    EXPECT_EQ(FormatMainFrameTitle(), "Tollaven 1.4 - KARSENT Software");
}

TEST(ProductMail, SubjectAndBodyComeBackWholeWhateverTheSystemSays) {
    const std::string systems[] = {
        "Debian GNU/Linux 12",
        "Linux 6.1 #1 SMP & more? 100% + x=y",
        "",
        "\xc3\x9c"
        "buntu",
    };
    for (const std::string& system : systems) {
        SCOPED_TRACE(system);
        const QString address = BuildSupportMailAddress("support@example.org", system);
        ASSERT_TRUE(address.startsWith(QStringLiteral("mailto:support@example.org?subject=")));
        // Only the separator is a raw '&'; blanks and line ends are escaped.
        EXPECT_EQ(address.count(QLatin1Char('&')), 1);
        EXPECT_FALSE(address.contains(QLatin1Char(' ')));
        EXPECT_FALSE(address.contains(QLatin1Char('\r')) || address.contains(QLatin1Char('\n')));
        EXPECT_TRUE(address.contains(QStringLiteral("Tollaven%201.4%20feedback")));
        EXPECT_TRUE(address.contains(QStringLiteral("%0D%0AOS%3A%20")));

        const QUrl url(address);
        ASSERT_TRUE(url.isValid());
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                  QStringLiteral("Tollaven 1.4 feedback"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                  QStringLiteral("Tollaven 1.4 (Build 41123 Nov 23 2004)\r\nOS: ") +
                      QString::fromStdString(system) + QStringLiteral("\r\n"));
    }
}

} // namespace
} // namespace tollaven
