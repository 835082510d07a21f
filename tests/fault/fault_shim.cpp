// A preloaded library that counts the program's open, read, write, close, fstat, stat,
// rename and unlink calls and makes one of them fail, for the fault-injection test; the
// same for the allocations made on threads (see KELVIDOR_FAULT_NEW below); and it
// pauses the program at a named call, for the tests of what a run does when something
// happens at that moment (a signal, a file changed or planted).
//
// KELVIDOR_FAULT_LOG   file that gets one line per counted call: the call's number, its
//                      name, the file's name ("-" for standard output, "=" for standard
//                      error) and, for open, "w" when it opens for writing; the line of
//                      the failed call starts with "!"
// KELVIDOR_FAULT_AT    number of the call to fail (none when unset or 0)
// KELVIDOR_FAULT_KIND  "error" (the default): the call fails with EIO; "short": a read
//                      or write of more than one byte moves only half of them, which is
//                      no failure at all
// KELVIDOR_FAULT_CHANGE "NAME N": just before the N-th open of the file NAME, it loses
//                      its last byte, as if another program had changed it
// KELVIDOR_FAULT_PAUSE "CALL TEXT N MARK": at the N-th CALL (open, read, write, close,
//                      rename, unlink) of a file whose name holds TEXT, before the call
//                      is made, the file MARK is created and the call waits until it is
//                      removed (a signal that comes meanwhile is handled as usual)
//
// A rename is logged with the name it gives, an unlink with the name it removes.
// Only the calls the program makes through the C library count; the dynamic loader's
// own are not seen. Nothing here may call a counted function except through `real`.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

