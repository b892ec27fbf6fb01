// The backup RAM page (bank 0xF7) kept in "bram.bin" between runs, and the
// dumps written at exit.
//
//   LoadBackupRam     reads "bram.bin" into the page and formats it when needed
//   SaveMemoryDumps   writes "bram.bin" (safely replaced) and "ram.bin"
#pragma once

void LoadBackupRam();
// False when "bram.bin" could not be saved; that is said on standard error
// and through HostReportError. A dump that cannot be written is skipped.
bool SaveMemoryDumps();
