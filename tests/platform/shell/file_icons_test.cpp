// File-type icon indexes from the MIME database and, offscreen, our own pictures.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/shell/file_icons.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"

namespace tollaven {
namespace {

struct SIconCase {
    std::string name;
    // Tells a folder from an open folder where the name cannot: the two Downloads rows share a
    // name and differ in kind.
    EFileIconKind kind;
    uint32_t fallback;
};

const SIconCase kIconCases[] = {
    {"setup.bin", EFileIconKind::kFile, kIconFallbackFile},
    {"notes.txt", EFileIconKind::kFile, kIconFallbackText},
    {"index.html", EFileIconKind::kFile, kIconFallbackHtml},
    {"logo.png", EFileIconKind::kFile, kIconFallbackImage},
    {"song.mp3", EFileIconKind::kFile, kIconFallbackAudio},
    {"clip.mp4", EFileIconKind::kFile, kIconFallbackVideo},
    {"site.zip", EFileIconKind::kFile, kIconFallbackArchive},
    {"build.sh", EFileIconKind::kFile, kIconFallbackScript},
    {"letter.eml", EFileIconKind::kFile, kIconFallbackMail},
    {"Downloads", EFileIconKind::kFolder, kIconFallbackFolder},
    {"Downloads", EFileIconKind::kOpenFolder, kIconFallbackOpenFolder},
};

TEST(FileIcons, OffscreenEveryIndexDrawsOurFallbackAt16And32) {
    CFileIcons icons(CResourceLoader::Program());
    for (const SIconCase& test : kIconCases) {
        SCOPED_TRACE(test.name);
        const int index = icons.GetIconIndex(test.name, test.kind);
        EXPECT_EQ(icons.GetFallbackIconId(index), test.fallback);
        // Loaded straight from the resources, so the drawn picture is compared with its source and
        // not with another result of CFileIcons.
        const QImage ours =
            CResourceLoader::Program().LoadImage(EResourceType::kIcon, test.fallback);
        for (int size : {16, 32}) {
            const QImage drawn = icons.GetIconPixmap(index, size).toImage();
            // Stops on a wrong size, since the probes below could otherwise read outside the
            // image.
            ASSERT_EQ(drawn.size(), QSize(size, size));
            const QImage expected =
                ours.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The middle of the picture and the band low on a page tell the kinds apart.
            for (QPoint probe : {QPoint(size / 2, size / 2), QPoint(size / 2, size * 23 / 32)}) {
                // The probes are (8, 8) and (8, 11) at size 16, and (16, 16) and (16, 23) at size
                // 32.
                EXPECT_EQ(drawn.pixel(probe), expected.pixel(probe)) << size;
            }
        }
    }
    // Indexes in use run from kFirstIconIndex to GetIconCount() - 1; the values tried here lie
    // outside that range and must give a null pixmap.
    EXPECT_TRUE(icons.GetIconPixmap(-1, 16).isNull());
    EXPECT_TRUE(icons.GetIconPixmap(0, 16).isNull());
    EXPECT_TRUE(icons.GetIconPixmap(icons.GetIconCount(), 16).isNull());
}

TEST(FileIcons, EqualIconsShareAnIndexAndExistingFilesAreReadToo) {
    CFileIcons icons(CResourceLoader::Program());
    // The index belongs to the icon, not to the name or folder, so two text files with different
    // paths share one.
    EXPECT_EQ(icons.GetIconIndex("a.txt", EFileIconKind::kFile),
              icons.GetIconIndex("/x/b.txt", EFileIconKind::kFile));
    EXPECT_NE(icons.GetIconIndex("a.txt", EFileIconKind::kFile),
              icons.GetIconIndex("a.html", EFileIconKind::kFile));
    EXPECT_NE(icons.GetIconIndex("a", EFileIconKind::kFolder),
              icons.GetIconIndex("a", EFileIconKind::kOpenFolder));

    // A page saved without an extension is known by its content once it exists.
    const std::filesystem::path page = std::filesystem::path(std::getenv("HOME")) / "page";
    // The temporary stream closes at the end of the statement, so the page is fully written before
    // the lookup reads it.
    std::ofstream(page) << "<!DOCTYPE html>\n<html><head><title>t</title></head></html>\n";
    EXPECT_EQ(icons.GetFallbackIconId(icons.GetIconIndex(page.string(), EFileIconKind::kFile)),
              kIconFallbackHtml);
    std::filesystem::remove(page);
    // The same path gives the plain file icon once the page is gone, so an answer taken from
    // content must not be kept for the path.
    EXPECT_EQ(icons.GetFallbackIconId(icons.GetIconIndex(page.string(), EFileIconKind::kFile)),
              kIconFallbackFile);
}

TEST(FileIcons, TwoThreadsAskingAtOnceGetTheSameIndexes) {
    std::vector<std::string> names;
    const char* extensions[] = {"txt", "html", "png", "mp3", "mp4", "zip", "sh",
                                "eml", "pdf",  "c",   "gif", "tar", "css", "json"};
    for (int i = 0; i < 50; ++i) {
        names.push_back("file" + std::to_string(i) + "." + extensions[i % std::size(extensions)]);
    }
    CFileIcons icons(CResourceLoader::Program());
    std::vector<int> first(names.size());
    std::vector<int> second(names.size());
    // The two threads walk the names from opposite ends, so each meets some types before the other
    // does. Results go to the name's own position, which keeps the two vectors comparable, and
    // each thread writes only to its own presized vector.
    auto ask = [&](std::vector<int>& out, bool backwards) {
        for (size_t i = 0; i < names.size(); ++i) {
            const size_t at = backwards ? names.size() - 1 - i : i;
            out[at] = icons.GetIconIndex(names[at], EFileIconKind::kFile);
        }
    };
    // std::ref is needed because std::thread copies its arguments while ask takes the vector by
    // reference.
    std::thread a(ask, std::ref(first), false);
    std::thread b(ask, std::ref(second), true);
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    // 0 marks an icon being looked up, so no icon has it.
    EXPECT_EQ(std::count(first.begin(), first.end(), 0), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        // Asking again later must give the index already handed out.
        EXPECT_EQ(first[i], icons.GetIconIndex(names[i], EFileIconKind::kFile)) << names[i];
    }
    // The 50 files use 14 extensions, and each adds one icon: a type that both threads look up at
    // once must not be entered twice. The count is one past the last index because numbering
    // starts at kFirstIconIndex.
    EXPECT_EQ(icons.GetIconCount(),
              CFileIcons::kFirstIconIndex + static_cast<int>(std::size(extensions)));
}

} // namespace
} // namespace tollaven
