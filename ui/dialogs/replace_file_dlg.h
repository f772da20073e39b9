#pragma once
// "Confirm File replace": what to do with a local file that already exists when a download
// would write it. It shows both files (path, icon, size and time) and a free numbered name;
// each of its nine answers goes to the broker and ends the dialog with that answer's code.

#include <memory>
#include <string>

#include "platform/shell/system_image_list.h"
#include "ui/dialogs/question_dlg.h"

class QPushButton;

namespace Ui {
class ReplaceFileDialog;
}

namespace tollaven {

// The decisions, as the asking worker reads them.
enum EReplaceAnswer : int32_t {
    kAnswerReplace = 0,
    kAnswerSkip = 1,
    kAnswerReplaceAll = 2,
    kAnswerSkipAll = 3, // Cancel, Esc and the close box; the request is also marked cancelled
    kAnswerRenameTo = 4,
    kAnswerNumerate = 5,
    kAnswerNumerateAll = 6,
    kAnswerResume = 7,
    kAnswerResumeAll = 8,
};

class CReplaceFileDlg : public CQuestionDlg {
public:
    // Control ids; the answer buttons' ids are also the codes the dialog ends with.
    static constexpr int kQuestionText = 1154;
    static constexpr int kExistingPath = 1157;
    static constexpr int kIncomingPath = 1158;
    static constexpr int kExistingIcon = 1166;
    static constexpr int kIncomingIcon = 1167;
    static constexpr int kRenameButton = 1168;
    static constexpr int kNewNameEdit = 1169;
    static constexpr int kExistingLine = 1170;
    static constexpr int kIncomingLine = 1171;
    static constexpr int kReplaceButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr int kReplaceAllButton = 3;
    static constexpr int kSkipButton = 4;
    static constexpr int kNumerateButton = 5;
    static constexpr int kNumerateAllButton = 6;
    static constexpr int kResumeButton = 7;
    static constexpr int kResumeAllButton = 8;

    // The first numbered names tried for a free one: "name(1).ext" to "name(10000).ext".
    static constexpr int32_t kFirstFreeNumber = 1;
    static constexpr int32_t kLastFreeNumber = 10000;

    explicit CReplaceFileDlg(CRequestBroker& broker, QWidget* parent = nullptr);
    ~CReplaceFileDlg() override;

    // Cancel, Esc and the close box: skip this and every further file, request cancelled.
    void reject() override;

    // The description lines as shown ("Size: %s, Time modified: %s").
    const std::string& GetExistingLine() const { return m_existingLine; }
    const std::string& GetIncomingLine() const { return m_incomingLine; }

protected:
    void ShowRequest() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // "Re&name to:" only with a name typed; the resume buttons only when the worker can resume.
    void UpdateControls();
    // Stores the answer and ends the dialog with `endCode`.
    void AnswerWith(int32_t answer, int endCode);
    void RenameTo();
    void ConnectAnswers();

    std::unique_ptr<Ui::ReplaceFileDialog> m_ui;
    // Keeps the file-type image lists while the icons may be drawn.
    CSystemImageLists m_imageLists;
    std::string m_existingLine;
    std::string m_incomingLine;
    std::string m_proposedName;
};

} // namespace tollaven
