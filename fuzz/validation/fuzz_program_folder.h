#pragma once
// The validation fuzz targets run the engine in a program folder of their
// own (with the state registration library beside it), and write each input
// to one data file there.
//
// A target that finds a fault ends by abort or by the fuzzer's own crash,
// time-out or memory handlers, none of which runs exit handlers: a small
// watcher process removes the folder once the target has gone, however it
// went, a clean exit included. It waits on a pipe whose only writer is the
// target.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/program_folder.h"

extern char** environ;

namespace tessivar::fuzzing {

inline void RemoveWhenGone(const std::string& folder) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char sh[] = "/bin/sh", c[] = "-c", script[] = "cat >/dev/null; exec rm -rf -- \"$1\"", name[] = "sh";
  std::string target = folder;
  char* argv[] = {sh, c, script, name, target.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, sh, &actions, nullptr, argv, environ) != 0) abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  // fds[1] stays open, unread, until this process ends.
}

struct FuzzProgramFolder {
  std::string folder, file;

  explicit FuzzProgramFolder(const char* prefix) {
    const std::string bin = ProgramFolder();
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    const char* made = mkdtemp(tmpl.data());
    if (!made) abort();
    folder = made;
    RemoveWhenGone(folder);
    std::error_code ec;
    std::filesystem::copy_file(bin + "/libDllInscE32.so", folder + "/libDllInscE32.so", ec);
    SetProgramFolder(folder);
    file = folder + "/data.txt";
  }
};

}  // namespace tessivar::fuzzing
