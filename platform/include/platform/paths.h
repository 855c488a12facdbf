// Paths and well-known folders of the Linux layer.
#pragma once

#include <string>

namespace platform {

// Folder of the shared object (or executable) that contains `address`, found with dladdr();
// no trailing separator. Pass the address of any function or object of the module.
std::string ModuleDirectory(const void* address);

// Full path of the running executable (/proc/self/exe) and its folder (no trailing separator).
std::string ExecutablePath();
std::string ExecutableDirectory();

// Last component of a path (after the last '/' or '\').
std::string FileNamePart(const std::string& path);

// Appends `name` to `base`. Both '\' and '/' are separators; the result uses '/', with "."
// and ".." components resolved (".." never climbs above the root of an absolute path).
// An absolute `name` replaces `base`.
std::string PathAppend(const std::string& base, const std::string& name);

// Turns every '\' into '/'.
std::string ToNativeSeparators(std::string path);

// Maps the name by which the modules know one another's programs and libraries ("orvane.exe",
// "Ferrule.dll", ...; they travel in settings and command lines in that form) to the file name
// on disk here. Names not in the table are returned as given.
std::string LinuxFileName(const std::string& windowsName);

// The user's home folder: $HOME when it is an absolute path, else the one the password
// database gives the user; never a shared folder in its place. Empty, with the reason in
// `why`, when there is neither.
std::string HomeDir(std::string* why = nullptr);

// XDG folders, without trailing separator: $XDG_DATA_HOME (~/.local/share), $XDG_CONFIG_HOME
// (~/.config), $XDG_CACHE_HOME (~/.cache), $XDG_STATE_HOME (~/.local/state). None of them is
// created. Empty when the variable is not set and there is no home folder (said once on
// stderr): nothing of the user's is kept then. Which of the system's files go where, and which
// of these folders are used: platform/user_files.h.
std::string UserDataDir();
std::string UserConfigDir();
std::string UserCacheDir();
std::string UserStateDir();

// Our private runtime folder (rendezvous files: the pipe, segment keys, locks), owned by the
// user, mode 0700, checked at every call. $XDG_RUNTIME_DIR/orvane when $XDG_RUNTIME_DIR is a
// folder of the user's own with mode 0700. Otherwise a folder made with a random name in $TMPDIR
// (else /tmp), so that no other user can take it first, and recorded in the user's state
// folder, so that every process of the user finds the same one (a new one is made and recorded
// when the recorded one is gone or no longer private). Empty, with the reason in `why`, when
// there is none.
std::string UserRuntimeDir(std::string* why = nullptr);

// Writes "orvane: <message>" to stderr, once per distinct message in this process.
void ReportOnce(const std::string& message);

// Creates a folder and every missing parent. True when the folder exists afterwards.
bool MakeDirectories(const std::string& path);

}  // namespace platform
