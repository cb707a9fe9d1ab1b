// Script commands of the location survey:
//   type REF TEXT               types TEXT into the input field on REF over what it holds, as a
//                               typist would: the field's character limit applies
//   expect input REF TEXT       the input field on REF holds exactly TEXT
//   expect outbox N             N survey records are waiting for the server's answer

#include "app/runner_api.h"
#include "platform/input_field.h"
#include "platform/services.h"
#include "platform/survey_outbox.h"

namespace tg::app {

namespace {

InputField& field(RunnerApi& api, const std::string& ref) {
  auto* input = api.object(ref).get<InputField>();
  if (input == nullptr) RunnerApi::expected(ref + " with an input field", "none");
  return *input;
}

void type(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 3) RunnerApi::malformed("usage: type REF TEXT");
  InputField& input = field(api, w[1]);
  if (!input.typeText(w[2])) RunnerApi::malformed("type: the text is not valid UTF-8");
}

void expectInput(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 4) RunnerApi::malformed("usage: expect input REF TEXT");
  const InputField& input = field(api, w[2]);
  if (input.text() != w[3])
    RunnerApi::expected(w[2] + " holding \"" + w[3] + "\"", "\"" + input.text() + "\"");
}

void expectOutbox(RunnerApi& api, const std::vector<std::string>& w) {
  if (w.size() != 3) RunnerApi::malformed("usage: expect outbox N");
  std::size_t n = 0;
  try {
    n = std::stoul(w[2]);
  } catch (const std::exception&) {
    RunnerApi::malformed("expect outbox needs a count, not " + w[2]);
  }
  const auto* outbox = api.engine().services().find<SurveyOutbox>();
  const std::size_t found = outbox != nullptr ? outbox->waiting().size() : 0;
  if (found != n) RunnerApi::expected(w[2] + " survey records waiting", std::to_string(found));
}

}  // namespace

void addSurveyCommands(std::vector<RunnerCommand>& commands) {
  commands.push_back({"type", type});
  commands.push_back({"expect input", expectInput});
  commands.push_back({"expect outbox", expectOutbox});
}

}  // namespace tg::app
