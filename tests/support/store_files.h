#pragma once
// SQLite files as the stores' tests lay them down (SQL run directly, pages overwritten), and
// other processes to open them from: what two instances of the app, or a user without write
// permission, would do. Header-only, so the service tests need nothing but SQLite.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tg::testsupport {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on a database file directly, to lay down files the stores themselves never write.
inline void runSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// SQL that inserts n rows into `table` ("name (columns)"), each the expression list `row` of i
// from 1 to n.
inline std::string insertRows(int n, std::string_view table, std::string_view row) {
  return "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
         std::to_string(n) + ") INSERT INTO " + std::string(table) + " SELECT " + std::string(row) +
         " FROM k;";
}

inline constexpr std::size_t kPageBytes = 4096;

// Overwrites page `page` (from 1, of SQLite's default 4 KiB) with bytes no page can hold.
inline void damagePage(const std::filesystem::path& file, std::size_t page) {
  std::string bytes = readFile(file);
  ASSERT_GE(bytes.size(), page * kPageBytes) << file;
  bytes.replace((page - 1) * kPageBytes, kPageBytes, std::string(kPageBytes, '\xAB'));
  writeFile(file, bytes);
}

inline std::size_t pageCount(const std::filesystem::path& file) {
  return std::filesystem::file_size(file) / kPageBytes;
}

// A process forked to run `body`; what body returns is its exit status, and what it writes to
// `out` the parent reads as lines. Killed if the test bails out before waiting for it.
class ChildProcess {
 public:
  using Body = std::function<int(int out)>;
  explicit ChildProcess(const Body& body) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      ::alarm(60);  // never outlive a parent that stopped watching
      const int status = body(fds[1]);
      ::close(fds[1]);
      ::_exit(status);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The child's next line; nullopt once its output has ended.
  std::optional<std::string> readLine() {
    for (;;) {
      const auto end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      if (!fill()) break;
    }
    if (pending_.empty()) return std::nullopt;
    return std::exchange(pending_, std::string());
  }
  // Reads the child's output to its end, then reaps it: its exit status, or -1 when it did not
  // exit by itself.
  int wait(std::vector<std::string>* lines = nullptr) {
    while (auto line = readLine())
      if (lines != nullptr) lines->push_back(std::move(*line));
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Writes a line to a child's output.
  static void say(int out, std::string_view line) {
    std::string text(line);
    text += '\n';
    [[maybe_unused]] const auto written = ::write(out, text.data(), text.size());
  }

 private:
  bool fill() {
    char buffer[4096];
    const ssize_t n = out_ >= 0 ? ::read(out_, buffer, sizeof buffer) : 0;
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

// Makes every write to a regular file fail, as a full disk would, for as long as it lives.
class NoRoomOnDisk {
 public:
  NoRoomOnDisk() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoRoomOnDisk() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  NoRoomOnDisk(const NoRoomOnDisk&) = delete;
  NoRoomOnDisk& operator=(const NoRoomOnDisk&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// Drops to an ordinary user when the tests run as root, who may write anything: permissions are
// then what they are for a visitor. Call only in a child process.
inline bool becomeOrdinaryUser() {
  if (::geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

}  // namespace tg::testsupport
