#pragma once
// Files the program writes for itself or for another program to read (a
// download being shown, a share sheet's "Open with", a mail attachment, a
// prepared photo). They stay until the program quits: the other program may
// still be starting when our dialog has closed. They live in the user's
// runtime folder where there is one (a folder of this user alone, emptied
// when the user logs out); a run that ended without quitting (a crash)
// leaves its folder behind, which a later start removes.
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

// The name of a run's folder tells which process made it: its id and the
// moment it started, so that a later process with the same id is not taken
// for it.
QString runFolderPrefix(qint64 pid, quint64 started);
// The start of process `pid` (in clock ticks after boot), nothing when no
// such process runs.
std::optional<quint64> processStart(qint64 pid);
// Removes the run folders in `folder` that earlier runs of this user left
// behind: only real folders owned by this user whose process is gone.
// Gives how many went.
int removeLeftovers(const QString& folder);
// The same in this user's folder, on a worker thread (done once at start).
void removeLeftoversLater();

} // namespace kwantel::temp_files
