// "pickProgram" with the system's real file-open dialog, driven from a thread
// timer that fires inside the dialog's modal loop.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shobjidl.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/program_picker.h"
#include "bridge_test_support.h"
#include "common/modal_loops.h"
#include "common/utf.h"
#include "encodable_literals.h"
#include "inside_loop.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::Reply;
// Literal tables: the wrapper's own conversions are explicit.
using EncodableList = test_support::List;
using EncodableMap = test_support::Map;
using flutter::EncodableValue;

constexpr int kFileTypeComboId = 1136;
constexpr int kFileNameEditId = 1152;        // Wine: a plain edit box
constexpr int kFileNameComboBoxExId = 1148;  // Windows: the edit sits inside
// 50 ms ticks and a limit of 200 ticks, so a stuck dialog is cancelled after about 10 seconds.
constexpr UINT kTickMilliseconds = 50;
constexpr int kGiveUpTicks = 200;

std::wstring WindowText(HWND window) {
  // One extra character for the terminator GetWindowTextW writes. The resize then keeps only the
  // characters it copied.
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  // GetClassNameW returns the length without the terminator, or 0 on failure, which gives an empty
  // name.
  return std::wstring(name, static_cast<size_t>(::GetClassNameW(window, name, 64)));
}

// Collects the visible top-level windows of this thread that have the standard dialog class. The
// lambda captures nothing, so it converts to the callback pointer EnumThreadWindows takes.
std::vector<HWND> ThreadDialogs() {
  std::vector<HWND> dialogs;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        if (ClassOf(window) == L"#32770" && ::IsWindowVisible(window)) {
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&dialogs));
  return dialogs;
}

// Tries the edit box directly under its id first. Otherwise it takes the first Edit inside the
// ComboBoxEx, and gives null if neither exists.
HWND FindFileNameEdit(HWND dialog) {
  HWND edit = ::GetDlgItem(dialog, kFileNameEditId);
  if (edit != nullptr && ClassOf(edit) == L"Edit") {
    return edit;
  }
  HWND found = nullptr;
  if (HWND combo = ::GetDlgItem(dialog, kFileNameComboBoxExId)) {
    ::EnumChildWindows(
        combo,
        [](HWND child, LPARAM result) -> BOOL {
          if (ClassOf(child) != L"Edit") {
            return TRUE;
          }
          *reinterpret_cast<HWND*>(result) = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
  }
  return found;
}

std::vector<std::wstring> ComboEntries(HWND combo) {
  std::vector<std::wstring> entries;
  // Each entry's buffer is sized from CB_GETLBTEXTLEN plus one for the terminator, then trimmed to
  // the length CB_GETLBTEXT reports.
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring entry(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1,
                       L'\0');
    entry.resize(static_cast<size_t>(
        ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()))));
    entries.push_back(entry);
  }
  return entries;
}

