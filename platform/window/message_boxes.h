#pragma once
// Message boxes behind an interface, so that tests answer them. Types and answers keep the
// numbers callers pass and compare.

#include <cstdint>
#include <string>

class QWidget;

namespace tollaven {

// Buttons (low 4 bits) and icon (next 4 bits) of a box.
inline constexpr uint32_t kMessageBoxOk = 0x0;
inline constexpr uint32_t kMessageBoxOkCancel = 0x1;
inline constexpr uint32_t kMessageBoxYesNoCancel = 0x3;
inline constexpr uint32_t kMessageBoxYesNo = 0x4;
inline constexpr uint32_t kMessageBoxIconError = 0x10;
inline constexpr uint32_t kMessageBoxIconQuestion = 0x20;
inline constexpr uint32_t kMessageBoxIconWarning = 0x30;
inline constexpr uint32_t kMessageBoxIconInformation = 0x40;

// Answers.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // The button chosen; closing the box counts as Cancel (No where there is no Cancel, OK
    // for a box with OK alone).
    virtual int Show(QWidget* owner, const std::string& text, const std::string& caption,
                     uint32_t type) = 0;
};

// Shows QMessageBox through the modal runner.
class CQtMessageBoxes : public IMessageBoxes {
public:
    int Show(QWidget* owner, const std::string& text, const std::string& caption,
             uint32_t type) override;
};

// The installed boxes (the Qt ones unless a test installed others).
IMessageBoxes& MessageBoxes();
// Null puts the Qt ones back; returns the one installed before (null for the Qt ones).
IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes);

} // namespace tollaven
