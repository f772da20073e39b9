/*
 * Checks WriteFileAtomically against real files: content given whole or in pieces, the exact mode,
 * the error code, and the absence of leftovers. Each test works in a temporary folder of its own,
 * so counting the folder's entries afterwards is enough to find a temporary file that stayed
 * behind.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/atomic_file.h"

namespace tollaven {
namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    AtomicFileTest() {
        std::string pattern = "/tmp/tollaven_atomic_XXXXXX";
        // mkdtemp replaces the X's inside the string itself, so the pattern is copied only after
        // the call succeeded.
        if (::mkdtemp(pattern.data()) != nullptr)
            m_folder = pattern;
    }
    ~AtomicFileTest() override {
        std::error_code error;
        // The overload with an error code does not throw on a file system error, which would end
        // the program inside a destructor.
        std::filesystem::remove_all(m_folder, error);
    }

    // A missing file reads as "" just like an empty one; where that matters, CountEntries tells
    // them apart.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Counts the top level only, hidden names included; a subfolder is one entry whatever it
    // holds.
    int CountEntries() const {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder))
            ++count;
        return count;
    }

    std::string m_folder;
};

// Content in pieces is the pieces one after another, empty ones included.
TEST_F(AtomicFileTest, PiecesAreWrittenOneAfterAnother) {
    const std::string path = m_folder + "/pieces.bin";
    // The text starts with a NUL, so its length has to be given.
    const std::string tail("\0tail", 5);
    const std::vector<std::string> pieces = {"", "head", "", std::string(100000, 'x'), tail};
    ASSERT_TRUE(WriteFileAtomically(path, pieces, 0600));
    EXPECT_TRUE(Read(path) == "head" + std::string(100000, 'x') + tail);
    // No pieces at all still replace the 100000-character content with an empty file.
    ASSERT_TRUE(WriteFileAtomically(path, std::vector<std::string>{}, 0600));
    EXPECT_EQ(Read(path), "");
    int error = 0;
    EXPECT_FALSE(WriteFileAtomically(m_folder + "/missing/data.txt", pieces, 0600, &error));
    EXPECT_EQ(error, ENOENT);
    // Only pieces.bin remains: the second write replaced it, and the failed one added nothing.
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(AtomicFileTest, ReplacesTheFileWithExactlyTheGivenMode) {
    const std::string path = m_folder + "/data.txt";
    ASSERT_TRUE(WriteFileAtomically(path, "first", 0644));
    // Under this mask a file created with 0640 would end up as 0600, so the check below holds only
    // if the mode is applied regardless of the mask. The earlier 0644 must not carry over either.
    const mode_t oldMask = ::umask(0077);
    ASSERT_TRUE(WriteFileAtomically(path, std::string("second\0line", 11), 0640));
    ::umask(oldMask);
    EXPECT_EQ(Read(path), std::string("second\0line", 11));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also carries the file type, so only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(CountEntries(), 1); // no temporary file left
}

TEST_F(AtomicFileTest, FailureLeavesNothingBehind) {
    int error = 0;
    EXPECT_FALSE(WriteFileAtomically(m_folder + "/missing/data.txt", "x", 0600, &error));
    EXPECT_EQ(error, ENOENT);
    // The target is a folder: the rename fails and the temporary file goes again.
    std::filesystem::create_directory(m_folder + "/taken");
    // A file inside makes the folder non-empty and shows afterwards that its content was not
    // touched.
    std::ofstream(m_folder + "/taken/inside") << "kept";
    EXPECT_FALSE(WriteFileAtomically(m_folder + "/taken", "x", 0600, &error));
    EXPECT_NE(error, 0);
    EXPECT_EQ(Read(m_folder + "/taken/inside"), "kept");
    // The one entry is the folder "taken".
    EXPECT_EQ(CountEntries(), 1);
    // A path ending in a slash names no file to write, so it has to be refused too.
    EXPECT_FALSE(WriteFileAtomically(m_folder + "/", "x", 0600, &error));
}

} // namespace
} // namespace tollaven
