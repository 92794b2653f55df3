#include "bridge/program_picker.h"

#include <shobjidl.h>

#include "common/unique_handle.h"
#include "diagnostics/log.h"

namespace {

constexpr wchar_t kDefaultFileTypeName[] = L"Programs";
constexpr wchar_t kProgramPattern[] = L"*.exe";

}  // namespace

std::wstring PickProgram(HWND owner,
                         const std::wstring& title,
                         const std::wstring& label,
                         ModalLoops& modal_loops) {
  ComPtr<IFileOpenDialog> dialog;
  if (const HRESULT created =
          ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IFileOpenDialog, dialog.put_void());
      FAILED(created)) {
    LogComFailure("CoCreateInstance(FileOpenDialog)", created);
    return {};
  }
  // A dialog without our file type or title is still usable: the results of
  // these setters do not decide anything.
  const COMDLG_FILTERSPEC file_type{label.empty() ? kDefaultFileTypeName : label.c_str(),
                                    kProgramPattern};
  (void)dialog->SetFileTypes(1, &file_type);
  if (!title.empty()) {
    (void)dialog->SetTitle(title.c_str());
  }
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(dialog->GetOptions(&options))) {
    (void)dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST);
  }

  HRESULT shown = E_FAIL;
  {
    // Ended early, the dialog answers as if the user had cancelled it.
    const ModalLoops::Scope loop =
        modal_loops.Enter([&dialog] { (void)dialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED)); });
    shown = dialog->Show(owner);
  }
  if (FAILED(shown)) {
    // Cancelling, by the user or by an ended loop, is no failure.
    if (shown != HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
      LogComFailure("IFileOpenDialog::Show", shown);
    }
    return {};
  }
  ComPtr<IShellItem> item;
  if (const HRESULT got = dialog->GetResult(item.put()); FAILED(got)) {
    LogComFailure("IFileOpenDialog::GetResult", got);
    return {};
  }
  UniqueCoTaskMemPtr<PWSTR> path;
  if (const HRESULT named = item->GetDisplayName(SIGDN_FILESYSPATH, path.put()); FAILED(named)) {
    LogComFailure("IShellItem::GetDisplayName", named);
    return {};
  }
  if (!path) {
    return {};
  }
  return std::wstring(path.get());
}
