#pragma once
// "Download File", "Download Page" and "Download Site": the options of a new download, filled
// by the caller, shown, checked and handed back on "&Start". For a file or a page the target
// file name follows the typed address until the user edits the target; the target's folder
// must exist or be created before the dialog ends.

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tollaven {

// What the dialog edits; the caller fills it before the run and reads it after OK.
struct SDownloadOptions {
    std::string localPath;
    std::string address;
    int32_t recursion = 1;
    std::string referrer;
    bool includeHost = false;
    bool preservePath = false;
    // Set on OK: whether a referrer was given.
    bool referrerEnabled = false;
};

class CDownloadDlg : public QDialog {
public:
    // Control ids.
    static constexpr int kStartButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr int kAddressCombo = 1005;
    static constexpr int kLocalPathEdit = 1008;
    static constexpr int kBrowseButton = 1009;
    static constexpr int kReferrerEdit = 1010;
    static constexpr int kRecursionEdit = 1011;
    static constexpr int kPreservePathCheck = 1013;
    static constexpr int kIncludeHostCheck = 1015;
    static constexpr int kTargetLabel = 1022;

    static constexpr int32_t kMinRecursion = 1;
    static constexpr int32_t kMaxRecursion = 1000;

    // `kind`: 4 a file, 5 a page, 6 a site (EDownloadKind).
    explicit CDownloadDlg(int32_t kind, QWidget* parent = nullptr);
    ~CDownloadDlg() override;

    int32_t GetKind() const { return m_kind; }
    const SDownloadOptions& GetOptions() const { return m_options; }
    void SetOptions(const SDownloadOptions& options) { m_options = options; }

    // Shows the options and runs the dialog through the modal runner; its end code.
    int DoModal();

    // "&Start": ends the dialog only with a target whose folder exists or was just created.
    void accept() override;

private:
    // The start: fields, title and label by kind, the focus, the address list from the
    // history; then the live target name may run.
    void InitDialog();
    void ShowFields();
    void ReadFields();
    void SetInitialFocus();
    void FollowAddress();
    void NoteTargetEdited();
    void Browse();
    // Asks to create a missing target folder; false when the dialog must stay open.
    bool EnsureTargetFolder();
    bool IsFileKind() const;

    const int32_t m_kind;
    SDownloadOptions m_options;
    bool m_ready = false;
    // Above 0 while the dialog itself writes the target (a live name), or for good (10) once
    // the user edited it: the live name then stops.
    int m_targetEdited = 0;

    QLabel* m_targetLabel = nullptr;
    QLineEdit* m_localPath = nullptr;
    QComboBox* m_address = nullptr;
    QSpinBox* m_recursion = nullptr;
    QLineEdit* m_referrer = nullptr;
    QCheckBox* m_includeHost = nullptr;
    QCheckBox* m_preservePath = nullptr;
};

} // namespace tollaven
