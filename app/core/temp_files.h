#pragma once
// Files the program writes for itself or for another program to read (a
// download being shown, a share sheet's "Open with", a mail attachment, a
// prepared photo). They stay until the program quits: the other program may
// still be starting when our dialog has closed. They live in the user's
// runtime folder where there is one (a folder of this user alone, emptied
// when the user logs out); a run that ended without quitting (a crash)
// leaves its folder behind, which a later start removes.
//
// A run holds a lock on its folder for as long as it lives (an advisory
// lock on a file inside it, which the system drops when the process ends,
// however it ends). A later start removes only the folders whose lock it
// can take: not the process id, which another process namespace (a sandbox
// that shares the runtime folder) gives to another process, tells whether a
// run has ended.
#include <QString>

#include <optional>

namespace kwantel::temp_files {

// The folder of this user alone where the program keeps its private files:
// `runtimeDir` when it is a real folder owned by this user that nobody else
// can enter, else "kwantel-<uid>" in `tempDir` (made owner-only here, or
// made so by an earlier start). Nothing when neither can be used.
std::optional<QString> userFolder(const QString& runtimeDir, const QString& tempDir);
// The same for this process: XDG_RUNTIME_DIR and the system's temp folder.
std::optional<QString> userFolder();

// A new, empty folder that only this user can enter, inside this run's own
// private folder. Empty when none could be made.
QString newFolder();
// This run's private folder ("" before the first newFolder).
QString runFolder();
// Removes every folder made so far; done when the application quits.
void removeAll();

// The start of a run folder's name, and the file inside it whose lock the
// run holds.
inline constexpr char kRunFolderPrefix[] = "kwantel-run-";
inline constexpr char kLockFileName[] = ".lock";
// The start of the name a run's folder has while it is made and locked.
inline constexpr char kStagingPrefix[] = "kwantel-new-";

// Removes the run folders in `folder` that earlier runs of this user left
// behind, named as run folders or as folders being made: only real folders
// owned by this user (a link is never followed) whose lock file can be
// locked (its run has ended), or that have no lock file and have not
// changed for a minute (a run made before runs took locks, or one that
// ended before it took its lock). Gives how many went.
int removeLeftovers(const QString& folder);
// The same in this user's folder, on a worker thread (done once at start).
void removeLeftoversLater();

// Removes the folder `path` with everything in it, without following a
// link anywhere (a link is removed, never what it points to) and without
// changing the mode of anything but folders inside `path` (a read-only one
// is opened up to be emptied). Gives whether it is gone.
bool removeFolder(const QString& path);

} // namespace kwantel::temp_files