// Returns the first descendant of class_name in EnumChildWindows order, or null. The lambda stops
// the walk by returning FALSE.
HWND FindDescendant(HWND parent, const wchar_t* class_name) {
  struct Search {
    const wchar_t* class_name;
    HWND found;
  } search{class_name, nullptr};
  ::EnumChildWindows(
      parent,
      [](HWND child, LPARAM state) -> BOOL {
        auto* search = reinterpret_cast<Search*>(state);
        if (ClassOf(child) != search->class_name) {
          return TRUE;
        }
        search->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Names in the dialog's file list (the list lives in our process, so its
// text can be read directly).
std::vector<std::wstring> ListedNames(HWND dialog) {
  std::vector<std::wstring> names;
  HWND list = FindDescendant(dialog, L"SysListView32");
  if (list == nullptr) {
    return names;
  }
  const LRESULT count = ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // Each name is read into a MAX_PATH buffer. LVM_GETITEMTEXTW returns the number of characters
    // copied, which sets the string's length.
    wchar_t name[MAX_PATH] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = name;
    item.cchTextMax = MAX_PATH;
    const LRESULT length = ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                                          reinterpret_cast<LPARAM>(&item));
    names.emplace_back(name, static_cast<size_t>(length));
  }
  return names;
}

// Used only in failure messages: {"a", "b"} becomes "[a] [b] ".
std::wstring Joined(const std::vector<std::wstring>& names) {
  std::wstring joined;
  for (const std::wstring& name : names) {
    joined += L"[" + name + L"] ";
  }
  return joined;
}

// rfind(start, 0) == 0 is a prefix test. An empty start matches any name, so it is true as soon as
// the list has one.
bool ContainsNameStartingWith(const std::vector<std::wstring>& names, const std::wstring& start) {
  for (const std::wstring& name : names) {
    if (name.rfind(start, 0) == 0) {
      return true;
    }
  }
  return false;
}

// Plays the user: waits for the dialog, notes what it shows, then cancels or
// types `choice` and presses Enter. With `browse_to`, it first opens that
// folder and waits until a name starting with `expect_listed` shows, noting
// the listed names. If the dialog is still there long after,
// every dialog of the thread is cancelled so that a failing test cannot hang.
class DialogUser {
 public:
  // Registers itself as the one active user and starts a thread timer with no window. The timer
  // fires from whichever message loop is running, including the dialog's modal loop. Only one
  // DialogUser may exist at a time.
  explicit DialogUser(std::wstring choice = {},
                      std::wstring browse_to = {},
                      std::wstring expect_listed = {})
      : choice_(std::move(choice)),
        browse_to_(std::move(browse_to)),
        expect_listed_(std::move(expect_listed)) {
    active_ = this;
    timer_ = ::SetTimer(nullptr, 0, kTickMilliseconds, &DialogUser::OnTimer);
  }
  // The timer is killed before active_ is cleared, so that no tick reaches a destroyed object.
  ~DialogUser() {
    (void)::KillTimer(nullptr, timer_);
    active_ = nullptr;
  }
  DialogUser(const DialogUser&) = delete;
  DialogUser& operator=(const DialogUser&) = delete;

  bool saw_dialog() const { return saw_dialog_; }
  const std::wstring& title() const { return title_; }
  const std::vector<std::wstring>& file_types() const { return file_types_; }
  const std::vector<std::wstring>& listed() const { return listed_; }

 private:
  // A timer callback must be a plain function, so this static one forwards to the active instance.
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (active_ != nullptr) {
      active_->Tick();
    }
  }

  // Ticks are counted from construction, even before a dialog shows. On the first sighting the
  // title and file types are recorded; with browse_to, the folder is entered and later ticks poll
  // the list. Without browse_to, the same tick finishes at once. After done_, ticks only count
  // toward the give-up limit.
  void Tick() {
    const std::vector<HWND> dialogs = ThreadDialogs();
    // From the 201st tick on, about 10 seconds in, every dialog is cancelled on each tick until
    // none is left.
    if (++ticks_ > kGiveUpTicks) {
      ADD_FAILURE() << "a dialog was left open";
      for (HWND dialog : dialogs) {
        (void)::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
      return;
    }
    if (done_ || dialogs.empty()) {
      return;
    }
    HWND dialog = dialogs.front();
    HWND edit = FindFileNameEdit(dialog);
    if (!saw_dialog_) {
      saw_dialog_ = true;
      title_ = WindowText(dialog);
      file_types_ = ComboEntries(::GetDlgItem(dialog, kFileTypeComboId));
      // The title and file types are kept from the first sighting. Browsing changes only the
      // folder shown.
      if (!browse_to_.empty() && edit != nullptr) {
        Enter(edit, browse_to_);
        return;
      }
    } else {
      listed_ = ListedNames(dialog);
      // Keeps polling until the folder's listing shows the expected name.
      if (!ContainsNameStartingWith(listed_, expect_listed_)) {
        return;
      }
    }
    done_ = true;
    // An empty choice, or no edit box to type into, cancels the dialog, which the picker reports
    // as no choice.
    if (choice_.empty() || edit == nullptr) {
      (void)::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    Enter(edit, choice_);
  }

  // Posting the Enter key, rather than sending it, lets the dialog handle it inside its own loop,
  // after the text is in place.
  static void Enter(HWND edit, const std::wstring& text) {
    (void)::SetWindowTextW(edit, text.c_str());
    (void)::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  }

  static DialogUser* active_;
  std::wstring choice_;
  std::wstring browse_to_;
  std::wstring expect_listed_;
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  bool saw_dialog_ = false;
  bool done_ = false;
  std::wstring title_;
  std::vector<std::wstring> file_types_;
  std::vector<std::wstring> listed_;
};

DialogUser* DialogUser::active_ = nullptr;

// Ends the dialog through the counted loops once it shows, as a close of the
// main window does.
class DialogEnder : public test_support::LoopEnder {
 public:
  // Gives the loop ender a condition, that a dialog is visible, and an action, that every dialog
  // of this thread is cancelled.
  explicit DialogEnder(ModalLoops& loops)
      : LoopEnder(
            loops,
            [] { return !ThreadDialogs().empty(); },
            [] {
              for (HWND dialog : ThreadDialogs()) {
                (void)::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
              }
            }) {}
};

// The title the system gives a file-open dialog that is not given one.
std::wstring SystemDialogTitle(HWND owner) {
  // The dialog is shown with no title set and cancelled at once by the DialogUser, which records
  // the title the system supplied.
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, dialog.put_void()))) {
    return L"<no dialog>";
  }
  DialogUser user;
  (void)dialog->Show(owner);
  return user.title();
}

