#pragma once
// Files the program writes for another program to read (a share sheet's
// "Open with", a mail attachment). They stay until the program quits: the
// other program may still be starting when our dialog has closed.
#include <QString>

namespace kwantel::temp_files {

// A new, empty folder that only this user can enter, inside this run's own
// private folder. Empty when none could be made.
QString newFolder();
// This run's private folder ("" before the first newFolder).
QString runFolder();
// Removes every folder made so far; done when the application quits.
void removeAll();

} // namespace kwantel::temp_files

namespace kwantel::files {

// Copies the file `from` to `to` through a file written beside `to`, which
// takes its place only once the whole copy is written: a failed copy leaves
// an existing `to` as it was. Safe on a worker thread.
bool copyFileSafely(const QString& from, const QString& to);

} // namespace kwantel::files
