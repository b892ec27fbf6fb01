// Dialogs, shell, command line and resources of the headless platform: boxes
// and dialogs are recorded and answered as the control functions say.
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/bmp_file.h"
#include "platform/headless/headless.h"
#include "platform/headless/records.h"

namespace {

struct DialogRecords {
    // The sound stream may show its error box from its own thread.
    std::mutex boxesLock;
    std::vector<platform::headless::ShownMessageBox> boxes;

    bool questionAnswer = false;
    std::optional<std::string> dialogAnswer;
    std::vector<platform::headless::ShownOpenFileDialog> dialogs;
    std::vector<platform::headless::OpenedAddress> addresses;

    std::vector<std::string> commandLine;
    std::vector<const char*> commandLineWords;

    bool failBitmapResources = false;
};
std::optional<DialogRecords>& records = *new std::optional<DialogRecords>;  // never destroyed: see records.h

DialogRecords& R() { return platform::headless::Live(records); }

}  // namespace

namespace platform {

int MessageBox(Window* owner, const char* text, const char* caption, uint32_t flags) {
    std::lock_guard<std::mutex> hold(R().boxesLock);
    R().boxes.push_back({text ? text : "", caption ? caption : "", flags, owner != nullptr});
    headless::Journalize(std::string("MessageBox ") + (text ? text : ""));
    return 1;  // IDOK
}

bool QuestionBox(Window* owner, const char* text, const char* caption, uint32_t flags, const char*, const char*) {
    std::lock_guard<std::mutex> hold(R().boxesLock);
    R().boxes.push_back({text ? text : "", caption ? caption : "", flags, owner != nullptr, true});
    headless::Journalize(std::string("QuestionBox ") + (text ? text : ""));
    return R().questionAnswer;
}

bool OpenFileDialog(const OpenFileRequest& request, char* path, size_t size) {
    headless::ShownOpenFileDialog shown{request.owner != nullptr, {}, request.selectedFilter,
                                        request.defaultExtension ? request.defaultExtension : "",
                                        request.explorerStyle, request.keepDirectory};
    for (int i = 0; i < request.filterCount; ++i)
        shown.filters.emplace_back(request.filters[i].description, request.filters[i].patterns);
    R().dialogs.push_back(std::move(shown));
    headless::Journalize("OpenFileDialog");
    // A path that does not fit is refused, as the real dialog refuses it.
    if (!R().dialogAnswer || size == 0 || R().dialogAnswer->size() >= size)
        return false;
    std::memcpy(path, R().dialogAnswer->c_str(), R().dialogAnswer->size() + 1);
    return true;
}

HResult OpenWebAddress(Window*, const char* address, const char* directory) {
    R().addresses.push_back({address ? address : "", directory ? directory : ""});
    return S_OK;
}

bool CurrentDirectory(char* path, size_t size) { return getcwd(path, size) != nullptr; }

const std::vector<const char*>& CommandLineWords() { return R().commandLineWords; }

HResult LoadBitmapResource(int id, BitmapImage& image) {
    headless::Journalize("LoadBitmapResource " + std::to_string(id));
    if (R().failBitmapResources)
        return E_FAIL;
    const ResourceData data = FindResource(id);
    return DecodeBmp8(data.bytes, data.size, image);
}

namespace headless {

const std::vector<ShownMessageBox>& MessageBoxes() { return R().boxes; }

void AnswerQuestionBoxes(bool yes) { R().questionAnswer = yes; }

void ClearMessageBoxes() {
    std::lock_guard<std::mutex> hold(R().boxesLock);
    R().boxes.clear();
}

void AnswerOpenFileDialog(std::optional<std::string> path) { R().dialogAnswer = std::move(path); }
const std::vector<ShownOpenFileDialog>& OpenFileDialogs() { return R().dialogs; }
const std::vector<OpenedAddress>& OpenedAddresses() { return R().addresses; }

void SetCommandLine(const std::vector<std::string>& words) {
    R().commandLine = words;
    R().commandLineWords.clear();
    for (const std::string& w : R().commandLine)
        R().commandLineWords.push_back(w.c_str());
}

void FailBitmapResources(bool fail) { R().failBitmapResources = fail; }

void StartDialogs() { records.emplace(); }
void EndDialogs() { records.reset(); }

}  // namespace headless
}  // namespace platform
