// The XML form of a site item: the text of favourite files and of the framework serialise slot.
#include <string>

#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/text/string_write_stream.h"
#include "links/site/archive_stream.h"
#include "links/site/site_item.h"
#include "platform/kernel/archive.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr std::string_view kFavoriteRoot = "Favorite";
constexpr std::string_view kFavoriteMarker = "X-Favorite";
constexpr std::string_view kFavoriteItem = "Item";

// The parser names a written-out "<Item/>" "Item/": both spellings are the empty "Item".
bool IsFavoriteItem(const CTagNode& node) {
    if (node.GetType() != kTagEmptyElement)
        return false;
    std::string_view name = node.GetName();
    if (name.ends_with('/'))
        name.remove_suffix(1);
    return EqualsNoCase(name, kFavoriteItem);
}

} // namespace

void CSiteItem::WriteXml(CTagNode& root) const {
    CTagNode* declaration = root.AddChild({}, {}, {}, kTagProcessing);
    CTagNode* favorite = declaration->AddChild(kFavoriteRoot, {}, {}, kTagClosedElement);
    favorite->AddChild({}, {}, kFavoriteMarker, kTagText);
    std::string attributes;
    GetSiteOptionSchema().FormatValues(*this, attributes);
    CTagNode* item = favorite->AddChild(kFavoriteItem, {}, {}, kTagEmptyElement);
    item->SetMarkup("<Item " + attributes + " />");
}

void CSiteItem::ReadXml(const CTagNode& root) {
    const CTagNode* element = root.FindNodeAfterType(kTagProcessing);
    if (element == nullptr)
        return;
    for (const auto& child : element->GetChildren()) {
        if (IsFavoriteItem(*child)) {
            GetSiteOptionSchema().ParseValues(child->GetAttributeText(), *this, true);
            return;
        }
    }
}

void CSiteItem::Serialize(CArchiveWriter& archive) const {
    CTagNode document;
    WriteXml(document);
    CArchiveStream stream(archive);
    // A write to memory cannot fail short of running out of it, which throws by itself.
    document.Write(stream, "  ", "", "\r\n", kTagMaskAll, false);
}

void CSiteItem::Serialize(CArchiveReader& archive) {
    if (archive.Remaining() > kMaxSiteXmlBytes)
        throw CArchiveException(EArchiveError::kTooLarge, "favourite text too large");
    std::string text(archive.Remaining(), '\0');
    CArchiveStream stream(archive);
    if (!text.empty() && stream.Read(text.data(), static_cast<int32_t>(text.size())) !=
                             static_cast<int32_t>(text.size()))
        throw CArchiveException(EArchiveError::kEndOfFile, "favourite text unreadable");
    CTagNode document;
    CTagParser(ETagParseMode::kXml).ParseText(document, text, nullptr);
    ReadXml(document);
}

} // namespace tollaven
