// tourguide-server: the province's server (survey intake, point lists, staff review, the web
// site). See the README's "The province's server".

#include <httplib.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "province_pack.h"
#include "province_server.h"
#include "server_config.h"
#include "services/mbtiles_reader.h"
#include "staff_auth.h"
#include "store.h"

namespace {

using namespace tg::server;

std::mutex logMutex;

// One line each: a control character from outside (a name typed at sign-in, a survey's value)
// cannot start a line of its own in the journal.
void logLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  std::lock_guard lock(logMutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

bool plainStaffName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '_' || c == '-' || c == '@'))
      return false;
  }
  return true;
}

// A line from the terminal without echo, or the first line of standard input.
std::optional<std::string> readPassword(const char* prompt) {
  const bool terminal = isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::fputs(prompt, stderr);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputc('\n', stderr);
  }
  if (!got) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int addStaff(const CommandLine& cl) {
  if (!plainStaffName(cl.addStaff)) {
    logLine("--add-staff: a name is 1 to 64 letters, digits, \".\", \"_\", \"-\" or \"@\"");
    return 2;
  }
  if (cl.settings.database.empty() && cl.settings.province.empty()) {
    logLine("--add-staff: give --province OUT (its server.sqlite) or --database");
    return 2;
  }
  const auto password = readPassword("Password: ");
  if (!password || password->size() < 10) {
    logLine("--add-staff: the password must have at least 10 characters");
    return 2;
  }
  if (isatty(STDIN_FILENO)) {
    const auto again = readPassword("Again: ");
    if (!again || *again != *password) {
      logLine("--add-staff: the two passwords differ");
      return 2;
    }
  }
  const auto hash = hashPassword(*password);
  if (!hash) {
    logLine("--add-staff: not enough memory to hash the password");
    return 1;
  }
  try {
    const auto store = openStore(cl.settings.databaseOrDefault());
    const bool created = store->putStaff(cl.addStaff, *hash, now());
    logLine(std::string(created ? "Staff account " : "New password for ") + cl.addStaff + " (" +
            store->describe() + ")");
    return 0;
  } catch (const StoreError& e) {
    logLine(std::string("--add-staff: ") + e.what());
    return 1;
  }
}

// The map's names as the staff page reads them: a JSON object with its "labels".
bool mapLabelsReadable(const std::filesystem::path& file, std::string& problem) {
  std::ifstream in(file, std::ios::binary);
  const auto labels = nlohmann::json::parse(in, nullptr, false);
  if (!in.is_open()) {
    problem = file.string() + ": cannot be read";
  } else if (labels.is_discarded() || !labels.is_object() || !labels.contains("labels") ||
             !labels["labels"].is_array()) {
    problem = file.string() + ": labels: expected {\"labels\": [...]}";
  } else {
    return true;
  }
  return false;
}

int check(const CommandLine& cl) {
  std::vector<std::string> problems;
  const auto& s = cl.settings;
  if (s.province.empty()) problems.push_back("province: no province pack given (--province OUT)");
  std::optional<ProvincePack> pack;
  if (!s.province.empty()) pack = readProvincePack(s.province, problems);
  if (pack) {
    for (const auto& l : pack->lists) {
      std::string problem;
      if (!readPackList(l, problem)) problems.push_back(problem);
    }
    // A pack may come without its web site: the rest serves, and the check says so.
    if (!std::filesystem::is_regular_file(pack->web() / "index.html"))
      std::cout << "note: " << (pack->web() / "index.html").string()
                << " is missing: no web app is served\n";
    std::string problem;
    if (!tg::MbtilesReader::open(pack->baseMap(), problem)) problems.push_back(problem);
    if (!mapLabelsReadable(pack->mapLabels(), problem)) problems.push_back(problem);
  }
  if (!std::filesystem::is_regular_file(s.leaflet / "leaflet.js"))
    problems.push_back("leaflet: " + (s.leaflet / "leaflet.js").string() +
                       " is missing (install libjs-leaflet)");
  if (!s.province.empty() || !s.database.empty()) {
    try {
      const auto store = openStore(s.databaseOrDefault());
      std::cout << "database: " << store->describe() << ", schema version "
                << store->schemaVersion() << "\n";
    } catch (const StoreError& e) {
      problems.push_back(std::string("database: ") + e.what());
    }
  }
  for (const auto& p : problems) std::cout << p << "\n";
  if (problems.empty()) {
    std::cout << "configuration good: " << s.address << ":" << s.port << ", province "
              << (pack ? pack->id : "") << "\n";
  }
  return problems.empty() ? 0 : 1;
}

int serve(const CommandLine& cl) {
  const auto& s = cl.settings;
  if (s.province.empty()) {
    logLine("No province pack given (--province OUT)");
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<std::string> problems;
  auto pack = readProvincePack(s.province, problems);
  if (!pack) {
    for (const auto& p : problems) logLine(p);
    return 2;
  }
  std::unique_ptr<Store> store;
  try {
    store = openStore(s.databaseOrDefault());
  } catch (const StoreError& e) {
    logLine(std::string("Database: ") + e.what());
    return 2;
  }
  // Signals are taken by one thread, so that a stop is an orderly one whatever is running.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes writes fail (and the store answer 503), not the process die.
  signal(SIGXFSZ, SIG_IGN);

  const std::string packId = pack->id;
  ProvinceServer province(s, std::move(*pack), *store, logLine);
  try {
    if (!province.prepare()) return 2;
  } catch (const StoreError& e) {
    logLine(std::string("Database: ") + e.what());
    return 2;
  }
  httplib::Server http;
  const int threads = s.threads;
  http.new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<std::size_t>(threads));
  };
  http.set_payload_max_length(64 * 1024);
  http.set_read_timeout(10);
  // Each open connection holds a worker while it waits for its next request: keep the wait
  // short so that many visitors share the workers.
  http.set_keep_alive_max_count(100);
  http.set_keep_alive_timeout(2);
  http.set_write_timeout(30);
  province.mount(http);
  // Port 0 takes any free port (the log line says which).
  const int port = s.port == 0 ? http.bind_to_any_port(s.address)
                               : (http.bind_to_port(s.address, s.port) ? s.port : -1);
  if (port <= 0) {
    logLine("Cannot listen on " + s.address + ":" + std::to_string(s.port));
    return 2;
  }
  std::thread stopper([&http, stops] {
    int signal = 0;
    sigwait(&stops, &signal);
    logLine("Stopping");
    http.stop();
  });
  logLine("Listening on http://" + s.address + ":" + std::to_string(port) + " (province " + packId +
          ", " + store->describe() + ")");
  const bool ok = http.listen_after_bind();
  // The stopper may still wait for a signal: send it one so it ends.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> problems;
  const auto cl = parseCommandLine(argc, argv, problems);
  if (!cl) {
    for (const auto& p : problems) logLine(p);
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (cl->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!startCrypto()) {
    logLine("libsodium cannot start");
    return 1;
  }
  if (!cl->addStaff.empty()) return addStaff(*cl);
  if (cl->check) return check(*cl);
  return serve(*cl);
}
