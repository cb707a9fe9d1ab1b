#pragma once
// The survey record upload: the request address built from its twelve pieces, the outbox that
// keeps a record until the collection server has answered it, and SaveLocationData, a second
// component able to send the same request.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/percent_coding.h"
#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/routine.h"
#include "platform/survey_outbox.h"
#include "platform/web.h"

namespace tg {

// Where the collection server is when the scene sets nothing else.
inline constexpr std::string_view kDefaultSurveyServer = "http://127.0.0.1:8080";

// base + "/gateway/tallowmere/test/write.php?file=" + file + ".txt&lat=" + lat + ";&long=" +
// lon + ";&name=" + name + ";&radius=" + radius + ";", the five values percent-encoded and the
// fixed pieces as they are.
std::string surveyRequest(std::string_view base, std::string_view fileID, std::string_view lat,
                          std::string_view lon, std::string_view name, std::string_view radius);

// Whether a record stays in the outbox after its request completed: no answer at all, or an
// answer that says to try again later (busy, out of space, behind a gateway that lost it).
bool keepForRetry(const WebResponse& response);

// A component's share of the outbox: which of its records are on their way now, so that a
// record is never sent twice at once.
class SurveyUploads {
 public:
  // Keeps a new record and marks it on its way; 0 when there is no outbox or it failed.
  std::int64_t keep(SurveyOutbox* outbox, const std::string& request);
  // Records kept earlier that are not on their way, oldest first, now marked on their way.
  std::vector<SurveyOutbox::Record> retries(SurveyOutbox* outbox);
  // The server answered (any status): the record leaves the outbox.
  void answered(SurveyOutbox* outbox, std::int64_t id);
  // No answer: the record stays for the next retry.
  void failed(std::int64_t id);

 private:
  std::set<std::int64_t> onTheirWay_;
};

class SaveLocationData : public Component {
 public:
  static constexpr std::string_view kTypeName = "SaveLocationData";
  static void describe(TypeBuilder<SaveLocationData>& t);

  std::string pathSaveLocation;
  // Scheme and host (and port) of the collection server.
  std::string serverBaseAddress{kDefaultSurveyServer};

  // Builds the address, keeps it in pathSaveLocation, downloads it and logs "insertData: " with
  // the answer.
  Routine SentData(std::string fileID, std::string lat, std::string lon, std::string namePrefab,
                   std::string radius);

 private:
  SurveyUploads uploads_;
};

}  // namespace tg
