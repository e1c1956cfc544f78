#pragma once
// Small helpers on file names, and safe replacement of files on disk.

#include "cString.h"

#include <cstddef>
#include <sys/types.h>

namespace Engine {

// The text after the last "." of the whole name, lower-cased; empty without a ".".
// "a.b/c" gives "b/c", "X.PNG" gives "png".
cString getFileExtension(const cString& name);

// The symbolic name of an errno value: "ENOSPC", "ECONNRESET"; "0" for no
// error and the decimal text for a value without a name.
cString errnoName(int error);

// The temporary name a replacement of the path is written to first:
// "<path>.tmp". One fixed name per destination, so an interrupted write
// leaves at most one stale temporary, which the next write overwrites.
cString temporaryNameFor(const cString& path);

// Flushes the entries of the folder that holds the path (a rename or a new
// file in it) to the disk. 0, or the errno of the failure.
int syncParentFolder(const cString& path);

// Flushes a file of the disk (fsync through a new descriptor). 0 or errno.
int syncFile(const cString& path);

// Replaces the file at the path by the bytes so that a crash or a power loss
// leaves either the old or the new content, never a mix or an empty file:
// the bytes go to temporaryNameFor(path) (created with the mode, truncated),
// which is flushed and closed, renamed onto the path, and then the folder is
// flushed. 0 on success; otherwise the errno of the step that failed. Before
// the rename a failure removes the temporary and leaves the file untouched;
// replaced (when given) tells whether the new content is in place, which it
// is when only the last flush of the folder failed.
int writeFileAtomically(const cString& path, const void* data, size_t size, mode_t mode,
                        bool* replaced = nullptr);

// Called before every step that changes a file on disk (a truncating open, a
// write, a rename, a removal). For tests that stop the program part-way:
// BRICKGUARD_TRACE_FILE_CHANGES logs each step with its number,
// BRICKGUARD_KILL_AT_FILE_CHANGE=N kills the process (SIGKILL) before step N.
// Without either variable it does nothing.
void beforeFileChange(const char* what, const cString& path);

} // namespace Engine
