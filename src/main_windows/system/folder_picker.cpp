#include "main_windows/system/deferred_libraries.h"
#include "main_windows/system/folder_picker.h"

#include <objbase.h>
#include <shobjidl.h>

#include "app/candidate_paths.h"
#include "main_windows/system/game_discovery.h"
#include "platform/wide.h"

namespace qm::shell {

namespace {

// Releases a COM object on every way out.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_ != nullptr) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T** out() { return &p_; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// The display-name text, freed with CoTaskMemFree on every way out.
class TaskText {
public:
    ~TaskText() { comTaskMemFree(p_); }
    PWSTR* out() { return &p_; }
    PWSTR get() const { return p_; }

private:
    PWSTR p_ = nullptr;
};

constexpr FILEOPENDIALOGOPTIONS kFolderOptions = FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;

}  // namespace

void setDialogInitialFolder(IFileOpenDialog* dialog, std::string_view folder) {
    const std::string clean = cleanCandidatePath(folder);
    if (dialog == nullptr || clean.empty() || !dirExists(clean)) return;
    ComRef<IShellItem> item;
    const std::wstring path = os::widen(clean);
    if (FAILED(createItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(item.out()))) ||
        !item) {
        return;
    }
    (void)dialog->SetDefaultFolder(item.get());
    (void)dialog->SetFolder(item.get());
}

Result<std::string> folderDialog(HWND owner, std::string_view start) {
    ComRef<IFileOpenDialog> dialog;
    const HRESULT created = comCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                             reinterpret_cast<void**>(dialog.out()));
    if (FAILED(created) || !dialog) {
        return errorf("IFileOpenDialog create failed: 0x%x", static_cast<unsigned long>(created));
    }
    (void)dialog->SetOptions(kFolderOptions);
    setDialogInitialFolder(dialog.get(), start);
    if (FAILED(dialog->Show(owner))) return Error::make("folder selection canceled");
    ComRef<IShellItem> item;
    if (FAILED(dialog->GetResult(item.out())) || !item) return Error::make("folder result failed");
    TaskText text;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, text.out())) || text.get() == nullptr) {
        return Error::make("folder path failed");
    }
    return os::narrow(std::wstring_view(text.get(), wcsnlen(text.get(), 32768)));
}

}  // namespace qm::shell
