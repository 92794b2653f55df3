// The update engine end to end against the loopback feed that
// tests/run_tests.py serves: real WinHTTP, real files under
// %LOCALAPPDATA%\Tovarin\updates, the real registry, a real process started
// as the installer. Every feed is signed by a key made in the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/own_folder.h"
#include "common/unique_handle.h"
#include "update/accepted_manifests.h"
#include "update/download_file.h"
#include "update/download_job.h"
#include "update/install_location.h"
#include "update/installer_start.h"
#include "update/updater.h"
#include "update_test_support.h"

namespace {

using update_test::FolderEntries;
using update_test::Hex;
using update_test::InstallerBytes;
using update_test::LoopbackFeed;
using update_test::ManifestText;
using update_test::ReadBytes;
using update_test::Release;
using update_test::Sha256Of;
using update_test::TestSigningKey;
using update_test::Widen;
using update_test::WriteBytes;

constexpr char kBuildVersion[] = "1.0.0";
// Bounds a wait so that a lost event fails the test instead of hanging it.
constexpr ULONGLONG kGiveUpMs = 20000;
constexpr wchar_t kInstalledFolder[] = L"C:\\Program Files\\Tovarin";

class UpdateEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(feed_.Open()) << "run through tests/run_tests.py, which serves the feed";
    window_.reset(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr));
    ASSERT_TRUE(window_);
    updates_folder_ = UpdatesFolder();
    ASSERT_FALSE(updates_folder_.empty());
    updates_before_ = FolderEntries(updates_folder_);
    (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUpdatesKeyPath, kAcceptedPublishedValue);
    // The folder the tests' install requests name is the installed one.
    SetInstallLocationLookup([] { return std::optional<std::wstring>(kInstalledFolder); });
  }

  void TearDown() override {
    SetInstallLocationLookup(nullptr);
    updater_.reset();
    // Only once no worker is left to call it.
    SetVerificationChunkHook(nullptr);
    (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUpdatesKeyPath, kAcceptedPublishedValue);
  }

  // Serves `manifest` (signed by `key`, or with `signature` as its .sig) and
  // makes an updater of that feed.
  Updater& UpdaterFor(const std::string& manifest,
                      const TestSigningKey& key,
                      std::optional<std::string> signature = std::nullopt,
                      const std::string& mode = "files") {
    const std::string name = feed_.Serve(".json", manifest);
    EXPECT_TRUE(WriteBytes(feed_.folder() + L"\\" + Widen(name) + L".sig",
                           signature.value_or(key.Sign(manifest))));
    return MakeUpdater(feed_.base_url() + mode + "/" + name, key);
  }

  Updater& MakeUpdater(const std::string& feed, const TestSigningKey& key) {
    updater_.reset();
    // Each updater numbers its jobs from 1 again.
    events_.clear();
    updater_ = std::make_unique<Updater>(
        window_.get(), UpdateSettings{feed, key.public_key(), kBuildVersion, updates_folder_});
    return *updater_;
  }

  // A release whose installer is `bytes`, served in `mode`; the manifest
  // claims `claimed` (default: the bytes' own size and hash).
  Release ReleaseOf(const std::string& bytes,
                    const std::string& mode = "files",
                    std::optional<std::string> claimed = std::nullopt) {
    Release release;
    const std::string name = feed_.Serve(".exe", bytes);
    release.url = feed_.base_url() + mode + "/" + name;
    const std::string& described = claimed.value_or(bytes);
    release.sha256 = Hex(Sha256Of(described));
    release.size = described.size();
    return release;
  }

  // Pumps the window's queue; each update message is followed by
  // TakeEvents, as the window will. Stops when `done` holds for what came.
  bool PumpEvents(const std::function<bool()>& done) {
    const ULONGLONG deadline = ::GetTickCount64() + kGiveUpMs;
    while (!done()) {
      MSG message;
      if (::PeekMessageW(&message, window_.get(), kUpdateEventsMessage, kUpdateEventsMessage,
                         PM_REMOVE)) {
        for (UpdateEvent& event : updater_->TakeEvents()) {
          events_.push_back(std::move(event));
        }
        continue;
      }
      if (::GetTickCount64() > deadline) {
        return false;
      }
      (void)::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLPOSTMESSAGE);
    }
    return true;
  }

  template <typename T>
  const T* Finished(UpdateJobId job) const {
    for (const UpdateEvent& event : events_) {
      const T* finished = std::get_if<T>(&event);
      if (finished != nullptr && finished->job == job) {
        return finished;
      }
    }
    return nullptr;
  }

  std::variant<CheckResult, UpdateError> CheckNow() {
    const UpdateJobId job = updater_->Check();
    EXPECT_TRUE(PumpEvents([&] { return Finished<CheckFinished>(job) != nullptr; }));
    const CheckFinished* finished = Finished<CheckFinished>(job);
    return finished != nullptr ? finished->outcome
                               : std::variant<CheckResult, UpdateError>(
                                     UpdateError{UpdateErrorCode::kNetwork, "no answer", 0});
  }

  std::optional<UpdateError> DownloadNow() {
    const UpdateJobId job = updater_->Download();
    EXPECT_TRUE(PumpEvents([&] { return Finished<DownloadFinished>(job) != nullptr; }));
    const DownloadFinished* finished = Finished<DownloadFinished>(job);
    return finished != nullptr ? finished->error
                               : UpdateError{UpdateErrorCode::kNetwork, "no answer", 0};
  }

  // The download folders that this test left under the updates folder.
  std::vector<std::wstring> NewDownloadFolders() const {
    std::vector<std::wstring> added;
    for (const std::wstring& name : FolderEntries(updates_folder_)) {
      if (std::find(updates_before_.begin(), updates_before_.end(), name) ==
          updates_before_.end()) {
        added.push_back(name);
      }
    }
    return added;
  }

  LoopbackFeed feed_;
  UniqueHwnd window_;
  std::wstring updates_folder_;
  std::vector<std::wstring> updates_before_;
  std::unique_ptr<Updater> updater_;
  std::vector<UpdateEvent> events_;
};

