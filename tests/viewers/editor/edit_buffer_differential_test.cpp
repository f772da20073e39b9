#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fuzz/edit_buffer_script.h"

namespace tollaven {
namespace {

TEST(EditBufferDifferential, RandomEditScriptsAgreeWithAPlainString) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        std::string script(static_cast<size_t>(random() % 600), '\0');
        for (char& byte : script)
            byte = static_cast<char>(random());
        const std::string fault = edit_script::CEditScript(script).Run();
        ASSERT_EQ(fault, "") << "seed " << seed;
    }
}

TEST(EditBufferDifferential, ModelBreaksMatchTheDocumentedInsertion) {
    // The model's own rule, checked against the case the buffer's tests pin down.
    EXPECT_EQ(edit_script::WithTypedBreaks("a\nb\rc\r\nd\n"), "a\nb\r\nc\r\nd\r\n");
}

} // namespace
} // namespace tollaven
