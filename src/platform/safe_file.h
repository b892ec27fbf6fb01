// Opening and replacing the files the program keeps under fixed names in the
// working directory. Anyone can put something under such a name: a FIFO
// would block an ordinary open forever, a device would swallow the data.
//
//   FileNotRegular      the error for a name that exists but is not a regular file
//   OpenRegularFile     fopen that never blocks and opens regular files only
//   FileErrorText       a short reason for an error of these functions
//   ReportRefusedFile   the one line said when a name is refused
//   OpenDumpFile        opens a dump for writing, naming a refused name
//   SyncFile            flushes a stream through to the disk
//   ReplaceFileDurably  renames a complete file over another, durably
//   WriteFileDurably    a file's whole new content, in place in one step
//   WriteTemporaryFile  a complete new file of this call's own beside a name
//   ReadRegularFile     a whole regular file of at most some size
//
// Errors are errno values (on every system) or FileNotRegular; EFBIG is a
// file larger than its kind allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int FileNotRegular = -1;

// mode is "rb", "wb" or "w". Writing creates the file or empties it; a name
// that is not a regular file is left as it is. Null with *error set on failure.
FILE* OpenRegularFile(const char* name, const char* mode, int* error);

const char* FileErrorText(int error);

// "<name> is not a regular file; left alone" on standard error.
void ReportRefusedFile(const char* name);

// "wb". A dump that cannot be created is skipped without a word; only a name
// taken by something other than a regular file is reported.
FILE* OpenDumpFile(const char* name);

// 0, or the error. The stream stays open.
int SyncFile(FILE* file);

// Moves `from` over `to` in one step and makes the new name last through a
// power cut. 0, or the error (then `to` is as it was).
int ReplaceFileDurably(const char* from, const char* to);

// The content goes into a temporary file beside the target, created for this
// call alone (never a name that exists, never through a link), flushed to
// the disk and renamed over the target; the folder is flushed too. Two
// processes writing one file at once each land whole or fail. A link at the
// target is followed, so its file is the one replaced; a target that is not
// a regular file is refused. 0, or the error (then the target is as it was).
int WriteFileDurably(const char* target, const void* data, size_t size);

// The temporary file of WriteFileDurably, written and flushed to the disk,
// for a caller that puts it in place itself: "<beside>.<8 hex digits>.new",
// returned in `temporary`. 0, or the error (then no file is left).
int WriteTemporaryFile(const std::string& beside, const void* data, size_t size, std::string& temporary);

// The whole file, opened as OpenRegularFile does; EFBIG when it holds more
// than `limit` bytes (no more than that is read). 0, or the error.
int ReadRegularFile(const char* name, size_t limit, std::vector<uint8_t>& bytes);
