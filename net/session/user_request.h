#pragma once
// The records of a question that a worker thread puts to the user through the request broker:
// a user name and password for a server, or what to do with a local file that already exists.
// The broker and the answering dialogs exchange them by copy, so a worker and a dialog never
// share a record.

#include <cstdint>
#include <string>

namespace tollaven {

enum EUserRequestKind : int32_t {
    kRequestCredentials = 0,
    kRequestReplaceFile = 3,
};

// One file of a replace question.
struct CRequestDetail {
    CRequestDetail() = default;
    CRequestDetail(std::string path, int32_t value, int64_t size, std::string modifiedTime,
                   int32_t linkKind);

    std::string m_path;
    // Free for the asking worker to describe the file; the dialogs do not read them.
    std::string m_extraText1;
    std::string m_extraText2;
    std::string m_extraText3;
    std::string m_modifiedTime;
    int32_t m_value = 0;
    int64_t m_size = -1; // -1 when not known
    int32_t m_reserved = 0;
    int32_t m_linkKind = 0;   // an ELinkType, for the file's icon
    int32_t m_iconIndex = -1; // -1 until looked up
};

struct CUserRequest {
    int32_t m_kind = kRequestCredentials; // an EUserRequestKind
    uint32_t m_number = 0;                // given by the broker, from 500
    bool m_cancelled = false;
    // Set by the owner in the copy it answers with, so the request is not handed out again
    // while its worker has yet to collect the answer.
    bool m_taken = false;
    std::string m_userName;
    std::string m_password;
    std::string m_prompt;
    // Replace questions: above 0 when the worker can resume the existing file.
    int32_t m_resumeAllowed = 1;
    // Replace questions: the decision (0 replace, 1 skip, 2 replace all, 3 cancel, 4 rename to
    // the existing file's new path, 5 numerate, 6 numerate all, 7 resume, 8 resume all).
    int32_t m_answer = 1;
    CRequestDetail m_newFile;
    CRequestDetail m_existingFile;
};

} // namespace tollaven