class BridgePickProgramTest : public BridgeTest {
 protected:
  BridgePickProgramTest() = default;
  // Cleans up only when MakeProgramFile ran. The files go before the folder, since a folder must
  // be empty to be removed, and the COM apartment is released last.
  ~BridgePickProgramTest() override {
    if (!program_.empty()) {
      (void)::DeleteFileW(program_.c_str());
      (void)::DeleteFileW(notes_.c_str());
      (void)::RemoveDirectoryW(folder_.c_str());
    }
    com_.Uninitialize();
  }

  // A file with a non-ASCII name in a fresh folder; its full Windows path.
  std::wstring MakeProgramFile() {
    wchar_t temp[MAX_PATH] = {};
    EXPECT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    wchar_t long_temp[MAX_PATH] = {};
    // The long form of the temporary path replaces any short 8.3 names. That way the path the
    // dialog returns can compare equal to program_.
    EXPECT_GT(::GetLongPathNameW(temp, long_temp, MAX_PATH), 0u);
    // The process id in the folder name keeps concurrent test processes apart.
    folder_ =
        std::wstring(long_temp) + L"tovarin-picker-" + std::to_wstring(::GetCurrentProcessId());
    (void)::CreateDirectoryW(folder_.c_str(), nullptr);
    // The non-ASCII name checks that the path survives the UTF-16 to UTF-8 conversion in the
    // reply.
    program_ = folder_ + L"\\Kestrane \u0422\u0435\u0441\u0442 \u00fc.exe";
    // The handle closes at the end of this function, leaving an empty file behind.
    UniqueFile file(::CreateFileW(program_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_NE(file.get(), INVALID_HANDLE_VALUE);
    // A file that is not a program. OnlyProgramsAreListed checks that the dialog leaves it out.
    notes_ = folder_ + L"\\Kestrane notes.txt";
    UniqueFile notes(::CreateFileW(notes_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_NE(notes.get(), INVALID_HANDLE_VALUE);
    return program_;
  }

  ScopedComApartment com_;
  std::wstring folder_;
  std::wstring program_;
  std::wstring notes_;
};

// Called directly, PickProgram returns the typed path unchanged. Through the channel, the reply is
// the same path in UTF-8.
TEST_F(BridgePickProgramTest, ChosenFileComesBackExactly) {
  const std::wstring program = MakeProgramFile();
  {
    DialogUser user(program);
    EXPECT_EQ(PickProgram(hwnd(), L"", L"", modal_loops_), program);
    EXPECT_TRUE(user.saw_dialog());
  }
  {
    DialogUser user(program);
    const Outcome outcome = Call("pickProgram", EncodableValue(EncodableMap{}));
    EXPECT_TRUE(user.saw_dialog());
    ASSERT_EQ(outcome.reply_count, 1u);
    EXPECT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
    EXPECT_EQ(outcome.reply.value, EncodableValue(ToUtf8(program)));
  }
}

TEST_F(BridgePickProgramTest, EndedFromInsideItsLoopTheDialogAnswersAsCancelled) {
  MakeProgramFile();
  {
    DialogEnder ender(modal_loops_);
    EXPECT_EQ(PickProgram(hwnd(), L"", L"", modal_loops_), L"");
    // Only the dialog's own loop is counted when PickProgram is called directly.
    EXPECT_EQ(ender.depth_seen(), 1u);
    EXPECT_EQ(modal_loops_.depth(), 0u);
  }
  {
    DialogEnder ender(modal_loops_);
    const Outcome outcome = Call("pickProgram", EncodableValue(EncodableMap{}));
    // The call is counted too, until it has answered.
    EXPECT_EQ(ender.depth_seen(), 2u);
    // Every counted loop has ended once the call returns.
    EXPECT_EQ(modal_loops_.depth(), 0u);
    ASSERT_EQ(outcome.reply_count, 1u);
    EXPECT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
    EXPECT_TRUE(outcome.reply.value.IsNull());
  }
}

TEST_F(BridgePickProgramTest, OnlyProgramsAreListed) {
  MakeProgramFile();
  // Browses into the test folder and waits until the program shows. With no choice, the dialog is
  // then cancelled, so the reply is null.
  DialogUser user({}, folder_, L"Kestrane \u0422\u0435\u0441\u0442");

  const Outcome outcome = Call("pickProgram", EncodableValue(EncodableMap{}));

  ASSERT_TRUE(user.saw_dialog());
  EXPECT_TRUE(ContainsNameStartingWith(user.listed(), L"Kestrane \u0422\u0435\u0441\u0442"))
      << Joined(user.listed());
  EXPECT_FALSE(ContainsNameStartingWith(user.listed(), L"Kestrane notes")) << Joined(user.listed());
  ASSERT_EQ(outcome.reply_count, 1u);
  EXPECT_TRUE(outcome.reply.value.IsNull());
}

struct DialogCase {
  const char* name;
  EncodableMap arguments;
  std::optional<std::wstring> title;  // empty: the system's own title
  std::wstring file_type;
};

// The system title is taken first, from an untitled dialog, as the expectation for cases that give
// none. Empty strings or wrong kinds fall back to it and to the "Programs" label, and the dialog
// offers exactly one file type.
TEST_F(BridgePickProgramTest, CancelledDialogShowsTitleAndOneProgramType) {
  const std::wstring system_title = SystemDialogTitle(hwnd());
  const DialogCase cases[] = {
      {"defaults", {}, std::nullopt, L"Programs"},
      {"empty strings count as absent", {{"title", ""}, {"label", ""}}, std::nullopt, L"Programs"},
      {"wrong kinds count as absent",
       {{"title", int32_t{1}}, {"label", true}},
       std::nullopt,
       L"Programs"},
      {"title and label",
       {{"title", "Choose the \xD0\x92\xD0\x9F\xD0\x9D client"}, {"label", "Applications"}},
       L"Choose the \u0412\u041f\u041d client",
       L"Applications"},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogUser user;

    const Outcome outcome = Call("pickProgram", EncodableValue(c.arguments));

    ASSERT_TRUE(user.saw_dialog());
    EXPECT_EQ(user.title(), c.title.value_or(system_title));
    ASSERT_EQ(user.file_types().size(), 1u);
    // A prefix test, since the entry may carry more text after the label.
    EXPECT_EQ(user.file_types()[0].rfind(c.file_type, 0), 0u) << user.file_types()[0].c_str();
    ASSERT_EQ(outcome.reply_count, 1u);
    EXPECT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
    EXPECT_TRUE(outcome.reply.value.IsNull());
  }
}

TEST_F(BridgePickProgramTest, ArgumentsOtherThanAMapShowNoDialog) {
  const std::optional<EncodableValue> cases[] = {std::nullopt, EncodableValue(),
                                                 EncodableValue("Choose"),
                                                 EncodableValue(EncodableList{EncodableMap{}})};
  for (const std::optional<EncodableValue>& arguments : cases) {
    // The DialogUser would note any dialog that showed. None may, and the call still answers
    // success with null.
    DialogUser user;

    const Outcome outcome = Call("pickProgram", arguments);

    EXPECT_FALSE(user.saw_dialog());
    ASSERT_EQ(outcome.reply_count, 1u);
    EXPECT_EQ(outcome.reply.kind, Reply::Kind::kSuccess);
    EXPECT_TRUE(outcome.reply.value.IsNull());
  }
}

}  // namespace
