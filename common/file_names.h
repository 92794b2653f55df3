// Paths as the file system sees them: this process's own executable, and
// names compared without regard to letter case.
#ifndef COMMON_FILE_NAMES_H_
#define COMMON_FILE_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

// The full path of this process's executable, however long; empty when the
// system cannot say.
std::wstring ExecutablePath();

// `name` upper-cased as the file system compares names: one letter for one, by
// the invariant mapping and no locale's rules (a Turkish dotted I, say). Empty
// when the letters cannot be mapped.
std::optional<std::wstring> UpperCaseAsFileSystem(std::wstring_view name);

#endif  // COMMON_FILE_NAMES_H_
