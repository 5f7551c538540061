#pragma once
// The sign-up of a newly registered user and the checks of the profile that
// start-up and sign-in share.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace onboarding {
// GET /auth/profile: whether the profile is completed (also true when asking fails).
Task<bool> onboardingDone(Api& api);
// GET /auth/profile: whether the user is a bookkeeper (false when asking fails).
Task<bool> isBookkeeper(Api& api);
// Asks whether a new account is to be made for `email` (trimmed): true for
// "Create account", false for "Fix email", nothing when dismissed.
Task<std::optional<bool>> confirmNewAccount(QWidget* context, QString email);
} // namespace onboarding

// The sign-up flow in three steps (who the user is, the business or office,
// the person and the consent), each sent to the service as soon as it is
// done. It cannot be left but by finishing: then it calls `onDone` when
// given, else closes with true.
class OnboardingFlow : public Screen {
    Q_OBJECT
  public:
    OnboardingFlow(Api& api, std::function<void()> onDone = {}, QWidget* parent = nullptr);
    ~OnboardingFlow() override;

    int step() const;
    bool canContinue() const;
    // The step button ("Next", "Start now"); true when the step was sent.
    Task<bool> next();
    // The back arrow: one step back, nothing sent.
    void stepBack();
    // The pause after the last key before the registry is searched.
    void setSearchDelay(int ms);

  protected:
    void render() override;

  private:
    void onSearch();
    void search(QString query);
    void choose(int row);
    void showResults();

    struct Ui;
    Api& api_;
    std::function<void()> onDone_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
