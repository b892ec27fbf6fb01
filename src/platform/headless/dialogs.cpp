#include <mutex>

#include "platform/headless/headless.h"

namespace {

std::mutex boxesLock;
std::vector<platform::headless::ShownMessageBox> boxes;

}  // namespace

namespace platform {

int MessageBox(Window*, const char* text, const char* caption, uint32_t flags) {
    std::lock_guard<std::mutex> hold(boxesLock);
    boxes.push_back({text ? text : "", caption ? caption : "", flags});
    return 1;  // IDOK
}

namespace headless {

const std::vector<ShownMessageBox>& MessageBoxes() { return boxes; }

void ClearMessageBoxes() {
    std::lock_guard<std::mutex> hold(boxesLock);
    boxes.clear();
}

}  // namespace headless
}  // namespace platform
