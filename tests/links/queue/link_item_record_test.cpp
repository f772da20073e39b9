/*
 * Checks the binary record that CLinkItem::Serialize writes and reads, in memory and without a
 * queue file. One complete record, kFullRecord, serves as the reference: it is compared byte for
 * byte, patched at fixed offsets to make single fields wrong, and joined with itself to form small
 * trees. Write and Read wrap the two directions, and Read also checks that a refused record leaves
 * its node untouched. The offsets follow from the lengths of the strings in the reference record,
 * so changing one of those moves every field after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "links/tree/link_item.h"
#include "platform/kernel/archive.h"
#include "tests/links/support/link_test_support.h"

namespace tollaven {
namespace {

using testing::CSiteHolder;
using testing::CTestProject;

// Bytes from hex digits; blanks are ignored.
std::string Hex(std::string_view digits) {
    std::string bytes;
    // The first digit of a pair waits here, -1 meaning none: for "6a", 6 is kept, then 6 * 16 + 10
    // = 106 is stored. Blanks may fall anywhere, but a lone last digit is dropped.
    int high = -1;
    for (char c : digits) {
        if (c == ' ')
            continue;
        // Setting bit 0x20 turns an upper-case letter into its lower-case form, so 'F' and 'f'
        // both give 15.
        const int value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    return bytes;
}

// A record with every field set and no children, as the queue file holds it.
const std::string kFullRecord = Hex("01000000"                            // version
                                    "01000000 02000000 03000000 04000000" // levels, position
                                    "030e0000"                            // flags
                                    "01000000 02000000 05000000 6a000000 07000000 02000000") +
                                Hex("01") + "n" + Hex("0e") + "http://h/i.gif" + Hex("08") +
                                "/d/i.gif" + Hex("05") + "<img>" + Hex("05") + "i.gif" + Hex("01") +
                                "x" + Hex("09") + "http://h/" + Hex("02") + "#f" + Hex("00") +
                                Hex("02000000 01000000"          // size
                                    "05000000 00000000"          // bytes present
                                    "00000000 00000000 0000f83f" // date: valid, 1.5 days
                                    "00000000");                 // children
// Offsets of fields in kFullRecord.
constexpr size_t kFlagsAt = 20, kKindAt = 24, kStatusAt = 40, kSizeAt = 102, kChildCountAt = 130;

// Overwrites four bytes, lowest first, as the record stores its integers: 0xE01 becomes 01 0e 00
// 00. The record is taken by value, so the shared reference stays unchanged for the next case.
std::string Patched(std::string bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    return bytes;
}

class LinkItemRecord : public ::testing::Test {
protected:
    // A new empty node of the site item and project, as the document reader makes it.
    CLinkItem* NewNode() {
        auto* item = new CLinkItem(m_site.Get(), false);
        item->SetProject(&m_project);
        return item;
    }
    std::string Write(CLinkItem* item) {
        std::string bytes;
        CArchiveWriter writer(bytes);
        // The same method serves both directions: the archive that is not null decides whether the
        // node is written or read.
        item->Serialize(&writer, nullptr);
        return bytes;
    }
    // Reads `bytes` into a new node; null (with the exception's text in `error`) when refused,
    // after checking that the node was left as it was.
    CLinkItem* Read(const std::string& bytes, std::string* error = nullptr) {
        CLinkItem* item = NewNode();
        CArchiveReader reader(bytes);
        try {
            item->Serialize(nullptr, &reader);
        } catch (const CArchiveException& e) {
            if (error != nullptr)
                *error = e.what();
            // Refusal must come before the node takes over anything, so the fields are still those
            // of a new node. These checks run for every refused input in the tests below.
            EXPECT_EQ(item->GetChildCount(), 0) << "nothing half-built";
            EXPECT_EQ(item->GetStatus(), kLinkStatusUnknown);
            EXPECT_EQ(item->GetName(), "");
            item->Release();
            return nullptr;
        }
        // Bytes left over would mean that the reader and the layout disagree about a field's
        // length. The caller gets the node with its reference and must release it.
        EXPECT_TRUE(reader.IsAtEnd());
        return item;
    }

    // The records' local files lie in the job's folder, as a stored file of ours does.
    CSiteHolder m_site{kDownloadKindSite, "/d"};
    CTestProject m_project;
};

TEST_F(LinkItemRecord, EveryFieldIsWrittenAndReadBackByteForByte) {
    CLinkItem* item = NewNode();
    item->SetLevel(1, 2);
    item->SetSourcePosition(3, 4);
    // The stored flags are 0x0e03: these three, the checked mark, and the notify bit (2), which is
    // written although no call here turns it on.
    item->ChangeFlags(kLinkItemKeepExisting | kLinkItemFullDownload | kLinkItemInfoOnly, 0);
    item->SetChecked(true);
    item->SetLinkKind(kLinkKindAHref);
    item->SetCategory(kLinkCategoryOtherSite);
    item->SetType(kLinkTypeImage);
    // Fills two neighbouring fields of the record, the error 106 (6a) and the status 7; that is
    // why no SetStatus call appears here.
    item->SetBroken(106);
    item->SetName("n");
    item->SetUrl("http://h/i.gif");
    item->SetLocalPath("/d/i.gif");
    item->SetTagMarkup("<img>");
    item->SetUri("i.gif");
    item->SetNote("x");
    item->SetReferrer("http://h/");
    item->SetFragment("#f");
    // Needs both halves of the 64-bit field, stored low half first as 2 and 1; a size cut to 32
    // bits would come back as 2.
    item->SetSize(0x100000002, 0);
    item->SetSize(5, 1);
    item->SetDate(CDateTime(1.5));
    EXPECT_EQ(Write(item), kFullRecord);
    item->Release();

    CLinkItem* loaded = Read(kFullRecord);
    ASSERT_NE(loaded, nullptr);
    // Writing the loaded node again also covers the fields that have no check of their own below.
    // It can match only because Broken is a settled status, which loading leaves alone.
    EXPECT_EQ(Write(loaded), kFullRecord);
    EXPECT_EQ(loaded->GetError(), 106);
    EXPECT_EQ(loaded->GetLocalPath(), "/d/i.gif");
    EXPECT_EQ(loaded->GetSize(0), 0x100000002);
    EXPECT_EQ(loaded->GetDate().GetDays(), 1.5);
    // Neither the site item nor the project is in the record: both come from the node that Read
    // made and must survive the load.
    EXPECT_EQ(loaded->GetSiteItem(), m_site.Get());
    EXPECT_EQ(loaded->GetProject(), &m_project);
    loaded->Release();
}

// After a load nobody is still fetching or parsing the node, so those states and Unknown go back
// to Waiting to be taken up again, while a settled one such as Stopped is kept.
TEST_F(LinkItemRecord, LoadingResumesInterruptedWorkAndAlwaysNotifies) {
    struct {
        uint32_t stored, loaded;
    } const cases[] = {{kLinkStatusUnknown, kLinkStatusWaiting},
                       {kLinkStatusProcessing, kLinkStatusWaiting},
                       {kLinkStatusParsing, kLinkStatusWaiting},
                       {kLinkStatusStopped, kLinkStatusStopped}};
    for (const auto& c : cases) {
        std::string bytes = Patched(kFullRecord, kStatusAt, c.stored);
        bytes = Patched(bytes, kFlagsAt, 0xE01); // stored without the notify bit
        CLinkItem* item = Read(bytes);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetStatus(), static_cast<int32_t>(c.loaded)) << c.stored;
        // The patched flags lack the bit, so a load that merely took them over would fail here.
        EXPECT_TRUE(item->IsNotifyEnabled());
        item->Release();
    }
}

// Each case spoils one field and leaves the rest valid, so the refusal must come from that field's
// own check. 0xFFFFFFFF reads as -1 and catches a check of the upper limit alone. The size case
// patches the high half, giving 0x7FFFFFFF00000002: valid by itself, but two of them added
// together exceed 64 signed bits.
TEST_F(LinkItemRecord, OutOfRangeFieldsAreRefusedByName) {
    struct {
        size_t at;
        uint32_t value;
        const char* check;
    } const cases[] = {
        {0, 2, "version"},
        {kKindAt, 26, "link kind"},
        {kKindAt + 4, 5, "category"},
        {kKindAt + 8, 20, "type"},
        {kStatusAt, 15, "status"},
        {kStatusAt, 0xFFFFFFFF, "status"},
        {kStatusAt + 4, 7, "protocol"},
        {kChildCountAt, 0xFFFFFFFF, "child count"},
        // Sizes that would overflow the sums of the tree.
        {kSizeAt + 4, 0x7FFFFFFF, "sizes"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Read(Patched(kFullRecord, c.at, c.value), &error), nullptr) << c.check;
        EXPECT_NE(error.find(c.check), std::string::npos) << error;
    }
}

TEST_F(LinkItemRecord, ShortOrOverCountedInputBuildsNothing) {
    // A parent with one child, cut at every length.
    const std::string tree = Patched(kFullRecord, kChildCountAt, 1) + kFullRecord;
    // Each record has 134 bytes, so the cuts run from 0 to 267. At 134 the parent is complete and
    // its child missing entirely; beyond that the child is cut, and the parent must still stay
    // empty.
    for (size_t length = 0; length < tree.size(); ++length)
        EXPECT_EQ(Read(tree.substr(0, length)), nullptr) << length;
    // A count that the rest cannot hold is refused before anything is made for it.
    EXPECT_EQ(Read(Patched(kFullRecord, kChildCountAt, 0x7FFFFFFF)), nullptr);
    EXPECT_EQ(Read(Patched(kFullRecord, kChildCountAt, 2) + kFullRecord), nullptr);
}

TEST_F(LinkItemRecord, ALocalFolderStoresOnlyFoldersPagesAndLinkLists) {
    CLinkItem* folder = NewNode();
    folder->SetType(kLinkTypeLocalFolder);
    const int32_t childTypes[] = {kLinkTypeFile, kLinkTypeImage, kLinkTypeHtml, kLinkTypeText};
    for (int32_t type : childTypes) {
        CLinkItem* child = NewNode();
        child->SetType(type);
        // AddChildren takes an array of base pointers; this variable serves as an array of one.
        CBaseDataItem* base = child;
        folder->AddChildren(&base, 1);
        // The folder holds its own reference by now, so the test gives up the one from creation.
        child->Release();
    }
    const std::string bytes = Write(folder);
    CArchiveReader reader(bytes);
    // Steps over the fields before the child count: twelve 4-byte integers (48), nine strings,
    // then two 8-byte sizes and the 12-byte date (28). The count must be that of the children
    // written, 1 and not 4, or a reader would look for records that do not follow.
    reader.ReadBytes(48);
    for (int i = 0; i < 9; ++i)
        reader.ReadString();
    reader.ReadBytes(28);
    EXPECT_EQ(reader.ReadInt32(), 1) << "the child count";
    CLinkItem* loaded = Read(bytes);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetChildCount(), 1);
    auto* child = dynamic_cast<CLinkItem*>(loaded->GetChild(0, false));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetType(), kLinkTypeHtml);
    EXPECT_EQ(child->GetProject(), &m_project) << "children are made by the node's factory";
    EXPECT_EQ(child->GetSiteItem(), m_site.Get());
    loaded->Release();
    folder->Release();
}

TEST_F(LinkItemRecord, AVeryDeepChainIsWrittenAndReadWithoutRecursion) {
    // Deep enough that a writer, reader or release calling itself once per level would be likely
    // to run out of stack.
    constexpr int kDepth = 200000;
    std::vector<CLinkItem*> chain(kDepth);
    for (CLinkItem*& item : chain)
        item = NewNode();
    // Deepest first, so no attach walks up the chain.
    for (int i = kDepth - 1; i > 0; --i) {
        CBaseDataItem* child = chain[static_cast<size_t>(i)];
        chain[static_cast<size_t>(i - 1)]->AddChildren(&child, 1);
        // From here on only the parent keeps the child alive, so releasing the front node later
        // frees the whole chain.
        child->Release();
    }
    chain.back()->SetName("bottom");
    const std::string bytes = Write(chain.front());
    chain.front()->Release();

    // The new nodes were written as Unknown and load as Waiting, so the bytes differ; the lengths
    // compared at the end agree because a status takes four bytes whatever its value.
    CLinkItem* loaded = Read(bytes);
    ASSERT_NE(loaded, nullptr);
    // The top node is not its own descendant, hence 199999 for 200000 nodes.
    EXPECT_EQ(loaded->GetDescendantCount(), kDepth - 1);
    CLinkItem* item = loaded;
    while (item->GetChildCount() > 0)
        item = dynamic_cast<CLinkItem*>(item->GetChild(0, false));
    EXPECT_EQ(item->GetName(), "bottom");
    // Unknown nodes load as Waiting; otherwise the tree comes back as it was written.
    EXPECT_EQ(Write(loaded).size(), bytes.size());
    loaded->Release();
}

} // namespace
} // namespace tollaven
