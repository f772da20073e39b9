/*
 * Carries editor text over the desktop clipboard in two forms: display text for other programs and
 * the exact bytes under the editor's own format. SetText stores both together; GetText reads the
 * plain text first and swaps in the bytes only when their display form equals it.
 */
#include "viewers/editor/edit_desktop_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/window/clipboard_text.h"
#include "viewers/editor/edit_text_chars.h"

namespace tollaven {

bool CDesktopEditClipboard::IsTextAvailable() {
    return IsClipboardTextAvailable();
}

bool CDesktopEditClipboard::GetText(std::string& text) {
    if (!GetClipboardText(text))
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString format = QString::fromLatin1(kEditBytesMimeType);
    // Without the editor's own format, the plain text already read is the answer.
    if (data == nullptr || !data->hasFormat(format))
        return true;
    // A program that replaced only the plain text has the last word.
    const QByteArray bytes = data->data(format);
    const std::string_view own(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (GetDisplayText(own) == text)
        text.assign(own);
    return true;
}

bool CDesktopEditClipboard::SetText(std::string_view text) {
    // Without a Qt application object there is no clipboard to write to.
    if (QGuiApplication::instance() == nullptr)
        return false;
    const std::string display = GetDisplayText(text);
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(display.data(), static_cast<qsizetype>(display.size())));
    data->setData(QString::fromLatin1(kEditBytesMimeType),
                  QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    QGuiApplication::clipboard()->setMimeData(data); // the clipboard owns it
    return true;
}

} // namespace tollaven
