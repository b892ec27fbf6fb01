// Dialogs, shell, command line and resources of the headless platform: boxes
// and dialogs are recorded and answered as the control functions say.
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/bmp_file.h"
#include "platform/headless/headless.h"

namespace {

// The sound stream may show its error box from its own thread.
std::mutex boxesLock;
// Message and question boxes share this list in the order shown; the question flag tells them
// apart.
std::vector<platform::headless::ShownMessageBox> boxes;

bool questionAnswer;
// Empty means cancelled. An answer is not used up by a dialog: it serves later ones until it is
// replaced or reset.
std::optional<std::string> dialogAnswer;
std::vector<platform::headless::ShownOpenFileDialog> dialogs;
std::vector<platform::headless::OpenedAddress> addresses;

std::vector<std::string> commandLine;
// Points into the strings of commandLine, so the two must be changed together, as SetCommandLine
// does.
std::vector<const char*> commandLineWords;

bool failBitmapResources;

}  // namespace

namespace platform {

int MessageBox(Window* owner, const char* text, const char* caption, uint32_t flags) {
    std::lock_guard<std::mutex> hold(boxesLock);
    // A null text or caption is recorded as an empty string, since std::string cannot be built
    // from a null pointer.
    boxes.push_back({text ? text : "", caption ? caption : "", flags, owner != nullptr});
    headless::Journalize(std::string("MessageBox ") + (text ? text : ""));
    return 1;  // IDOK
}

bool QuestionBox(Window* owner, const char* text, const char* caption, uint32_t flags, const char*, const char*) {
    std::lock_guard<std::mutex> hold(boxesLock);
    boxes.push_back({text ? text : "", caption ? caption : "", flags, owner != nullptr, true});
    headless::Journalize(std::string("QuestionBox ") + (text ? text : ""));
    return questionAnswer;
}

bool OpenFileDialog(const OpenFileRequest& request, char* path, size_t size) {
    // The request is copied and recorded before the answer is chosen, so cancelled and refused
    // dialogs appear in the list too.
    headless::ShownOpenFileDialog shown{request.owner != nullptr, {}, request.selectedFilter,
                                        request.defaultExtension ? request.defaultExtension : "",
                                        request.explorerStyle};
    for (int i = 0; i < request.filterCount; ++i)
        shown.filters.emplace_back(request.filters[i].description, request.filters[i].patterns);
    dialogs.push_back(std::move(shown));
    headless::Journalize("OpenFileDialog");
    // A path that does not fit is refused, as the real dialog refuses it.
    if (!dialogAnswer || size == 0 || dialogAnswer->size() >= size)
        return false;
    // The extra byte is the terminator. A 3-character path needs a size of at least 4; on refusal
    // the caller's buffer is left untouched.
    std::memcpy(path, dialogAnswer->c_str(), dialogAnswer->size() + 1);
    return true;
}

HResult OpenWebAddress(Window*, const char* address, const char* directory) {
    addresses.push_back({address ? address : "", directory ? directory : ""});
    return S_OK;
}

// getcwd returns null when the path and its terminator do not fit in size bytes, which becomes
// false here.
bool CurrentDirectory(char* path, size_t size) { return getcwd(path, size) != nullptr; }

const std::vector<const char*>& CommandLineWords() { return commandLineWords; }

HResult LoadBitmapResource(int id, BitmapImage& image) {
    headless::Journalize("LoadBitmapResource " + std::to_string(id));
    // Tested after the journal entry, so a forced failure still shows which resource was asked
    // for.
    if (failBitmapResources)
        return E_FAIL;
    const ResourceData data = FindResource(id);
    return DecodeBmp8(data.bytes, data.size, image);
}

namespace headless {

const std::vector<ShownMessageBox>& MessageBoxes() { return boxes; }

void AnswerQuestionBoxes(bool yes) { questionAnswer = yes; }

void ClearMessageBoxes() {
    std::lock_guard<std::mutex> hold(boxesLock);
    boxes.clear();
}

void AnswerOpenFileDialog(std::optional<std::string> path) { dialogAnswer = std::move(path); }
const std::vector<ShownOpenFileDialog>& OpenFileDialogs() { return dialogs; }
const std::vector<OpenedAddress>& OpenedAddresses() { return addresses; }

void SetCommandLine(const std::vector<std::string>& words) {
    // The words are copied first and the pointers taken from the copy: they must outlive the
    // caller's vector. Pointers handed out for the previous command line become invalid here.
    commandLine = words;
    commandLineWords.clear();
    for (const std::string& w : commandLine)
        commandLineWords.push_back(w.c_str());
}

void FailBitmapResources(bool fail) { failBitmapResources = fail; }

void ResetDialogs() {
    // ClearMessageBoxes takes boxesLock itself. The mutex is not recursive, so this function must
    // not hold it when calling.
    ClearMessageBoxes();
    questionAnswer = false;
    dialogAnswer.reset();
    dialogs.clear();
    addresses.clear();
    SetCommandLine({});
    failBitmapResources = false;
}

}  // namespace headless
}  // namespace platform
