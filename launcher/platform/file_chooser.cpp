#include "platform/file_chooser.h"

#include <mutex>
#include <utility>

namespace launcher::platform {
namespace {

std::mutex g_lock;
std::optional<ChooserRequest> g_pending;

void Post(ChooserRequest request) {
  std::optional<ChooserRequest> replaced;
  {
    std::lock_guard lock(g_lock);
    replaced = std::exchange(g_pending, std::move(request));
  }
  // The older request's owner hears that nothing was chosen (outside the lock: it may post again).
  if (replaced && replaced->answer) replaced->answer(std::nullopt);
}

}  // namespace

void ShowOpenFileDialog(const std::string& filterName, const std::string& pattern,
                        std::function<void(std::optional<std::string>)> answer) {
  Post(ChooserRequest{false, filterName, pattern, std::move(answer)});
}

void ShowOpenFolderDialog(std::function<void(std::optional<std::string>)> answer) {
  Post(ChooserRequest{true, {}, {}, std::move(answer)});
}

std::optional<ChooserRequest> TakeChooserRequest() {
  std::lock_guard lock(g_lock);
  return std::exchange(g_pending, std::nullopt);
}

}  // namespace launcher::platform
