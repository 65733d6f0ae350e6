#pragma once
// Telling whether a file another program may act on is still the one that
// was read, and whether some process still has it open for writing.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/own_files.h"

namespace tessivar {

// The stamp of the file a path names (a link is followed); none when
// nothing can be looked at there.
std::optional<OwnFileStamp> FileStampAt(const std::string& path);

// The moment for StampTellsLaterChanges: taken before the stamp.
timespec StampMoment();

// Whether every later write to the file shows in its stamp: true when its
// modification time lies far enough before `lookedAt`, the moment before
// the stamp was taken, that a write after it gets a later time even on a
// file system that keeps whole seconds (or even ones). Otherwise a change
// of the same size in the same second can leave the stamp as it was, and
// only the bytes tell.
bool StampTellsLaterChanges(const OwnFileStamp& stamp, const timespec& lookedAt);
// Tests only: answers in place of the rule above; an empty hook restores it.
void SetStampTellsHook(std::function<bool(const OwnFileStamp&)> hook);

// True when the file holds exactly `bytes`; false when it differs or cannot
// be read. Reads it in small blocks.
bool FileHoldsBytes(const std::string& path, std::string_view bytes);

// True when some process (this one too) has the file open for writing. A
// read lease is refused while one has; where no lease can be had (a file of
// another user, a file system without leases), the open descriptors under
// /proc are looked at, as far as they can be seen. A file that cannot be
// opened for reading is not reported as held.
bool OpenForWriting(const std::string& path);
// The look under /proc alone: a descriptor of a process on this file with
// write access.
bool OpenForWritingUnderProc(uint64_t device, uint64_t inode);

}  // namespace tessivar
