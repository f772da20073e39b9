/*
 * Merges the set's string resources into one map at construction; lookups then read that map and
 * split a command's text at its first newline.
 */
#include "platform/window/string_table.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tollaven {

CStringTable::CStringTable(const CResourceSet& resources) {
    for (const SResource& resource : resources.All()) {
        if (resource.type != EResourceType::kString) {
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(
            reinterpret_cast<const char*>(resource.data), static_cast<qsizetype>(resource.size)));
        const QJsonObject texts = document.object();
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            bool ok = false;
            // Keys must parse whole as unsigned numbers: "57601" is kept, "57601x" is skipped.
            const uint32_t id = it.key().toUInt(&ok);
            if (ok && it.value().isString()) {
                // When an id occurs again, the text read later replaces the earlier one.
                m_texts[id] = it.value().toString();
            }
        }
    }
}

QString CStringTable::Load(uint32_t id) const {
    auto found = m_texts.find(id);
    return found == m_texts.end() ? QString() : found->second;
}

QString CStringTable::LoadPrompt(uint32_t id) const {
    return Load(id).section(u'\n', 0, 0);
}

QString CStringTable::LoadTip(uint32_t id) const {
    const QString text = Load(id);
    const qsizetype newline = text.indexOf(u'\n');
    // For "Open a file\nOpen" the tip is "Open"; any further newlines stay in it.
    return newline < 0 ? QString() : text.mid(newline + 1);
}

} // namespace tollaven
