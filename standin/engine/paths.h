// Where the engine finds the application's files.
#ifndef STANDIN_ENGINE_PATHS_H_
#define STANDIN_ENGINE_PATHS_H_

#include <string>

namespace standin {

// The folder of the running executable, without a trailing separator.
std::wstring ExecutableFolder();

// `path` as is when it is empty or absolute, otherwise joined to `base_folder`.
std::wstring ResolvePath(const std::wstring& base_folder, const std::wstring& path);

bool IsExistingFile(const std::wstring& path);
bool IsExistingFolder(const std::wstring& path);

}  // namespace standin

#endif  // STANDIN_ENGINE_PATHS_H_
