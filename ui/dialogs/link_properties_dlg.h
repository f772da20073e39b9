#pragma once
// "Properties": the facts of one link node (name, address, referrer, local path, and its state,
// tag, type and sizes), read-only. The caller fills it and runs it; nothing is written back.

#include <QDialog>
#include <cstdint>
#include <string>

namespace tollaven {

class CLinkItem;

struct SLinkProperties {
    std::string localPath;
    std::string address;
    std::string referrer;
    std::string information;
    std::string name;
};

// "State: ...\nTag: ...\nType: ...\nRemote size: ...\nLocal size: ..." of the texts given.
std::string FormatLinkInformation(std::string_view status, std::string_view tag,
                                  std::string_view type, std::string_view remoteSize,
                                  std::string_view localSize);
// The properties of a node as the views show them: its display name with the occurrence of a
// duplicate, its address, referrer and local path, and the information above.
SLinkProperties GetLinkProperties(const CLinkItem& item);

class CLinkPropertiesDlg : public QDialog {
public:
    // Control ids.
    static constexpr int kAddressEdit = 1007;
    static constexpr int kLocalPathEdit = 1008;
    static constexpr int kReferrerEdit = 1010;
    static constexpr int kNameEdit = 1011;
    static constexpr int kInformationEdit = 1024;

    explicit CLinkPropertiesDlg(QWidget* parent = nullptr);
    ~CLinkPropertiesDlg() override;

    const SLinkProperties& GetProperties() const { return m_properties; }
    void SetProperties(const SLinkProperties& properties) { m_properties = properties; }

    // Shows the properties and runs the dialog through the modal runner; its end code.
    int DoModal();

private:
    void ShowFields();

    SLinkProperties m_properties;
};

} // namespace tollaven
