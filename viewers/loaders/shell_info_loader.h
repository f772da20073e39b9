#pragma once
// The loader that looks up the file-type icon of each requested item: by its shell item id
// list when it has one, else by its link type and path; when that finds none, by its link type
// and name alone, as for a path not there yet. Asking the desktop may read a file's content,
// which is why it runs on the loader's thread.

#include "viewers/loaders/background_loader.h"

namespace tollaven {

class CShellInfoLoader : public CBackgroundLoader {
public:
    CShellInfoLoader() = default;

protected:
    ~CShellInfoLoader() override;

    // A request whose icon index is already 1 or more is left as it is.
    void Work(const std::vector<CLoadRequestRef>& batch) override;
};

} // namespace tollaven
