/*
 * Checks the holder of a dynamically loaded library, with zlib as the library that must be present
 * on the test machine. Load, lookup and release are tried in turn, and the tests separate two ways
 * of ending up empty: a failed load also wipes the name and path, while a plain release keeps the
 * name.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/codec/dynamic_library.h"

namespace tollaven {
namespace {

constexpr const char* kPresentLibrary = "libz.so.1";
constexpr const char* kMissingLibrary = "libdoesnotexist.so.0";

TEST(DynamicLibrary, LoadsAndFindsFunctions) {
    CDynamicLibrary library;
    ASSERT_EQ(library.Load(kPresentLibrary), 1);
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.GetName(), kPresentLibrary);
    EXPECT_NE(library.GetPath().find("libz.so.1"), std::string::npos) << library.GetPath();
    // The library was asked for by bare name, so the absolute path must come from where the loader
    // found it.
    EXPECT_EQ(library.GetPath().front(), '/');
    auto version = library.GetFunction<const char* (*)()>("zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_GT(std::strlen(version()), 0u);
    EXPECT_EQ(library.GetProc("no_such_function_here"), nullptr);
    EXPECT_EQ(library.GetProc(""), nullptr);
    EXPECT_EQ(library.GetProc(nullptr), nullptr);
}

TEST(DynamicLibrary, FailedOrEmptyLoadLeavesTheHolderEmpty) {
    // Each round loads a real library first, so that the failing load has something to discard.
    for (const char* second : {kMissingLibrary, "", static_cast<const char*>(nullptr)}) {
        CDynamicLibrary library;
        ASSERT_EQ(library.Load(kPresentLibrary), 1);
        EXPECT_EQ(library.Load(second), 0);
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.GetName(), "");
        EXPECT_EQ(library.GetPath(), "");
        EXPECT_EQ(library.GetProc("zlibVersion"), nullptr);
    }
}

TEST(DynamicLibrary, FreeKeepsTheTexts) {
    CDynamicLibrary library;
    ASSERT_EQ(library.Load(kPresentLibrary), 1);
    library.Free();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetName(), kPresentLibrary);
    EXPECT_EQ(library.GetProc("zlibVersion"), nullptr);
    library.Free(); // twice is harmless
}

} // namespace
} // namespace tollaven
