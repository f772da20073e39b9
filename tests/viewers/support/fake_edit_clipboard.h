#pragma once
// A clipboard for the editor that holds its text in memory: tests and fuzz targets set what it
// offers and read what was put on it.

#include <optional>
#include <string>
#include <string_view>

#include "viewers/editor/edit_view_model.h"

namespace tollaven {

class CFakeEditClipboard : public IEditClipboard {
public:
    bool IsTextAvailable() override { return text.has_value(); }
    bool GetText(std::string& out) override {
        out = text.value_or("");
        return text.has_value();
    }
    bool SetText(std::string_view in) override {
        text = std::string(in);
        return true;
    }

    // Nothing offered when empty.
    std::optional<std::string> text;
};

} // namespace tollaven
