// Downloads that nothing will use again: an applied update's installer and
// arguments file, a download cut off by a host that was killed. Each is a
// folder of its own under the updates folder.
#ifndef UPDATE_STALE_DOWNLOADS_H_
#define UPDATE_STALE_DOWNLOADS_H_

#include <windows.h>

#include <cstddef>
#include <string>

// A download folder is stale once neither it nor any file in it was written for this long.
inline constexpr ULONGLONG kStaleDownloadAge = 24ull * 60 * 60 * 10'000'000;  // one day

// Removes each folder of `updates_folder` that is stale at `now` (UTC) and that no process
// holds: a file in it that cannot be opened for deleting with all sharing denied (a download
// under way, a verified installer kept, an installer running) leaves the whole folder alone.
// Folders holding other folders are not ours and stay. The number of folders removed.
size_t RemoveStaleDownloads(const std::wstring& updates_folder, const FILETIME& now);

#endif  // UPDATE_STALE_DOWNLOADS_H_
