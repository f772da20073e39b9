#pragma once
// The receiver of a list of strings: text splitters, folder listings, the tag tree and the
// settings store hand their pieces to it one by one.

#include <string>
#include <string_view>

namespace tollaven {

class IStringSink {
public:
    virtual ~IStringSink() = default;
    virtual void Clear() = 0;
    // Takes one piece; false asks the producer to stop.
    virtual bool Add(std::string_view text) = 0;
    // The next stored piece; false when there are no more (`text` is then empty).
    virtual bool GetNext(std::string& text) = 0;
    virtual int GetCount() = 0;
};

} // namespace tollaven
