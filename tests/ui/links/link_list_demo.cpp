// The link list for looking at it for real:
//   scripts/screenshot.sh shot.png -- build/dev/tests/ui/ui_tests --child link_list_demo
//   scripts/screenshot.sh shot.png -- build/dev/tests/ui/ui_tests --child link_list_thumbs_demo
// The first shows a page of 300 links in details mode while a walk goes on: statuses change,
// downloads grow, new links arrive. The second shows a local folder of pictures of every
// decoder's kind (and a broken one) in thumbnail mode.

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/shell/icon_cache.h"
#include "res/resource_ids.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/support/source_folder.h"
#include "tests/ui/links/link_list_test_support.h"
#include "ui/links/link_list_ctrl.h"

namespace {

using namespace tollaven;
namespace fs = std::filesystem;

// Runs in step with kTypes: MakeLinks picks one slot for both, so an entry added to or moved in
// either array needs the same change in the other, and the 7 in MakeLinks must match their length.
const char* const kExtensions[] = {".html", ".png", ".zip", ".pdf", ".jpg", ".txt", ".mp3"};
const int32_t kTypes[] = {kLinkTypeHtml,  kLinkTypeImage, kLinkTypeArchive, kLinkTypeFile,
                          kLinkTypeImage, kLinkTypeText,  kLinkTypeAudio};

// Everything about a link derives from its absolute index, so a later batch carries on the pattern
// without repeating names: MakeLinks(300, 5) starts at item-1300.mp3, because 300 % 7 is 6.
std::vector<testing::SLinkChild> MakeLinks(int first, int count) {
    std::vector<testing::SLinkChild> links;
    for (int i = first; i < first + count; ++i) {
        const int kind = i % 7;
        testing::SLinkChild link;
        link.name = "item-" + std::to_string(1000 + i) + kExtensions[kind];
        link.type = kTypes[kind];
        // Scatters the sizes between 1000 and 900999 so that size order differs from name order:
        // index 1 gives 8919, while index 114 wraps round to 3766.
        link.size = 1000 + (i * 7919) % 900000;
        link.days = 46000.0 + i % 30;
        link.status = kLinkStatusWaiting;
        links.push_back(link);
    }
    return links;
}

// Leaves the list on screen but without a project; the caller sets the project and then the
// current node.
void ShowList(CLinkListCtrl& list, const QString& title, int mode) {
    list.setWindowTitle(title);
    list.Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(), mode);
    list.SetSortBitmaps(kBitmapSortAscending, kBitmapSortDescending, 0xFF00FF);
    list.resize(900, 520);
    list.show();
}

} // namespace

