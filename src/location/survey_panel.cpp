#include "location/survey_panel.h"

#include <optional>
#include <vector>

#include "location/survey_feedback.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/services.h"
#include "platform/survey_outbox.h"
#include "platform/web.h"

namespace tg {

void SurveyPanel::open(const Coordinates& at, bool fix) {
  capturedFix_ = fix;
  // Without a fix the location is a placeholder (0, 0) that must not pass for a place.
  setText(saveLocation, capturedFix_ ? latLonText(at) : std::string());
  setText(surveyMessage,
          capturedFix_ ? std::string() : surveyMessageText(SurveyMessage::NoFix, context().prefs));
  setText(surveyStatus, "");
  getLat = numberText(at.latitude);
  getLon = numberText(at.longitude);
  if (panelConfirm) panelConfirm.setActive(true);
  if (saveButton) saveButton.gameObject().setActive(false);
}

void SurveyPanel::close() {
  if (panelConfirm) panelConfirm.setActive(false);
  if (saveButton) saveButton.gameObject().setActive(true);
}

SurveyPanel::Typed SurveyPanel::typed() const {
  const auto text = [](const Ref<InputField>& field) {
    return field ? field->text() : std::string();
  };
  return {text(fileID), text(namePrefab), text(areaRadius)};
}

void SurveyPanel::clearTyped(const Typed& sent) {
  if (typed() != sent) return;
  for (const Ref<InputField>* field : {&fileID, &namePrefab, &areaRadius})
    if (*field) (*field)->setText("");
}

void SurveyPanel::confirm() {
  const Typed values = typed();
  const auto& [file, name, radius] = values;
  std::optional<SurveyMessage> problem =
      capturedFix_ ? surveyInputProblem(name, radius) : SurveyMessage::NoFix;
  if (problem) {
    // The panel stays open with the typed texts, so the surveyor can correct them.
    setText(surveyMessage, surveyMessageText(*problem, context().prefs));
    return;
  }
  setText(surveyMessage, "");
  setText(surveyStatus, surveyMessageText(SurveyMessage::Sending, context().prefs));
  ++confirmation_;
  SentData(file, getLat, getLon, name, radius);
  close();
  // A record the device could not keep lives only in its request: the typed values stay until
  // the server has it (GetRequest empties them then).
  if (kept_) clearTyped(values);
}

void SurveyPanel::SentData(const std::string& fileID, const std::string& lat,
                           const std::string& lon, const std::string& namePrefab,
                           const std::string& radius) {
  // Older records first, so the server receives them in the order they were confirmed.
  RetryWaitingSurveys();
  pathSaveLocation = surveyRequest(serverBaseAddress, fileID, lat, lon, namePrefab, radius);
  auto* outbox = context().services.find<SurveyOutbox>();
  const std::int64_t id = uploads_.keep(outbox, pathSaveLocation);
  kept_ = id != 0 && outbox->durable();
  owner_.start(GetRequest(pathSaveLocation, id, true));
}

void SurveyPanel::RetryWaitingSurveys() {
  std::vector<SurveyOutbox::Record> refused;
  for (const auto& record :
       uploads_.retries(context().services.find<SurveyOutbox>(), serverBaseAddress, refused)) {
    context().log.write("Retry: " + record.request);
    owner_.start(GetRequest(record.request, record.id));
  }
  for (const auto& record : refused)
    context().log.write("Not sent again: " + record.request +
                        " is not an http or https address of the collection server " +
                        serverBaseAddress + "; it stays in the survey outbox");
}

Routine SurveyPanel::GetRequest(std::string path, std::int64_t outboxId, bool reportStatus) {
  const std::uint32_t confirmation = confirmation_;
  const auto report = [&](SurveyMessage m) {
    if (reportStatus && confirmation == confirmation_)
      setText(surveyStatus, surveyMessageText(m, context().prefs));
  };
  // Kept in the outbox, the record goes again with the next confirmation or map start; kept
  // nowhere, or only in memory, it is not saved, and the panel says so.
  const SurveyOutbox* outbox = context().services.find<SurveyOutbox>();
  const SurveyMessage unanswered = outboxId != 0 && outbox != nullptr && outbox->durable()
                                       ? SurveyMessage::SavedForRetry
                                       : SurveyMessage::NotSaved;
  const Typed sent = typed();
  Web* web = context().services.find<Web>();
  if (web == nullptr) {
    uploads_.failed(outboxId);
    context().log.write("Error: no web requests on this device");
    report(unanswered);
    co_return;
  }
  const WebRequest request = web->get(path);
  co_await completion(request);
  if (request->networkError) {
    uploads_.failed(outboxId);
    context().log.write("Error: " + request->error);
    report(unanswered);
  } else if (keepForRetry(*request)) {
    // The server is there but cannot keep the record now (a full disk answers 503).
    uploads_.failed(outboxId);
    context().log.write("Received: " + request->text);
    report(unanswered);
  } else {
    uploads_.answered(context().services.find<SurveyOutbox>(), outboxId);
    context().log.write("Received: " + request->text);
    report(SurveyMessage::Sent);
    if (reportStatus) clearTyped(sent);
  }
}

}  // namespace tg
