// Top-level windows that another process finds by caption. A window is
// published as a record in the user's runtime folder (owner-only); another
// process finds it by its exact caption, asks whether it is visible, and
// asks its owner to show, hide or close it. The owner carries the requests
// out on its own thread, from a timer on the published window, as if the
// user had done them (a close is a WM_CLOSE).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "user/winuser.h"

namespace pxl::user {

// The per-user runtime folder: $PXL_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/pxldriver, else /tmp/pxldriver-<uid>. Created mode 0700;
// "" when it exists but belongs to someone else or others may enter it.
std::string RuntimeDir();
// The same folder when it is there already (and owner-only), else "";
// nothing is created.
std::string ExistingRuntimeDir();

// How often an owner looks for requests, in milliseconds.
inline constexpr UINT kPublishedPollMs = 10;

// Publishes a top-level window of this process under its caption; the
// record follows its visibility and goes when the window is destroyed.
bool PublishWindow(HWND hwnd);
void UnpublishWindow(HWND hwnd);

// A window of another process (or this one), found by its exact caption.
struct RemoteWindow {
  std::string record;  // the record's file name
};
std::optional<RemoteWindow> FindPublishedWindow(std::u16string_view caption);
// Whether the window still exists, and whether it is visible.
bool IsRemoteWindow(const RemoteWindow& w);
bool IsRemoteWindowVisible(const RemoteWindow& w);
// Ask the owner to ShowWindow(command) / bring it to the front / close it.
bool ShowRemoteWindow(const RemoteWindow& w, int command);
bool BringRemoteWindowToTop(const RemoteWindow& w);
bool CloseRemoteWindow(const RemoteWindow& w);

}  // namespace pxl::user
