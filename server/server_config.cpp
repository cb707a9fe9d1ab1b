/*
 * Turns configuration lines and command-line arguments into ServerSettings. Both go through apply,
 * so a key has the same name, range and error text wherever it is set. parseCommandLine holds its
 * setting options back until the configuration file has been read, then applies them over it.
 * Problems are gathered as text rather than thrown, so one run reports several, and
 * parseCommandLine then returns nothing.
 */
#include "server_config.h"

#include <charconv>
#include <fstream>
#include <map>

namespace tg::server {

namespace {

// Stripping \r lets a file with Windows line ends parse, as getline leaves that character on the
// line. A blank string gives an empty one.
std::string trim(std::string s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// from_chars accepts no leading space or plus sign, and the check on end refuses trailing text:
// "8080" passes, "8080x" and an empty value do not. A number too large for long long comes back as
// an error in ec.
std::optional<long long> wholeNumber(const std::string& v, long long low, long long high) {
  long long n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc{} || end != v.data() + v.size() || n < low || n > high) return std::nullopt;
  return n;
}

// One setting by name; empty when it was taken, else what is wrong.
std::string apply(ServerSettings& s, const std::string& key, const std::string& value) {
  // Writes the target only after the range check, so a range given here must fit the type of its
  // field.
  auto whole = [&](long long low, long long high, auto& into) -> std::string {
    const auto n = wholeNumber(value, low, high);
    if (!n)
      return "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    into = static_cast<std::remove_reference_t<decltype(into)>>(*n);
    return {};
  };
  if (key == "address") {
    if (value.empty()) return "expected an address";
    s.address = value;
    return {};
  }
  if (key == "port") return whole(0, 65535, s.port);
  if (key == "database") {
    s.database = value;
    return {};
  }
  if (key == "province") {
    if (value.empty()) return "expected the folder of a built province pack";
    s.province = value;
    return {};
  }
  if (key == "threads") return whole(1, 256, s.threads);
  // Given in hours, kept in seconds: 48 becomes 172800.
  if (key == "resend_window_hours") {
    std::int64_t hours = 0;
    auto problem = whole(0, 24 * 365, hours);
    s.resendWindow = hours * 3600;
    return problem;
  }
  if (key == "leaflet") {
    s.leaflet = value;
    return {};
  }
  if (key == "signin_delay_ms") return whole(0, 10000, s.signInDelayMs);
  if (key == "session_hours") {
    std::int64_t hours = 0;
    auto problem = whole(1, 24 * 30, hours);
    s.sessionSeconds = hours * 3600;
    return problem;
  }
  if (key == "secure_cookies") {
    if (value != "true" && value != "false") return "expected true or false";
    s.secureCookies = value == "true";
    return {};
  }
  return "unknown setting (address, port, database, province, threads, resend_window_hours, "
         "leaflet, signin_delay_ms, session_hours, secure_cookies)";
}

}  // namespace

bool readConfigFile(const std::filesystem::path& file, ServerSettings& settings,
                    std::vector<std::string>& problems) {
  std::ifstream in(file);
  if (!in) {
    problems.push_back(file.string() + ": cannot be read");
    return false;
  }
  const std::size_t before = problems.size();
  std::string line;
  // The count advances in the loop header, so lines skipped by continue still count and messages
  // name the right line.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = file.string() + ":" + std::to_string(number) + ": ";
    // There is no quoting, so a value cannot contain '#'.
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    // The first '=' splits the line, so a database URI may itself contain '='.
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      problems.push_back(where + "expected key = value");
      continue;
    }
    const std::string key = trim(line.substr(0, eq));
    const std::string problem = apply(settings, key, trim(line.substr(eq + 1)));
    if (!problem.empty()) problems.push_back(where + key + ": " + problem);
  }
  // Compares counts because the caller's vector may already hold problems from elsewhere.
  return problems.size() == before;
}

std::optional<CommandLine> parseCommandLine(int argc, char** argv,
                                            std::vector<std::string>& problems) {
  CommandLine cl;
  std::vector<std::pair<std::string, std::string>> options;
  static const std::map<std::string, std::string> kOptionKeys = {
      {"--address", "address"},   {"--port", "port"},       {"--database", "database"},
      {"--province", "province"}, {"--threads", "threads"}, {"--leaflet", "leaflet"}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances i past the value, and takes the next argument whatever it looks like: "--port
    // --check" hands "--check" to port.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) {
        problems.push_back(arg + " needs a value");
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--check") {
      cl.check = true;
    } else if (arg == "--config") {
      if (auto v = value()) cl.config = *v;
    } else if (arg == "--add-staff") {
      if (auto v = value()) cl.addStaff = *v;
    } else if (kOptionKeys.count(arg)) {
      if (auto v = value()) options.emplace_back(kOptionKeys.at(arg), *v);
    } else {
      problems.push_back("unknown option " + arg);
    }
  }
  // Expects an empty vector from the caller, since a problem already in it also ends the parse
  // here, before the configuration file is opened.
  if (!problems.empty()) return std::nullopt;
  if (cl.config) readConfigFile(*cl.config, cl.settings, problems);
  for (const auto& [key, v] : options) {
    const std::string problem = apply(cl.settings, key, v);
    // Rebuilds the option's name from its key, so each entry in kOptionKeys must be "--" plus the
    // key.
    if (!problem.empty()) problems.push_back("--" + key + ": " + problem);
  }
  if (!problems.empty()) return std::nullopt;
  return cl;
}

}  // namespace tg::server
