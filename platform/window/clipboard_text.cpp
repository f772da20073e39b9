/*
 * Reads and writes the desktop clipboard through Qt. Each access goes through one helper that
 * gives null when there is no application object, and the public functions turn that null into
 * false.
 */
#include "platform/window/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tollaven {
namespace {

QClipboard* Clipboard() {
    return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

bool IsClipboardTextAvailable() {
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    return data != nullptr && data->hasText();
}

bool GetClipboardText(std::string& text) {
    text.clear();
    if (!IsClipboardTextAvailable()) {
        return false;
    }
    // Clipboard() is not null here: the check above succeeds only with a clipboard that offers
    // text.
    text = Clipboard()->text().toStdString();
    return true;
}

bool SetClipboardText(std::string_view text, bool useDataObject) {
    QClipboard* clipboard = Clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    // The length goes along because a string_view need not end in a null character.
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (useDataObject) {
        auto* data = new QMimeData;
        data->setText(value);
        clipboard->setMimeData(data); // the clipboard owns it
    } else {
        clipboard->setText(value);
    }
    return true;
}

} // namespace tollaven