// For what happens in another process.
bool WaitUntil(const std::function<bool()>& done) {
  const ULONGLONG deadline = ::GetTickCount64() + kGiveUpMs;
  while (!done()) {
    if (::GetTickCount64() > deadline) {
      return false;
    }
    ::Sleep(20);
  }
  return true;
}

std::string ErrorName(const std::variant<CheckResult, UpdateError>& outcome) {
  const UpdateError* error = std::get_if<UpdateError>(&outcome);
  return error == nullptr ? "success" : std::string(UpdateErrorName(error->code));
}

std::string ErrorName(const std::optional<UpdateError>& error) {
  return error ? std::string(UpdateErrorName(error->code)) : "success";
}

// Starts a program of the Unix host in `folder`: only a Unix symbolic link
// shows under Wine as a link. Wine starts a Unix executable named by its Z:
// path, in the working folder it is given, but hands back no handle to it (a
// null process handle, a meaningless thread handle, id 0): the caller waits
// for what it does.
bool StartUnix(const wchar_t* program, std::wstring command_line, const std::wstring& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  return ::CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process) != FALSE;
}

bool IsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST_F(UpdateEngineTest, ChecksDownloadsAndStartsTheVerifiedInstaller) {
  const TestSigningKey key;
  const std::string installer = InstallerBytes();
  ASSERT_GT(installer.size(), 10000u);
  const Release release = ReleaseOf(installer);
  Updater& updater = UpdaterFor(ManifestText(release), key);

  const auto checked = CheckNow();
  ASSERT_EQ(ErrorName(checked), "success");
  EXPECT_TRUE(std::get<CheckResult>(checked).available);
  EXPECT_EQ(std::get<CheckResult>(checked).version, "1.2.0");
  EXPECT_EQ(std::get<CheckResult>(checked).notes, "Faster connects");
  EXPECT_EQ(ReadAcceptedPublished(), "2025-01-05T10:00:00Z");

  ASSERT_EQ(ErrorName(DownloadNow()), "success");
  std::vector<UpdateProgress> progress;
  for (const UpdateEvent& event : events_) {
    if (const auto* p = std::get_if<UpdateProgress>(&event)) {
      progress.push_back(*p);
    }
  }
  ASSERT_FALSE(progress.empty());
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].total, installer.size());
    EXPECT_GT(progress[i].received, i == 0 ? 0 : progress[i - 1].received);
    EXPECT_LE(progress[i].received, installer.size());
  }

  // One fresh folder holding the renamed installer, which no one may write.
  const std::vector<std::wstring> folders = NewDownloadFolders();
  ASSERT_EQ(folders.size(), 1u);
  const std::wstring folder = updates_folder_ + L"\\" + folders[0];
  const std::vector<std::wstring> files = FolderEntries(folder);
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(files[0].substr(files[0].size() - 4), L".exe");
  const std::wstring installer_path = folder + L"\\" + files[0];
  EXPECT_EQ(ReadBytes(installer_path), installer);
  {
    const UniqueFile writer(::CreateFileW(installer_path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }

  const std::wstring record = feed_.folder() + L"\\" + Widen(feed_.Serve(".record", ""));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TOVARIN_RECORD_FILE", record.c_str()));
  const std::wstring tail = L"--data-dir=\"C:\\My Data\" --hidden";
  const InstallRequest request{L"Local\\ZODEzedev-123", L"C:\\Program Files\\Tovarin", tail};
  EXPECT_FALSE(updater.Install(request));
  ASSERT_TRUE(WaitUntil([&] { return ReadBytes(record).value_or("").size() > 2; }));
  const std::string recorded = *ReadBytes(record);
  const std::wstring command_line(reinterpret_cast<const wchar_t*>(recorded.data()),
                                  recorded.size() / sizeof(wchar_t));
  const std::wstring arguments_file = folder + L"\\arguments.txt";
  EXPECT_EQ(command_line, BuildInstallerCommandLine(installer_path, request.mutex_name,
                                                    arguments_file, request.install_folder) +
                              L"\n");
  const std::optional<std::string> arguments = ReadBytes(arguments_file);
  ASSERT_TRUE(arguments);
  EXPECT_EQ(*arguments,
            std::string("\xFF\xFE", 2) + std::string(reinterpret_cast<const char*>(tail.data()),
                                                     tail.size() * sizeof(wchar_t)));

  // Started once: nothing is left to install, and the started file stays.
  EXPECT_EQ(ErrorName(updater.Install(request)), "no_update");
  updater_.reset();
  EXPECT_TRUE(ReadBytes(installer_path));
  // Gone once the stand-in installer has ended.
  EXPECT_TRUE(WaitUntil([&] { return ::DeleteFileW(installer_path.c_str()) != FALSE; }));
  (void)::DeleteFileW(arguments_file.c_str());
  (void)::RemoveDirectoryW(folder.c_str());
}

// The installer opens its own file first thing. However slowly this process
// gets to releasing the verified file, that open must find it released.
TEST_F(UpdateEngineTest, TheInstallerCanOpenItselfHoweverSlowTheRelease) {
  std::vector<wchar_t> module(MAX_PATH);
  const DWORD length = ::GetModuleFileNameW(nullptr, module.data(), MAX_PATH);
  std::wstring tools(module.data(), length);
  tools = tools.substr(0, tools.rfind(L'\\')) + L"\\tools";
  const std::optional<std::string> program = ReadBytes(tools + L"\\self_open.exe");
  ASSERT_TRUE(program);
  const std::wstring folder = feed_.folder() + L"\\self-open-test";
  const std::wstring path = folder + L"\\setup.exe";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) ||
              ::GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(WriteBytes(path, *program));
  // Held as a verified download holds it.
  UniqueFile held(::CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  std::optional<OwnFolder> held_folder = OwnFolder::OpenInside(feed_.folder(), L"self-open-test");
  ASSERT_TRUE(held_folder);
  auto installer =
      std::make_unique<VerifiedInstaller>(std::move(*held_folder), path, std::move(held));
  const std::wstring mutex =
      L"Local\\ZODEzedev-self-open-" + std::to_wstring(::GetCurrentProcessId());
  const UniqueKernelHandle tried(
      ::CreateEventW(nullptr, TRUE, FALSE, (mutex + L"-self-open").c_str()));
  ASSERT_TRUE(tried);

  UniqueKernelHandle child;
  InstallerStartHooks slow;
  slow.before_release = [&](HANDLE process) {
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), process, ::GetCurrentProcess(),
                                  child.put(), SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                  FALSE, 0));
    // As slow as a loaded machine: the installer has had every chance to
    // run before the file is released.
    (void)::WaitForSingleObject(tried.get(), 5000);
  };
  const std::optional<UpdateError> error =
      StartInstaller(*installer, InstallRequest{mutex, L"C:\\Tovarin", L"--hidden"}, slow);
  ASSERT_EQ(ErrorName(error), "success");
  ASSERT_TRUE(child);
  ASSERT_EQ(::WaitForSingleObject(child.get(), 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(::GetExitCodeProcess(child.get(), &code));
  EXPECT_EQ(code, 0u) << "the installer could not open itself";
  EXPECT_EQ(::WaitForSingleObject(tried.get(), 0), WAIT_OBJECT_0);
  installer.reset();
  (void)::DeleteFileW(path.c_str());
  (void)::DeleteFileW((folder + L"\\" + kArgumentsFileName).c_str());
  (void)::RemoveDirectoryW(folder.c_str());
}

// A resume that fails comes after the verified file was released to the
// installer, which is then ended: whoever may write in the download's folder
// may have replaced that file since, so the download is forgotten, never
// started again.
TEST_F(UpdateEngineTest, AnInstallerThatWasNotResumedIsNeverStartedAgain) {
  const TestSigningKey key;
  Updater& updater = UpdaterFor(ManifestText(ReleaseOf(InstallerBytes())), key);
  ASSERT_EQ(ErrorName(CheckNow()), "success");
  ASSERT_EQ(ErrorName(DownloadNow()), "success");
  std::vector<UniqueKernelHandle> started;
  InstallerStartHooks hooks;
  hooks.before_release = [&](HANDLE process) {
    started.emplace_back();
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), process, ::GetCurrentProcess(),
                                  started.back().put(), SYNCHRONIZE, FALSE, 0));
  };
  hooks.resume = [](HANDLE) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return static_cast<DWORD>(-1);
  };
  const InstallRequest request{L"Local\\ZODEzedev-1", kInstalledFolder, L"--hidden"};
  EXPECT_EQ(ErrorName(updater.Install(request, hooks)), "install_failed");
  hooks.resume = nullptr;
  EXPECT_EQ(ErrorName(updater.Install(request, hooks)), "no_update");
  ASSERT_EQ(started.size(), 1u);

  // The forgotten download is left to the housekeeping; this test clears it.
  EXPECT_EQ(::WaitForSingleObject(started[0].get(), static_cast<DWORD>(kGiveUpMs)), WAIT_OBJECT_0);
  for (const std::wstring& name : NewDownloadFolders()) {
    const std::wstring folder = updates_folder_ + L"\\" + name;
    for (const std::wstring& file : FolderEntries(folder)) {
      EXPECT_TRUE(::DeleteFileW((folder + L"\\" + file).c_str()));
    }
    EXPECT_TRUE(::RemoveDirectoryW(folder.c_str()));
  }
}

