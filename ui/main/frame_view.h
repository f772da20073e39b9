#pragma once
// What the main window asks of its view, and the one place that makes the view. The frame
// knows nothing else of the view's panes and commands: the view is a widget that is also a
// command target (item commands reach it through the frame's route), it takes new walks, says
// whether an address is already one, and names the three panes that Tab moves between.

#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

namespace tollaven {

class CCommandTarget;
class CDownloaderDoc;
class CSiteItem;

enum class EViewPaneRole : uint8_t { kLinkTree, kLinkList, kQueue };

class IFrameView {
public:
    virtual ~IFrameView() = default;
    // The view's widget, owned by this object (deleting it deletes the widget).
    virtual QWidget* GetWidget() const = 0;
    // The view's handlers, on the frame's command route.
    virtual CCommandTarget* GetCommandTarget() const = 0;
    // After the document was made or opened: panes made, the project bound.
    virtual void OnInitialUpdate() = 0;
    // Before the frame goes: the queue and the view's layout saved.
    virtual void OnDestroy() = 0;
    // A new walk; 1 when the project took it.
    virtual int AddStartItem(CSiteItem* site) = 0;
    virtual bool IsNewStartUrl(std::string_view address) const = 0;
    // The pane's widget; null when the view has none.
    virtual QWidget* GetPane(EViewPaneRole role) const = 0;
};

// Makes the view of the document inside the frame's widget.
using FrameViewFactory =
    std::function<std::unique_ptr<IFrameView>(CDownloaderDoc& document, QWidget* parent)>;

} // namespace tollaven
