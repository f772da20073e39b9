// Text through the clipboard both ways, as UTF-8 plain text.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/window/clipboard_text.h"

namespace tollaven {
namespace {

TEST(Clipboard, TextGoesAndComesBackUnchangedEitherWay) {
    // Holds line ends of two characters and UTF-8 characters of two and three bytes, so a changed
    // line end or a wrong encoding would show.
    const std::string text = "line one\r\nzweite Zeile: \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC\r\n";
    for (bool useDataObject : {false, true}) {
        SCOPED_TRACE(useDataObject);
        // Both passes store the same text; without clearing, the second could succeed on what the
        // first left behind.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(SetClipboardText(text, useDataObject));
        EXPECT_TRUE(IsClipboardTextAvailable());
        EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text().toStdString(), text);
        std::string back;
        EXPECT_TRUE(GetClipboardText(back));
        EXPECT_EQ(back, text);
    }
}

TEST(Clipboard, SomethingOtherThanTextIsNoText) {
    auto* picture = new QMimeData;
    picture->setImageData(QImage(4, 4, QImage::Format_ARGB32));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(picture);
    EXPECT_FALSE(IsClipboardTextAvailable());
    // Starts filled to show that a failed read empties the string and does not leave old text in
    // it.
    std::string back = "stale";
    EXPECT_FALSE(GetClipboardText(back));
    EXPECT_TRUE(back.empty());
}

} // namespace
} // namespace tollaven