TOLLAVEN_CHILD_PROGRAM(link_list_demo) {
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    SetFileIconSource(&FileIcons());
    testing::SetLinkListSettings();
    testing::CMemoryProject project("http://www.example.invalid/catalogue/index.html");
    // The project holds a reference to each node until it is destroyed, so these plain pointers
    // stay good for as long as it lives. It is declared before the list and the timer, and so
    // outlives both.
    std::vector<CLinkItem*> nodes = project.AddChildren(project.Start(), MakeLinks(0, 300));
    project.Start()->SetStatus(kLinkStatusParsed);
    // What a walk has made of the first rows so far.
    const int32_t states[] = {kLinkStatusDownloaded, kLinkStatusParsed,      kLinkStatusBroken,
                              kLinkStatusProcessing, kLinkStatusStopped,     kLinkStatusRedirected,
                              kLinkStatusFiltered,   kLinkStatusMaxRecursion};
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The eight states repeat five times over the first 40 rows; the rest stay waiting for the
        // timer to reach them.
        const int32_t status = i < 40 ? states[i % std::size(states)] : kLinkStatusWaiting;
        nodes[i]->SetStatus(status);
        // Processing falls on rows 3, 11, 19, 27 and 35, whose last digits set their second size
        // to 30, 10, 90, 70 and 50 percent of the first.
        if (status == kLinkStatusProcessing)
            nodes[i]->SetSize(nodes[i]->GetSize(0) * (i % 10) / 10, 1);
        if (status == kLinkStatusDownloaded || status == kLinkStatusParsed)
            nodes[i]->SetSize(nodes[i]->GetSize(0), 1);
    }
    CLinkListCtrl list;
    ShowList(list, QStringLiteral("Link list: details during a walk"), kLinkListDetails);
    list.SetProject(project.Get(), false);
    list.SetCurrentNode(project.Start(), 0);
    list.SelectItemById(nodes[3]->GetId());
    // The walk goes on: a row at a time gets further, and new links arrive now and then.
    size_t next = 40;
    int added = 300;
    QTimer walk;
    QObject::connect(&walk, &QTimer::timeout, [&] {
        if (next < nodes.size())
            nodes[next++]->SetStatus(kLinkStatusProcessing);
        // Tested after the increment, so the first five links arrive on the tenth tick, when next
        // becomes 50. Eight such batches bring added to 340 and end the growth.
        if (next % 10 == 0 && added < 340) {
            std::vector<CLinkItem*> more =
                project.AddChildren(project.Start(), MakeLinks(added, 5));
            // Appending leaves the earlier indexes as they were, so next still points at the row
            // to advance.
            nodes.insert(nodes.end(), more.begin(), more.end());
            added += 5;
        }
    });
    walk.start(250);
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    return application.exec();
}

TOLLAVEN_CHILD_PROGRAM(link_list_thumbs_demo) {
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    SetFileIconSource(&FileIcons());
    testing::SetLinkListSettings(96, 72, 6);
    // The process id keeps demos running at the same time out of each other's folders.
    const fs::path folder =
        fs::temp_directory_path() / ("tollaven-thumbs-demo-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const char* const pictures[] = {"bmp3_24.bmp",   "bmp3_palette.bmp", "interlaced.gif",
                                    "anim.gif",      "png_rgb8.png",     "png_rgba8.png",
                                    "pcx_rgb24.pcx", "pcx_palette8.pcx", "jpeg_420.jpg",
                                    "jpeg_gray.jpg", "icon_palette.ico", "icon_png256.ico"};
    for (const char* name : pictures)
        fs::copy_file(testing::SourcePath(std::string("tests/imaging/data/") + name), folder / name,
                      fs::copy_options::overwrite_existing);
    // A correct eight-byte PNG signature followed by plain text: the file passes for a PNG by its
    // first bytes but has no image to decode. Binary mode keeps the line-end bytes exact.
    std::ofstream(folder / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot a picture";
    std::ofstream(folder / "notes.txt") << "not a picture at all";
    // Declared outside the block so that the list and the project are destroyed before the picture
    // folder is removed.
    int exitCode = 0;
    {
        // Passing false leaves the project's wake unheld, unlike in the other demo, because here
        // the nodes must come from a real walk of the folder.
        testing::CMemoryProject project(folder.string(), false);
        CLinkListCtrl list;
        ShowList(list, QStringLiteral("Link list: thumbnails"), kLinkListThumbnails);
        list.SetProject(project.Get(), false);
        // The walk of the folder ends in a moment; the list follows it.
        QTimer follow;
        QObject::connect(&follow, &QTimer::timeout, [&] {
            // Checked every 50 ms; the list gets its current node only once the start node is
            // parsed.
            if (project.Start()->GetStatus() == kLinkStatusParsed) {
                list.SetCurrentNode(project.Start(), 0);
                list.SelectItemById(list.GetListedIds().empty() ? 0 : list.GetListedIds()[2]);
                // Without this, each later tick would set the node and the selection again,
                // undoing what the user picked.
                follow.stop();
            }
        });
        follow.start(50);
        QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
        exitCode = application.exec();
    }
    fs::remove_all(folder);
    return exitCode;
}
