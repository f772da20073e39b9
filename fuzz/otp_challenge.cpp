// The reply to USER as a server of any kind may write it, with a pass phrase in front (up to the
// first zero byte): the answer is the pass phrase itself when no challenge word is there, six
// dictionary words when one is, and nothing (result 0) when its count or seed cannot be read.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "net/ftp/ftp_otp.h"

using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view password = NextField(input);
    int32_t type = tollaven::kLoginOtpAuto;
    std::string answer = "untouched";
    const int result = tollaven::AnswerOtpChallenge(password, answer, input, type);
    Require(result == 0 || result == 1);
    Require(type >= tollaven::kLoginOtpAuto && type <= tollaven::kLoginOtpMd5);
    if (type == tollaven::kLoginOtpAuto) {
        Require(result == 1 && answer == password);
    } else if (result == 1) {
        int blanks = 0;
        for (char c : answer)
            blanks += c == ' ';
        Require(blanks == 5);
    }
    return 0;
}
