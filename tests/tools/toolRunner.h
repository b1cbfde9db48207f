//-----------------------------------------------------------------------------
// Runs a built tool as a child process with an argument vector (no shell),
// capturing its exit status, standard output and standard error.
//-----------------------------------------------------------------------------
#ifndef _TESTS_TOOLRUNNER_H_
#define _TESTS_TOOLRUNNER_H_

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "dgl/pngFixtures.h"

// Tests create a TempDir, hand it to run and inspect the RunResult, along with whatever files the
// tool left there. The child writes its two streams to hidden files in that directory, which run
// reads back and deletes once the child has ended. One directory can therefore serve several runs
// in turn, but not two at once.
extern char **environ;

namespace tools
{

struct RunResult
{
   int         status = -1;   ///< exit status as the parent sees it (-1 shows as 255)
   std::string out, err;
};

/// Removes a directory and everything below it.
inline void removeTree(const std::string &path)
{
   if (DIR *d = opendir(path.c_str()))
   {
      while (dirent *e = readdir(d))
      {
         std::string name = e->d_name;
         if (name == "." || name == "..")
            continue;
         std::string child = path + "/" + name;
         struct stat st;
         // lstat does not follow links, so a symbolic link to a directory is itself unlinked and
         // its target stays untouched.
         if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            removeTree(child);
         else
            unlink(child.c_str());
      }
      closedir(d);
   }
   rmdir(path.c_str());
}

/// A fresh directory under the build tree, removed with its files on exit.
class TempDir
{
 public:
   std::string path;
   TempDir()
   {
      std::string tmpl = std::string(EF_BINARY_DIR) + "/tooltest.XXXXXX";
      // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back(0);
      path = mkdtemp(buf.data());
   }
   ~TempDir() { removeTree(path); }
   std::string file(const std::string &name) const { return path + "/" + name; }
};

inline std::string slurp(const std::string &path)
{
   std::vector<uint8_t> b = fixtures::readFile(path);
   return std::string(b.begin(), b.end());
}

inline RunResult run(const std::string &exe, const std::vector<std::string> &args, const TempDir &dir)
{
   const std::string outPath = dir.file(".stdout"), errPath = dir.file(".stderr");
   posix_spawn_file_actions_t actions;
   posix_spawn_file_actions_init(&actions);
   // With files instead of pipes, a child with much output cannot block on a full pipe while the
   // parent sits in waitpid.
   posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
   posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
   std::vector<char *> argv;
   argv.push_back(const_cast<char *>(exe.c_str()));
   for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
   argv.push_back(nullptr);

   RunResult r;
   pid_t pid;
   if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0)
   {
      int wstatus = 0;
      waitpid(pid, &wstatus, 0);
      // Exit code 3 gives 3, and death by signal 9 gives 128 + 9 = 137. If the spawn fails, status
      // stays -1, which no finished child can produce.
      r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
   }
   posix_spawn_file_actions_destroy(&actions);
   r.out = slurp(outPath);
   r.err = slurp(errPath);
   unlink(outPath.c_str());
   unlink(errPath.c_str());
   return r;
}

/// What a child runs under: resource limits (resource, soft and hard value)
/// and a descriptor for its standard input (none: the parent's).
struct Limits
{
   std::vector<std::pair<int, rlim_t>> rlimits;
   int stdinFd = -1;
   int stdoutFd = -1;      ///< -2 closes it; -1 the capture file
   std::string cwd;        ///< where the child runs; empty: here
};

/// As run, in a child that sets the limits before it starts the tool.
inline RunResult runLimited(const std::string &exe, const std::vector<std::string> &args, const TempDir &dir,
                            const Limits &limits)
{
   const std::string outPath = dir.file(".stdout"), errPath = dir.file(".stderr");
   std::vector<char *> argv;
   argv.push_back(const_cast<char *>(exe.c_str()));
   for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
   argv.push_back(nullptr);
   RunResult r;
   pid_t pid = fork();
   if (pid == 0)
   {
      int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      if (limits.stdinFd >= 0)
         dup2(limits.stdinFd, 0);
      if (limits.stdoutFd >= 0)
         dup2(limits.stdoutFd, 1);
      else if (limits.stdoutFd == -2)
         ::close(1);
      if (!limits.cwd.empty() && chdir(limits.cwd.c_str()) != 0)
         _exit(126);
      for (const auto &l : limits.rlimits)
      {
         struct rlimit rl = {l.second, l.second};
         setrlimit(l.first, &rl);
      }
      execv(exe.c_str(), argv.data());
      _exit(127);
   }
   int wstatus = 0;
   waitpid(pid, &wstatus, 0);
   r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
   r.out = slurp(outPath);
   r.err = slurp(errPath);
   unlink(outPath.c_str());
   unlink(errPath.c_str());
   return r;
}

/// The names in a directory, dot files included, but not . and ..
inline std::vector<std::string> listDir(const std::string &path)
{
   std::vector<std::string> names;
   if (DIR *d = opendir(path.c_str()))
   {
      while (dirent *e = readdir(d))
         if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
      closedir(d);
   }
   return names;
}

inline bool exists(const std::string &path)
{
   struct stat st;
   // stat follows links, so a dangling link counts as absent, while a directory counts as present.
   return stat(path.c_str(), &st) == 0;
}

} // namespace tools

#endif
