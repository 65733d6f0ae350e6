/*
 * Gives the test fakes their scripted behaviour: each records the request, then answers with the
 * front of its queue. When the queue is empty it calls its onUnscripted hook and falls back to a
 * default answer. The FakeServices constructor points a Services set at its own member fakes and
 * holds the ScopedServices that installs them for the object's life.
 */
#include "service_fakes.h"

namespace tessivar::testing {

PromptAnswer FakePrompts::Ask(PromptIcon icon, const std::string& title, const std::string& text,
                              PromptButtons buttons) {
  shown.push_back({icon, title, text, buttons});
  // onShown runs before the script is read, so it sees every prompt, scripted or not.
  if (onShown) onShown(shown.back());
  if (!script_.empty()) {
    PromptAnswer a = script_.front();
    script_.pop_front();
    return a;
  }
  // With answerDefault set the hook is skipped; either way the answer is Ok for an Ok-only prompt
  // and Yes otherwise.
  if (!answerDefault && onUnscripted) onUnscripted(shown.back());
  return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
}

double FakeClock::Random() {
  if (randoms.empty()) return 0.0;
  // Once the index reaches the end it stops there, so the last value repeats: with randoms {0.2,
  // 0.7}, calls give 0.2, 0.7, 0.7.
  double r = randoms[nextRandom_ < randoms.size() ? nextRandom_ : randoms.size() - 1];
  if (nextRandom_ < randoms.size()) ++nextRandom_;
  return r;
}

std::string FakeFileDialogs::Answer(ShownDialog dialog) {
  shown.push_back(std::move(dialog));
  if (script_.empty()) {
    if (onUnscripted) onUnscripted(shown.back());
    return "";
  }
  std::string path = script_.front();
  script_.pop_front();
  return path;
}

std::string FakeFileDialogs::ChooseFolder(const std::string& title) {
  return Answer({ShownDialog::Kind::Folder, title, {}, ""});
}

std::string FakeFileDialogs::ChooseFileToOpen(const std::string& title, const std::vector<FileFilter>& filters,
                                              const std::string& startFolder) {
  return Answer({ShownDialog::Kind::Open, title, filters, startFolder});
}

std::string FakeFileDialogs::ChooseFileToSave(const std::string& title, const std::vector<FileFilter>& filters) {
  return Answer({ShownDialog::Kind::Save, title, filters, ""});
}

std::optional<PrintTarget> FakePrintDialog::ChoosePrintTarget() {
  ++shown;
  if (script_.empty()) {
    if (onUnscripted) onUnscripted();
    return std::nullopt;
  }
  std::optional<PrintTarget> answer = script_.front();
  script_.pop_front();
  return answer;
}

FakeServices::FakeServices() {
  Services s;
  s.prompts = &prompts;
  s.clock = &clock;
  s.yield = &yield;
  s.mainProgress = &progress;
  s.programEnd = &programEnd;
  s.fileDialogs = &dialogs;
  s.processes = &processes;
  s.printDialog = &printDialog;
  scoped_ = std::make_unique<ScopedServices>(s);
}

FakeServices::~FakeServices() = default;

}  // namespace tessivar::testing