// A copy run from elsewhere (a download folder) checks and downloads, but
// never installs into its own folder.
TEST_F(UpdateEngineTest, OnlyTheInstalledCopyInstalls) {
  const TestSigningKey key;
  Updater& updater = UpdaterFor(ManifestText(ReleaseOf(InstallerBytes())), key);
  const std::wstring record = feed_.folder() + L"\\" + Widen(feed_.Serve(".record", ""));
  ASSERT_TRUE(::DeleteFileW(record.c_str()));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TOVARIN_RECORD_FILE", record.c_str()));
  const InstallRequest from_downloads{L"Local\\ZODEzedev-123", L"C:\\Users\\ann\\Downloads",
                                      L"--hidden"};
  // Nothing verified comes first.
  EXPECT_EQ(ErrorName(updater.Install(from_downloads)), "no_update");
  ASSERT_EQ(ErrorName(CheckNow()), "success");
  ASSERT_EQ(ErrorName(DownloadNow()), "success");

  EXPECT_EQ(ErrorName(updater.Install(from_downloads)), "not_installed");
  SetInstallLocationLookup([] { return std::optional<std::wstring>(); });
  EXPECT_EQ(ErrorName(updater.Install(
                InstallRequest{L"Local\\ZODEzedev-123", kInstalledFolder, L"--hidden"})),
            "not_installed")
      << "no uninstall entry";
  // Nothing started, and the download is kept for the installed copy.
  EXPECT_FALSE(ReadBytes(record));
  SetInstallLocationLookup(
      [] { return std::optional<std::wstring>(L"c:/program files/tovarin/"); });
  EXPECT_EQ(ErrorName(updater.Install(
                InstallRequest{L"Local\\ZODEzedev-123", kInstalledFolder, L"--hidden"})),
            "success");
  EXPECT_TRUE(WaitUntil([&] { return ReadBytes(record).value_or("").size() > 2; }));
}

