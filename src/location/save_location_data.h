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

// Whether a kept record may go to the collection server at `base` again: only a request of the
// survey's own form to that address, and only over http or https. The outbox is a file anyone
// could have written; what it holds is not to be fetched blindly.
bool surveyReplayable(std::string_view base, std::string_view request);

// A component's share of the outbox: the records it claimed and has on their way now. The
// outbox's claims keep a record from being sent twice at once, by this component, another one or
// another process.
class SurveyUploads {
 public:
  SurveyUploads() = default;
  // Gives back the records still on their way: their uploads end with the scene, unanswered.
  ~SurveyUploads();
  SurveyUploads(const SurveyUploads&) = delete;
  SurveyUploads& operator=(const SurveyUploads&) = delete;

  // Keeps a new record and marks it on its way; 0 when there is no outbox or it failed.
  std::int64_t keep(SurveyOutbox* outbox, const std::string& request);
  // Records kept earlier for the collection server at `base` that no sender has on its way,
  // oldest first, now claimed. Those surveyReplayable() refuses stay in the outbox unclaimed;
  // the ones not refused before are added to `refused`, to be said once.
  std::vector<SurveyOutbox::Record> retries(SurveyOutbox* outbox, std::string_view base,
                                            std::vector<SurveyOutbox::Record>& refused);
  // The server answered (any status): the record leaves the outbox.
  void answered(SurveyOutbox* outbox, std::int64_t id);
  // No answer: the record waits for the next retry, by whichever sender comes first.
  void failed(std::int64_t id);

 private:
  // The session's outbox, which outlives every scene.
  SurveyOutbox* outbox_ = nullptr;
  std::set<std::int64_t> onTheirWay_;
  std::set<std::int64_t> refused_;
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