namespace {

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using CloseFn = int (*)(int);
using FstatFn = int (*)(int, struct stat*);
using StatFn = int (*)(const char*, struct stat*);
using RenameFn = int (*)(const char*, const char*);
using UnlinkFn = int (*)(const char*);

struct Shim {
  bool ready = false;
  int log = -1;
  // The copies may be written on several threads at once.
  std::atomic<long> count{0};
  long fail_at = 0;
  bool short_transfers = false;
  char change_name[256] = {};
  long change_at = 0;
  std::atomic<long> change_opens{0};
  char pause_call[16] = {};
  char pause_text[256] = {};
  long pause_at = 0;
  char pause_mark[512] = {};
  std::atomic<long> pause_calls{0};
  // A descriptor closed on one thread may come back from an open on another at once,
  // so the names are read and written under a lock, and copied out, never pointed into.
  std::mutex names_lock;
  char names[1024][256] = {};
};

Shim shim;

void start() {
  if (shim.ready) return;
  shim.ready = true;
  const char* at = std::getenv("KELVIDOR_FAULT_AT");
  shim.fail_at = at != nullptr ? std::strtol(at, nullptr, 10) : 0;
  const char* kind = std::getenv("KELVIDOR_FAULT_KIND");
  shim.short_transfers = kind != nullptr && std::strcmp(kind, "short") == 0;
  if (const char* change = std::getenv("KELVIDOR_FAULT_CHANGE")) {
    const char* space = std::strrchr(change, ' ');
    if (space != nullptr && static_cast<size_t>(space - change) < sizeof shim.change_name) {
      std::memcpy(shim.change_name, change, static_cast<size_t>(space - change));
      shim.change_at = std::strtol(space + 1, nullptr, 10);
    }
  }
  if (const char* pause = std::getenv("KELVIDOR_FAULT_PAUSE")) {
    // Four fields; the mark is the rest of the line, so that it may hold blanks.
    int count_at = 0;
    if (std::sscanf(pause, "%15s %255s %n", shim.pause_call, shim.pause_text, &count_at) == 2 &&
        count_at > 0) {
      char* rest = nullptr;
      shim.pause_at = std::strtol(pause + count_at, &rest, 10);
      while (rest != nullptr && *rest == ' ') ++rest;
      if (rest != nullptr) {
        (void)std::snprintf(shim.pause_mark, sizeof shim.pause_mark, "%s", rest);
      }
    }
  }
  std::strcpy(shim.names[1], "-");
  std::strcpy(shim.names[2], "=");
  if (const char* log = std::getenv("KELVIDOR_FAULT_LOG")) {
    shim.log = real<OpenFn>("open")(log, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC,
                                    0644);
  }
}

struct FdName {
  char text[256] = "?";
};

FdName name_of(int fd) {
  start();
  FdName name;
  if (fd >= 0 && fd < 1024) {
    const std::lock_guard lock(shim.names_lock);
    if (shim.names[fd][0] != 0) std::memcpy(name.text, shim.names[fd], sizeof name.text);
  }
  return name;
}

void set_name(int fd, const char* path) {
  if (fd < 0 || fd >= 1024) return;
  const std::lock_guard lock(shim.names_lock);
  (void)std::snprintf(shim.names[fd], sizeof shim.names[fd], "%s", path);
}

// Counts the call and logs it; true when this is the call to fail.
bool counted(const char* call, const char* name, const char* mode) {
  start();
  const long number = ++shim.count;
  const bool fail = number == shim.fail_at;
  if (shim.log >= 0) {
    char line[400];
    const int length = std::snprintf(line, sizeof line, "%s%ld %s %s %s\n", fail ? "!" : "",
                                     number, call, name, mode);
    if (length > 0) {
      (void)real<WriteFn>("write")(shim.log, line, static_cast<size_t>(length));
    }
  }
  return fail;
}

// Waits, when this call is the one to pause at, until the test removes the mark.
void pause_if_due(const char* call, const char* name) {
  if (shim.pause_at == 0 || shim.pause_mark[0] == 0 || std::strcmp(call, shim.pause_call) != 0 ||
      std::strstr(name, shim.pause_text) == nullptr || ++shim.pause_calls != shim.pause_at) {
    return;
  }
  const int mark = real<OpenFn>("open")(shim.pause_mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (mark >= 0) (void)real<CloseFn>("close")(mark);
  struct stat status {};
  while (real<StatFn>("stat")(shim.pause_mark, &status) == 0) {
    const timespec pause{0, 2'000'000};
    (void)nanosleep(&pause, nullptr);
  }
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  const bool writing = (flags & (O_WRONLY | O_RDWR)) != 0;
  pause_if_due("open", path);
  if (counted("open", path, writing ? "w" : "r") && !shim.short_transfers) {
    errno = EIO;
    return -1;
  }
  if (std::strcmp(path, shim.change_name) == 0 && ++shim.change_opens == shim.change_at) {
    struct stat status {};
    if (real<StatFn>("stat")(path, &status) == 0 && status.st_size > 0) {
      (void)::truncate(path, status.st_size - 1);
    }
  }
  const int fd = real<OpenFn>("open")(path, flags, mode);
  set_name(fd, path);
  return fd;
}

ssize_t read(int fd, void* buffer, size_t count) {
  pause_if_due("read", name_of(fd).text);
  if (counted("read", name_of(fd).text, "")) {
    if (!shim.short_transfers) {
      errno = EIO;
      return -1;
    }
    if (count > 1) count /= 2;
  }
  return real<ReadFn>("read")(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  pause_if_due("write", name_of(fd).text);
  if (counted("write", name_of(fd).text, "")) {
    if (!shim.short_transfers) {
      errno = EIO;
      return -1;
    }
    if (count > 1) count /= 2;
  }
  return real<WriteFn>("write")(fd, buffer, count);
}

int close(int fd) {
  pause_if_due("close", name_of(fd).text);
  const bool fail = counted("close", name_of(fd).text, "") && !shim.short_transfers;
  set_name(fd, "");
  // The descriptor is gone after a close even when it reports an error.
  const int result = real<CloseFn>("close")(fd);
  if (fail) {
    errno = EIO;
    return -1;
  }
  return result;
}

int fstat(int fd, struct stat* status) {
  if (counted("fstat", name_of(fd).text, "") && !shim.short_transfers) {
    errno = EIO;
    return -1;
  }
  return real<FstatFn>("fstat")(fd, status);
}

int stat(const char* path, struct stat* status) {
  if (counted("stat", path, "") && !shim.short_transfers) {
    errno = EIO;
    return -1;
  }
  return real<StatFn>("stat")(path, status);
}

int rename(const char* from, const char* to) {
  pause_if_due("rename", to);
  if (counted("rename", to, "") && !shim.short_transfers) {
    errno = EIO;
    return -1;
  }
  return real<RenameFn>("rename")(from, to);
}

int unlink(const char* path) {
  pause_if_due("unlink", path);
  if (counted("unlink", path, "") && !shim.short_transfers) {
    errno = EIO;
    return -1;
  }
  return real<UnlinkFn>("unlink")(path);
}

}  // extern "C"

// KELVIDOR_FAULT_NEW "N": the N-th allocation by operator new on a thread other than
// the main one throws std::bad_alloc ("0" only counts them); at the end of the run
// the log gets the line "allocations on threads: COUNT". The allocations go to malloc,
// and are freed by the operator delete below or the library's, which call free.
namespace {

struct Allocations {
  bool ready = false;
  bool counting = false;
  long fail_at = 0;
  std::atomic<long> count{0};
};

Allocations allocations;

void start_allocations() {
  if (allocations.ready) return;
  allocations.ready = true;
  if (const char* at = std::getenv("KELVIDOR_FAULT_NEW")) {
    allocations.counting = true;
    allocations.fail_at = std::strtol(at, nullptr, 10);
  }
}

void* allocate(std::size_t size) {
  start_allocations();
  if (allocations.counting && ::syscall(SYS_gettid) != ::getpid() &&
      ++allocations.count == allocations.fail_at) {
    throw std::bad_alloc();
  }
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

// Written when the program ends, in whatever way it ends normally.
struct Report {
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  Report() = default;
  ~Report() {
    start();
    if (!allocations.counting || shim.log < 0) return;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "allocations on threads: %ld\n",
                                     allocations.count.load());
    if (length > 0) (void)real<WriteFn>("write")(shim.log, line, static_cast<size_t>(length));
  }
};

Report report;

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
// The forms that report failure as a null pointer, so that every allocation the
// library makes through operator new (its temporary buffers use these) is one of
// ours and meets our operator delete: a sanitizer otherwise sees its own new freed
// with free.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept {
  std::free(memory);
}