TEST_F(UpdateEngineTest, ARefusedCheckOffersNothing) {
  const TestSigningKey key;
  const TestSigningKey other_key;
  const std::string installer = "an installer that must never be fetched";
  Release good = ReleaseOf(installer);
  const std::string manifest = ManifestText(good);
  std::string changed = manifest;
  changed[changed.find("1.2.0")] = '2';
  Release plain_http = good;
  plain_http.url = "http://updates.example.com/Tovarin-1.2.0-setup.exe";
  Release same = good;
  same.version = kBuildVersion;
  Release lower = good;
  lower.version = "0.9";
  Release noted = good;
  noted.notes = std::string(64 * 1024, 'x');
  const std::vector<uint8_t> signature = key.SignBytes(manifest);

  struct Case {
    const char* why;
    std::string manifest;
    // The .sig file; the manifest signed by `key` when empty.
    std::optional<std::string> signature;
    std::string mode;
    const char* answer;
  } cases[] = {
      {"one byte changed after signing", changed, key.Sign(manifest), "files", "bad_signature"},
      {"signed by another key", manifest, other_key.Sign(manifest), "files", "bad_signature"},
      {"a 63-byte signature", manifest,
       update_test::EncodeBase64(std::vector<uint8_t>(signature.begin(), signature.end() - 1)),
       "files", "bad_signature"},
      {"a signature that is not base64", manifest, "%%%%", "files", "bad_signature"},
      {"an installer over plain http", ManifestText(plain_http), std::nullopt, "files",
       "bad_manifest"},
      {"the running version", ManifestText(same), std::nullopt, "files", "unavailable"},
      {"a lower version", ManifestText(lower), std::nullopt, "files", "unavailable"},
      {"a manifest over 64 KiB", ManifestText(noted), std::nullopt, "files", "bad_manifest"},
      {"a manifest over 64 KiB without a length", ManifestText(noted), std::nullopt, "chunked",
       "bad_manifest"},
      {"a redirected feed", manifest, std::nullopt, "redirect", "network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    UpdaterFor(c.manifest, key, c.signature, c.mode);
    const auto outcome = CheckNow();
    if (std::string(c.answer) == "unavailable") {
      ASSERT_EQ(ErrorName(outcome), "success");
      EXPECT_FALSE(std::get<CheckResult>(outcome).available);
      EXPECT_EQ(std::get<CheckResult>(outcome).version, "");
    } else {
      EXPECT_EQ(ErrorName(outcome), c.answer);
    }
    // Nothing to download, nothing accepted.
    EXPECT_EQ(ErrorName(DownloadNow()), "no_update");
    EXPECT_EQ(ReadAcceptedPublished(), std::nullopt);
  }
  EXPECT_TRUE(NewDownloadFolders().empty());

  // The redirect came back as an answer and was not followed.
  const std::string log = ReadBytes(feed_.folder() + L"\\requests.log").value_or("");
  const size_t start = log.rfind("/redirect/") + 10;
  const std::string redirected = log.substr(start, log.find('\n', start) - start);
  EXPECT_NE(log.find("/redirect/" + redirected + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("/files/" + redirected + "\n"), std::string::npos) << log;

  // A signature that is not there, and a feed that does not answer.
  const TestSigningKey lone_key;
  MakeUpdater(feed_.base_url() + "files/" + feed_.Serve(".json", manifest), lone_key);
  EXPECT_EQ(ErrorName(CheckNow()), "network");
  MakeUpdater("http://127.0.0.1:1/feed.json", key);
  const auto unreachable = CheckNow();
  ASSERT_EQ(ErrorName(unreachable), "network");
  EXPECT_NE(std::get<UpdateError>(unreachable).system_error, 0u);
}

TEST_F(UpdateEngineTest, AnOlderManifestServedAgainIsNotOffered) {
  const TestSigningKey key;
  Release release = ReleaseOf("installer");
  release.published = "2025-02-01T00:00:00Z";
  UpdaterFor(ManifestText(release), key);
  ASSERT_TRUE(std::get<CheckResult>(CheckNow()).available);
  EXPECT_EQ(ReadAcceptedPublished(), "2025-02-01T00:00:00Z");

  struct Case {
    const char* version;
    const char* published;
    bool available;
  } cases[] = {
      {"1.1.0", "2025-01-05T10:00:00Z", false},  // older, though newer than the build
      {"1.3.0", "2025-01-31T23:59:59Z", false},  // a newer version cannot make up for it
      {"1.2.0", "2025-02-01T00:00:00Z", true},   // the accepted one again
      {"1.3.0", "2025-03-01T00:00:00Z", true},
      {"1.2.0", "2025-02-01T00:00:00Z", false},  // now older than the newest accepted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " of " + c.published);
    release.version = c.version;
    release.published = c.published;
    UpdaterFor(ManifestText(release), key);
    const auto outcome = CheckNow();
    ASSERT_EQ(ErrorName(outcome), "success");
    EXPECT_EQ(std::get<CheckResult>(outcome).available, c.available);
  }
  EXPECT_EQ(ReadAcceptedPublished(), "2025-03-01T00:00:00Z");
}

TEST_F(UpdateEngineTest, AManifestDatedFarAheadIsOfferedButLocksNothingOut) {
  const TestSigningKey key;
  Release release = ReleaseOf("installer");
  release.published = "9999-12-31T23:59:59Z";
  UpdaterFor(ManifestText(release), key);
  // Still offered: a user whose clock is behind must get updates.
  ASSERT_TRUE(std::get<CheckResult>(CheckNow()).available);
  const std::optional<std::string> recorded = ReadAcceptedPublished();
  ASSERT_TRUE(recorded.has_value());
  EXPECT_LE(*recorded, LatestRecordablePublished());

  // A genuine later release, dated no later than what this clock allows, is
  // offered after it.
  release.version = "1.3.0";
  release.published = *recorded;
  UpdaterFor(ManifestText(release), key);
  const auto outcome = CheckNow();
  ASSERT_EQ(ErrorName(outcome), "success");
  EXPECT_TRUE(std::get<CheckResult>(outcome).available);
}

TEST_F(UpdateEngineTest, AFailedDownloadLeavesNothingBehind) {
  const TestSigningKey key;
  const std::string installer(300 * 1024, 'i');
  struct Case {
    const char* why;
    std::string served;
    std::string mode;
    // What the manifest describes; the served bytes when empty.
    std::optional<std::string> claimed;
    std::vector<const char*> answers;
  } cases[] = {
      {"a sha256 mismatch",
       installer,
       "files",
       std::string(installer.size(), 'j'),
       {"bad_download"}},
      {"cut short", installer, "cut", std::nullopt, {"bad_download", "download_failed"}},
      {"longer than size", installer + "x", "files", installer, {"bad_download"}},
      {"longer than size without a length",
       installer + "x",
       "chunked",
       installer,
       {"bad_download"}},
      {"shorter without a length", installer, "chunked", installer + "x", {"bad_download"}},
      {"redirected", installer, "redirect", std::nullopt, {"download_failed"}},
      {"not found", installer, "missing", std::nullopt, {"download_failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    UpdaterFor(ManifestText(ReleaseOf(c.served, c.mode, c.claimed)), key);
    ASSERT_TRUE(std::get<CheckResult>(CheckNow()).available);
    const std::string answer = ErrorName(DownloadNow());
    EXPECT_NE(std::find(c.answers.begin(), c.answers.end(), answer), c.answers.end()) << answer;
    EXPECT_TRUE(NewDownloadFolders().empty());
    EXPECT_EQ(ErrorName(updater_->Install({L"Local\\ZODEzedev-1", L"C:\\x", L""})), "no_update");
  }
  // The same served as it should be downloads.
  UpdaterFor(ManifestText(ReleaseOf(installer)), key);
  ASSERT_TRUE(std::get<CheckResult>(CheckNow()).available);
  EXPECT_EQ(ErrorName(DownloadNow()), "success");
  EXPECT_EQ(NewDownloadFolders().size(), 1u);
  // A verified installer that is never started goes with the engine.
  updater_.reset();
  EXPECT_TRUE(NewDownloadFolders().empty());
}

TEST_F(UpdateEngineTest, AVerificationReadsNoFurtherChunkOnceCancelled) {
  // Five chunks of the read-back.
  const std::string installer(5 * 64 * 1024, 'i');
  const std::vector<uint8_t> sha256 = Sha256Of(installer);
  Sha256Digest digest{};
  std::copy(sha256.begin(), sha256.end(), digest.begin());
  const auto verify = [&](const std::function<bool()>& cancelled) {
    auto created = PartFile::Create(updates_folder_);
    auto* file = std::get_if<std::unique_ptr<PartFile>>(&created);
    EXPECT_TRUE(file);
    if (!file) {
      return std::variant<std::unique_ptr<VerifiedInstaller>, UpdateError>(UpdateError{});
    }
    uint32_t error = 0;
    EXPECT_TRUE((*file)->Write(reinterpret_cast<const uint8_t*>(installer.data()), installer.size(),
                               &error))
        << error;
    return (*file)->Verify(installer.size(), digest, cancelled);
  };

  // The quit's cancel arrives while the first chunk is held.
  int chunks = 0;
  const auto cancelled = verify([&chunks] {
    ++chunks;
    return true;
  });
  ASSERT_TRUE(std::holds_alternative<UpdateError>(cancelled));
  EXPECT_EQ(std::get<UpdateError>(cancelled).code, UpdateErrorCode::kCancelled);
  EXPECT_EQ(chunks, 1);
  EXPECT_TRUE(NewDownloadFolders().empty());

  // Left alone, the same bytes verify to the end.
  chunks = 0;
  auto verified = verify([&chunks] {
    ++chunks;
    return false;
  });
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<VerifiedInstaller>>(verified));
  EXPECT_EQ(chunks, 5);
  std::get<std::unique_ptr<VerifiedInstaller>>(verified).reset();
  EXPECT_TRUE(NewDownloadFolders().empty());
}

// The same through the engine: "quit" ends the updates with Shutdown on the
// window's thread while the worker holds after the first chunk it verified.
TEST_F(UpdateEngineTest, AQuitDuringTheVerificationReadsNoFurtherChunk) {
  const TestSigningKey key;
  // Five chunks of the read-back.
  Updater& updater = UpdaterFor(ManifestText(ReleaseOf(std::string(5 * 64 * 1024, 'i'))), key);
  ASSERT_TRUE(std::get<CheckResult>(CheckNow()).available);

  const UniqueKernelHandle holding(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(holding);
  int chunks = 0;
  DWORD released = WAIT_FAILED;
  SetVerificationChunkHook([&](HANDLE cancel) {
    if (++chunks == 1) {
      (void)::SetEvent(holding.get());
      released = ::WaitForSingleObject(cancel, 10000);
    }
  });
  const UpdateJobId download = updater.Download();
  const bool held = ::WaitForSingleObject(holding.get(), kGiveUpMs) == WAIT_OBJECT_0;
  // Returns once the worker has ended: what the hook counted is final.
  events_ = updater.Shutdown();
  ASSERT_TRUE(held);
  // Released by the quit's cancel, not by the hook's time-out.
  EXPECT_EQ(released, static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(chunks, 1);
  ASSERT_NE(Finished<DownloadFinished>(download), nullptr);
  EXPECT_EQ(ErrorName(Finished<DownloadFinished>(download)->error), "cancelled");
  EXPECT_TRUE(NewDownloadFolders().empty());
}

// A download's own folder is held from the moment it is checked: one that
// another process put a link in place of before that is refused with nothing
// written through it, and one left alone cannot be renamed while its
// download, then its verified installer, lives.
TEST_F(UpdateEngineTest, ADownloadFolderIsHeldAndNeverLeadsElsewhere) {
  const std::wstring elsewhere_name = L"elsewhere-" + std::to_wstring(::GetCurrentProcessId());
  const std::wstring elsewhere = updates_folder_ + L"\\" + elsewhere_name;
  ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
  std::wstring linked;
  const auto refused = PartFile::Create(updates_folder_, [&](const std::wstring& folder) {
    linked = folder.substr(folder.rfind(L'\\') + 1);
    ASSERT_TRUE(::RemoveDirectoryW(folder.c_str()));
    ASSERT_TRUE(
        StartUnix(L"Z:\\bin\\ln", L"ln -s " + elsewhere_name + L" " + linked, updates_folder_));
    ASSERT_TRUE(WaitUntil([&] { return IsLink(folder); }));
  });
  const auto* refusal = std::get_if<UpdateError>(&refused);
  EXPECT_TRUE(refusal != nullptr && refusal->code == UpdateErrorCode::kDownloadFailed);
  EXPECT_TRUE(FolderEntries(elsewhere).empty());
  ASSERT_FALSE(linked.empty());
  EXPECT_TRUE(StartUnix(L"Z:\\bin\\rm", L"rm " + linked, updates_folder_));
  EXPECT_TRUE(WaitUntil([&] { return !IsLink(updates_folder_ + L"\\" + linked); }));
  EXPECT_TRUE(::RemoveDirectoryW(elsewhere.c_str()));

  const std::string installer = "an installer";
  const std::vector<uint8_t> sha256 = Sha256Of(installer);
  Sha256Digest digest{};
  std::copy(sha256.begin(), sha256.end(), digest.begin());
  std::wstring folder;
  auto created =
      PartFile::Create(updates_folder_, [&](const std::wstring& made) { folder = made; });
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<PartFile>>(created));
  PartFile& file = *std::get<std::unique_ptr<PartFile>>(created);
  const std::wstring moved = folder + L"-moved";
  EXPECT_FALSE(::MoveFileW(folder.c_str(), moved.c_str()));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  uint32_t error = 0;
  ASSERT_TRUE(
      file.Write(reinterpret_cast<const uint8_t*>(installer.data()), installer.size(), &error))
      << error;
  auto verified = file.Verify(installer.size(), digest, [] { return false; });
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<VerifiedInstaller>>(verified));
  EXPECT_FALSE(::MoveFileW(folder.c_str(), moved.c_str()));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  std::get<std::unique_ptr<VerifiedInstaller>>(verified).reset();
  EXPECT_TRUE(NewDownloadFolders().empty());
}

TEST_F(UpdateEngineTest, CancelStopsAStalledDownload) {
  const TestSigningKey key;
  Updater& updater =
      UpdaterFor(ManifestText(ReleaseOf(std::string(200 * 1024, 's'), "stall")), key);
  ASSERT_TRUE(std::get<CheckResult>(CheckNow()).available);
  const UpdateJobId job = updater.Download();
  ASSERT_TRUE(PumpEvents([&] {
    return std::any_of(events_.begin(), events_.end(), [](const UpdateEvent& event) {
      return std::holds_alternative<UpdateProgress>(event);
    });
  }));
  EXPECT_EQ(NewDownloadFolders().size(), 1u);
  EXPECT_FALSE(updater.Cancel());
  ASSERT_TRUE(PumpEvents([&] { return Finished<DownloadFinished>(job) != nullptr; }));
  EXPECT_EQ(ErrorName(Finished<DownloadFinished>(job)->error), "cancelled");
  EXPECT_TRUE(NewDownloadFolders().empty());
  EXPECT_EQ(ErrorName(updater.Install({L"Local\\ZODEzedev-1", L"C:\\x", L""})), "no_update");
}

TEST_F(UpdateEngineTest, ShutdownCancelsWhatRunsAndWhatWaits) {
  const TestSigningKey key;
  Updater& updater =
      UpdaterFor(ManifestText(ReleaseOf(std::string(200 * 1024, 's'), "stall")), key);
  ASSERT_TRUE(std::get<CheckResult>(CheckNow()).available);
  const UpdateJobId download = updater.Download();
  const UpdateJobId check = updater.Check();
  ASSERT_TRUE(PumpEvents([&] { return NewDownloadFolders().size() == 1; }));

  events_ = updater.Shutdown();
  ASSERT_NE(Finished<DownloadFinished>(download), nullptr);
  EXPECT_EQ(ErrorName(Finished<DownloadFinished>(download)->error), "cancelled");
  ASSERT_NE(Finished<CheckFinished>(check), nullptr);
  EXPECT_EQ(ErrorName(Finished<CheckFinished>(check)->outcome), "cancelled");
  EXPECT_TRUE(NewDownloadFolders().empty());

  // Afterwards every job ends at once.
  const UpdateJobId late = updater.Check();
  ASSERT_TRUE(PumpEvents([&] { return Finished<CheckFinished>(late) != nullptr; }));
  EXPECT_EQ(ErrorName(Finished<CheckFinished>(late)->outcome), "cancelled");
}

TEST_F(UpdateEngineTest, WithoutAFeedEveryCallIsUpdatesOff) {
  updater_ = std::make_unique<Updater>(window_.get(), std::nullopt);
  EXPECT_EQ(ErrorName(CheckNow()), "updates_off");
  EXPECT_EQ(ErrorName(DownloadNow()), "updates_off");
  EXPECT_EQ(ErrorName(updater_->Cancel()), "updates_off");
  EXPECT_EQ(ErrorName(updater_->Install({L"Local\\ZODEzedev-1", L"C:\\x", L""})), "updates_off");
}

}  // namespace
