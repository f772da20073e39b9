// The icon cache over the real file-icon source: files and folders get their own indexes, and
// the shared image lists draw them, offscreen as our own pictures.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "core/shell/icon_cache.h"
#include "core/shell/item_id_list.h"
#include "core/url/link_type.h"
#include "platform/shell/system_image_list.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"

namespace tollaven {
namespace {

// Takes the icon index of four items, checks that the indexes differ, and compares what the shared
// lists draw for each with the program's own picture scaled to the same size.
TEST(SystemImageList, FilesAndFoldersDrawTheirOwnPicturesFromTheSharedLists) {
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "icons";
    std::filesystem::create_directories(folder / "site");
    std::ofstream(folder / "page.html") << "<!DOCTYPE html>\n<html><body>x</body></html>\n";
    ASSERT_TRUE(QImage(4, 4, QImage::Format_ARGB32)
                    .save(QString::fromStdString((folder / "logo.png").string()), "PNG"));
    // The source is process-wide and has to be in place before the first index is asked for. It is
    // taken out again at the end, so that later tests do not inherit it.
    SetFileIconSource(&FileIcons());

    // No CSystemImageLists object exists yet, so there is no list to hand out.
    EXPECT_EQ(GetSystemImageList(EIconSize::kSmall), nullptr);
    {
        // The shared lists can be had while these objects exist. Both end with the block, and the
        // check after it expects null again.
        CSystemImageLists users;
        CSystemImageLists moreUsers;
        struct SCase {
            int index;
            uint32_t picture;
        };
        // The last two cases use the same folder, once closed and once open, and must still get
        // different indexes.
        const SCase cases[] = {
            {GetItemIconIndex(kLinkTypeFile, (folder / "page.html").string(), false),
             kIconFallbackHtml},
            {GetItemIconIndex(kLinkTypeImage, (folder / "logo.png").string(), false),
             kIconFallbackImage},
            {GetItemIconIndex(kLinkTypeLocalFolder, (folder / "site").string(), false),
             kIconFallbackFolder},
            {CItemIdList::FromPath((folder / "site").string()).GetSysIconIndex(true),
             kIconFallbackOpenFolder},
        };
        // Compares each pair once, six pairs for four cases, since j stays below i.
        for (size_t i = 0; i < std::size(cases); ++i) {
            for (size_t j = 0; j < i; ++j) {
                EXPECT_NE(cases[i].index, cases[j].index) << i << " " << j;
            }
        }
        for (const SCase& test : cases) {
            SCOPED_TRACE(test.picture);
            // A negative index has no picture, as the check with -1 below shows, so going on with
            // one would compare nothing useful.
            ASSERT_GE(test.index, 0);
            const QImage ours =
                CResourceLoader::Program().LoadImage(EResourceType::kIcon, test.picture);
            for (EIconSize size : {EIconSize::kSmall, EIconSize::kLarge}) {
                const CSystemImageList* list = GetSystemImageList(size);
                ASSERT_NE(list, nullptr);
                const int side = list->GetSide();
                const QImage drawn = list->GetPixmap(test.index).toImage();
                ASSERT_EQ(drawn.size(), QSize(side, side));
                // Scaled with the same smooth filter to the list's own size, so that single pixels
                // can be compared exactly.
                const QImage expected =
                    ours.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                // Two points on the middle column: the centre and one lower down. For side 16 they
                // are (8, 8) and (8, 11), for side 32 they are (16, 16) and (16, 23).
                for (QPoint probe :
                     {QPoint(side / 2, side / 2), QPoint(side / 2, side * 23 / 32)}) {
                    EXPECT_EQ(drawn.pixel(probe), expected.pixel(probe)) << side;
                }
            }
        }
        EXPECT_EQ(GetSystemImageList(EIconSize::kSmall)->GetSide(), 16);
        EXPECT_EQ(GetSystemImageList(EIconSize::kLarge)->GetSide(), 32);
        EXPECT_TRUE(GetSystemImageList(EIconSize::kSmall)->GetPixmap(-1).isNull());
    }
    EXPECT_EQ(GetSystemImageList(EIconSize::kLarge), nullptr);
    SetFileIconSource(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tollaven
